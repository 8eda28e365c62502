// Finding the one square a parsed move comes from, with every test that can be made before
// the move: the target square, the capture mark, promotion and the castling conditions.
// Strict about notation: a needless or insufficient qualifier and a missing capture mark are
// errors. Pins and checks given are left to making the move.

#include <bit>

#include "chess/board_geometry.h"
#include "chess/board_update.h"
#include "chess/move_error.h"
#include "chess/position.h"
#include "console/error_reporter.h"

namespace korva {

namespace {

using namespace geometry;

inline bool Holds(const Square& s, uint8_t kind, uint8_t side) {
    return s.kind == kind && s.side == side;
}

void Fail(ParsedMove& m, uint8_t code) {
    m.errorCode = code;
    m.errorFlag = 1;
}

inline bool OnBackRank(int rank) {
    return rank == 1 || rank == 8;
}

// The pieces that could make the move, in search order (at most eight).
struct CandidateList {
    std::array<uint8_t, 8> squares{};
    int count = 0;
    void add(int sq) {
        if (count < 8) squares[static_cast<std::size_t>(count++)] = static_cast<uint8_t>(sq);
    }
};

// Target test for pieces other than pawns: false when it fails.
bool TargetTest(Position& p) {
    ParsedMove& m = p.move;
    const Square& t = p.at(m.targetFile, m.targetRank);
    if (m.captureMark) {
        if (t.kind == kEmpty) {
            Fail(m, kNoVictim);
        } else if (t.side == m.side) {
            Fail(m, kSelfCapture);
        }
    } else if (t.kind != kEmpty) {
        Fail(m, t.side == m.side ? kSelfCapture : kUnannouncedCapture);
    }
    return m.errorFlag == 0;
}

void PawnAdvance(Position& p) {
    ParsedMove& m = p.move;
    const int f = m.targetFile;
    const int r = m.targetRank;
    const int d = m.side == kWhite ? -1 : +1;
    if (OnBackRank(r) && m.promotion == 0) Fail(m, kPromotePieceRequired);
    if (!OnBackRank(r) && m.promotion != 0) Fail(m, kMoveCannotPromote);
    if (p.at(f, r).kind != kEmpty) {
        Fail(m, kSquareOccupied);
        return;
    }
    const int r1 = r + d;
    if (r1 == 0 || r1 == 9) {
        Fail(m, kInvalidIndices);
        return;
    }
    const Square& behind = p.at(f, r1);
    if (Holds(behind, kPawn, m.side)) {
        m.sourceRank = static_cast<int16_t>(r1);
        return;
    }
    if (behind.kind != kEmpty) {
        Fail(m, kPathObstructed);
        return;
    }
    const int r2 = r + 2 * d;
    if (r2 != (m.side == kWhite ? 2 : 7)) {
        Fail(m, kNotOnStartRank);
        return;
    }
    if (Holds(p.at(m.sourceFile, r2), kPawn, m.side)) {
        m.sourceRank = static_cast<int16_t>(r2);
    } else {
        Fail(m, kNotAtSource);
    }
}

void PawnCapture(Position& p) {
    ParsedMove& m = p.move;
    const int f = m.targetFile;
    const int r = m.targetRank;
    const int d = m.side == kWhite ? -1 : +1;
    const Square& t = p.at(f, r);
    if (t.kind == kEmpty) {
        // Only the square a pawn of the other side has just passed over may be taken empty.
        if (!(t.passedMark != 0 && t.side == Opponent(m.side))) {
            Fail(m, kNoVictim);
            return;
        }
    } else if (t.side == m.side) {
        Fail(m, kSelfCapture);
        return;
    }
    const int sourceRank = r + d;
    m.sourceRank = static_cast<int16_t>(sourceRank);
    if (sourceRank == 0 || sourceRank == 9) {
        Fail(m, kInvalidIndices);
        return;
    }
    if (!Holds(p.at(m.sourceFile, sourceRank), kPawn, m.side)) Fail(m, kNotAtSource);
    if (m.sourceFile - f != 1 && f - m.sourceFile != 1) Fail(m, kCannotReach);
    if (OnBackRank(r) && m.promotion == 0) Fail(m, kPromotePieceRequired);
    if (!OnBackRank(r) && m.promotion != 0) Fail(m, kMoveCannotPromote);
}

// The one candidate of a knight or line search is the source; a named coordinate was not
// needed.
inline void TakeOnlyCandidate(ParsedMove& m, int sq) {
    const bool named = m.sourceFile != 0 || m.sourceRank != 0;
    m.sourceFile = static_cast<int16_t>(FileOf(sq));
    m.sourceRank = static_cast<int16_t>(RankOf(sq));
    if (named) Fail(m, kUnnecessaryQualification);
}

// Picks the source among the candidates of a knight or line search (at least one).
void ChooseSource(Position& p, const CandidateList& c) {
    ParsedMove& m = p.move;
    const bool named = m.sourceFile != 0 || m.sourceRank != 0;
    if (c.count == 1) {
        TakeOnlyCandidate(m, c.squares[0]);
        return;
    }
    if (!named) {
        Fail(m, kArbitrarySource);
        p.candidateCount = static_cast<int16_t>(c.count);
        for (int i = 0; i < c.count; ++i) {
            const int sq = c.squares[static_cast<std::size_t>(i)];
            p.candidates[static_cast<std::size_t>(i)] =
                SquareRef{static_cast<int16_t>(FileOf(sq)), static_cast<int16_t>(RankOf(sq))};
        }
        return;
    }
    // A named coordinate must tell the candidates apart: no two may share it.
    for (int i = 0; i < c.count; ++i) {
        for (int j = i + 1; j < c.count; ++j) {
            const int a = c.squares[static_cast<std::size_t>(i)];
            const int b = c.squares[static_cast<std::size_t>(j)];
            const bool shared = m.sourceFile != 0 ? FileOf(a) == FileOf(b) : RankOf(a) == RankOf(b);
            if (shared) {
                Fail(m, kInsufficientQualification);
                return;
            }
        }
    }
    for (int i = 0; i < c.count; ++i) {
        const int sq = c.squares[static_cast<std::size_t>(i)];
        if (RankOf(sq) == m.sourceRank || FileOf(sq) == m.sourceFile) {
            m.sourceFile = static_cast<int16_t>(FileOf(sq));
            m.sourceRank = static_cast<int16_t>(RankOf(sq));
            return;
        }
    }
    Fail(m, kInvalidIndices);
}

void KnightSearch(Position& p) {
    ParsedMove& m = p.move;
    const auto target = static_cast<std::size_t>(IndexOf(m.targetFile, m.targetRank));
    const uint64_t found = kTables.knightMask[target] & p.pieces(m.side, kKnight);
    if (found == 0) {
        Fail(m, kCannotReach);
        return;
    }
    if (OneSquare(found)) {
        TakeOnlyCandidate(m, std::countr_zero(found));
        return;
    }
    CandidateList c;
    for (uint8_t i = 0; i < kTables.knightCount[target]; ++i) {
        const int sq = kTables.knight[target][i];
        if (found & Bit(sq)) c.add(sq);
    }
    ChooseSource(p, c);
}

void LineSearch(Position& p) {
    ParsedMove& m = p.move;
    const int target = IndexOf(m.targetFile, m.targetRank);
    const uint8_t kind = m.pieceKind;
    const int firstDir = kind == kRook ? kUp : kUpLeft;
    const int lastDir = kind == kBishop ? kDownLeft : kLeft;
    const uint64_t own = p.pieces(m.side, kind);
    if (OneSquare(own)) {
        // The one piece of the kind: the walk along its line from the target must end at it.
        const int sq = std::countr_zero(own);
        const uint8_t d =
            kTables.direction[static_cast<std::size_t>(target)][static_cast<std::size_t>(sq)];
        const bool onLine = d != kNoLine && (d < kUp ? kind != kRook : kind != kBishop);
        if (!onLine) {
            Fail(m, kCannotReach);
        } else if (StopOn(p.occupied(), target, d) != own) {
            Fail(m, kPathObstructed);
        } else {
            TakeOnlyCandidate(m, sq);
        }
        return;
    }
    // Each walk ends at its first occupied square: a candidate when it holds a piece of the
    // moving kind and side. Such a piece further along a walk is only seen.
    uint64_t stops = 0;
    if (kind != kRook) stops |= DiagonalStops(p.occupied(), target);
    if (kind != kBishop) stops |= StraightStops(p.occupied(), target);
    const uint64_t found = stops & own;
    if (found == 0) {
        const auto t = static_cast<std::size_t>(target);
        uint64_t lines = 0;
        if (kind != kRook) lines |= kTables.diagonalLines[t];
        if (kind != kBishop) lines |= kTables.straightLines[t];
        Fail(m, (lines & own) ? kPathObstructed : kCannotReach);
        return;
    }
    if (OneSquare(found)) {
        TakeOnlyCandidate(m, std::countr_zero(found));
        return;
    }
    CandidateList c;
    for (int d = firstDir; d <= lastDir; ++d) {  // in the order of the walks
        const int stop = FirstOccupied(p.occupied(), target, d);
        if (stop >= 0 && (found & Bit(stop))) c.add(stop);
    }
    ChooseSource(p, c);
}

void KingSearch(Position& p) {
    ParsedMove& m = p.move;
    const int target = IndexOf(m.targetFile, m.targetRank);
    const bool named = m.sourceFile != 0 || m.sourceRank != 0;
    const uint64_t found =
        kTables.kingMask[static_cast<std::size_t>(target)] & p.pieces(m.side, kKing);
    if (found != 0) {
        int source = std::countr_zero(found);
        if (!OneSquare(found)) {
            for (uint8_t d : kKingOrder) {
                const int n = Neighbour(target, d);
                if (n >= 0 && (found & Bit(n))) {
                    source = n;
                    break;
                }
            }
        }
        m.sourceFile = static_cast<int16_t>(FileOf(source));
        m.sourceRank = static_cast<int16_t>(RankOf(source));
    }
    if (named) {
        Fail(m, kUnnecessaryQualification);
    } else if (found == 0) {
        Fail(m, kCannotReach);
    }
}

void CastlingTest(Position& p) {
    ParsedMove& m = p.move;
    const CastlingFlags& flags = p.castlingFlags[m.side == kBlack ? 1 : 0];
    if (flags.castled || flags.kingMoved) {
        Fail(m, kCastlingPiecesMoved);
        return;
    }
    const int b = m.side == kWhite ? 1 : 8;
    m.sourceFile = 5;
    m.sourceRank = static_cast<int16_t>(b);
    m.targetRank = static_cast<int16_t>(b);
    const bool kingSide = m.castling == 1;
    if (kingSide) {
        if (flags.hRookMoved) {
            Fail(m, kCastlingPiecesMoved);
            return;
        }
        m.targetFile = 7;
        if (p.at(6, b).kind != kEmpty || p.at(7, b).kind != kEmpty) {
            Fail(m, kCastlingSquaresNotClear);
            return;
        }
    } else {
        if (flags.aRookMoved) {
            Fail(m, kCastlingPiecesMoved);
            return;
        }
        m.targetFile = 3;
        if (p.at(2, b).kind != kEmpty || p.at(3, b).kind != kEmpty || p.at(4, b).kind != kEmpty) {
            Fail(m, kCastlingSquaresNotClear);
            return;
        }
    }
    if (p.inCheck(m.side, false)) {
        Fail(m, kKingIsChecked);
        return;
    }
    // The king stands on the square it passes over, then on the one it lands on; the three
    // squares involved come back as they were. The check test finds the king by searching
    // the board, as the remembered square no longer holds it.
    const int pass = kingSide ? 6 : 4;
    const int land = kingSide ? 7 : 3;
    const Square home = p.at(5, b);
    const Square over = p.at(pass, b);
    const Square onto = p.at(land, b);
    const uint8_t side = m.side;
    p.setSquare(5, b, Square{kEmpty, kNoSide, home.passedMark});
    p.setSquare(pass, b, Square{kKing, side, over.passedMark});
    bool attacked = p.inCheck(side, false);
    if (!attacked) {
        p.setSquare(pass, b, Square{kEmpty, kNoSide, over.passedMark});
        p.setSquare(land, b, Square{kKing, side, onto.passedMark});
        attacked = p.inCheck(side, false);
    }
    p.setSquare(land, b, onto);
    p.setSquare(pass, b, over);
    p.setSquare(5, b, home);
    if (attacked) Fail(m, kCastleThroughCheck);
}

}  // namespace

bool Position::resolveMove() {
    ParsedMove& m = move;
    if (m.pieceKind != kCastlingPiece &&
        (m.targetRank < 1 || m.targetRank > 8 || m.targetFile < 1 || m.targetFile > 8)) {
        Fail(m, kInvalidIndices);
        return false;
    }
    if (m.pieceKind != kPawn && m.promotion != 0) {
        Fail(m, kPieceCannotPromote);
        return false;
    }
    switch (m.pieceKind) {
        case kPawn:
            if (m.sourceFile < 1 || m.sourceFile > 8) {
                Fail(m, kInvalidIndices);
                return false;
            }
            if (m.captureMark) {
                PawnCapture(*this);
            } else {
                PawnAdvance(*this);
            }
            break;
        case kKnight:
            if (TargetTest(*this)) KnightSearch(*this);
            break;
        case kBishop:
        case kRook:
        case kQueen:
            if (TargetTest(*this)) LineSearch(*this);
            break;
        case kKing:
            if (TargetTest(*this)) KingSearch(*this);
            break;
        case kCastlingPiece:
            CastlingTest(*this);
            break;
        default:
            reporter().Report("9---Logic Error", 999, 5060);
    }
    return m.errorFlag == 0;
}

}  // namespace korva
