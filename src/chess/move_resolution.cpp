// Finding the one square a parsed move comes from, with every test that can be made before
// the move: the target square, the capture mark, promotion and the castling conditions.
// Strict about notation: a needless or insufficient qualifier and a missing capture mark are
// errors. Pins and checks given are left to making the move.

#include <bit>

#include "chess/board_geometry.h"
#include "chess/broken_invariant.h"
#include "chess/position.h"

namespace korva {

namespace {

using namespace geometry;

// One resolution: the move it completes and the code of the last check that failed. Where a
// step goes on after a failed check, a later failure overwrites the code.
class Resolution {
  public:
    Resolution(const Board& board, ParsedMove& move) : board_(board), m_(move) {}

    MoveError code() const { return code_; }
    bool failed() const { return code_ != kNoMoveError; }
    void fail(MoveError code) { code_ = code; }

    // Pieces other than pawns: false when the target square refuses the move.
    bool targetTest() {
        const SquareContent& t = board_[m_.target().index()];
        if (m_.captureMark) {
            if (t.kind == kEmpty) {
                fail(kNoVictim);
            } else if (t.side == m_.side) {
                fail(kSelfCapture);
            }
        } else if (t.kind != kEmpty) {
            fail(t.side == m_.side ? kSelfCapture : kUnannouncedCapture);
        }
        return !failed();
    }

    void pawnAdvance() {
        const File f = m_.targetFile;
        const Rank r = m_.targetRank;
        const int back = Back(m_.side);
        checkPromotion();
        if (board_[Square(f, r).index()].kind != kEmpty) {
            fail(kSquareOccupied);
            return;
        }
        const Rank r1 = r + back;
        if (!r1.onBoard()) {
            fail(kInvalidIndices);
            return;
        }
        const SquareContent& behind = board_[Square(f, r1).index()];
        if (behind.holds(kPawn, m_.side)) {
            m_.sourceRank = r1;
            return;
        }
        if (behind.kind != kEmpty) {
            fail(kPathObstructed);
            return;
        }
        const Rank r2 = r + 2 * back;
        if (r2 != Rank::PawnRankOf(m_.side)) {
            fail(kNotOnStartRank);
            return;
        }
        if (board_[Square(m_.sourceFile, r2).index()].holds(kPawn, m_.side)) {
            m_.sourceRank = r2;
        } else {
            fail(kNotAtSource);
        }
    }

    void pawnCapture() {
        const SquareContent& t = board_[m_.target().index()];
        if (t.kind == kEmpty) {
            // Only the square a pawn of the other side has just passed over may be taken empty.
            if (!(t.passedMark != 0 && t.side == Opponent(m_.side))) {
                fail(kNoVictim);
                return;
            }
        } else if (t.side == m_.side) {
            fail(kSelfCapture);
            return;
        }
        m_.sourceRank = m_.targetRank + Back(m_.side);
        if (!m_.sourceRank.onBoard()) {
            fail(kInvalidIndices);
            return;
        }
        if (!board_[m_.source().index()].holds(kPawn, m_.side)) fail(kNotAtSource);
        const int files = m_.sourceFile - m_.targetFile;
        if (files != 1 && files != -1) fail(kCannotReach);
        checkPromotion();
    }

    void knightSearch() {
        const auto target = static_cast<std::size_t>(m_.target().index());
        const uint64_t found = kTables.knightMask[target] & board_.pieces(m_.side, kKnight);
        if (found == 0) {
            fail(kCannotReach);
            return;
        }
        if (OneSquare(found)) {
            takeOnlyCandidate(Square(std::countr_zero(found)));
            return;
        }
        Candidates c;
        for (uint8_t i = 0; i < kTables.knightCount[target]; ++i) {
            const int sq = kTables.knight[target][i];
            if (found & Bit(sq)) Add(c, Square(sq));
        }
        chooseSource(c);
    }

    void lineSearch() {
        const int target = m_.target().index();
        const Kind kind = m_.pieceKind;
        const uint64_t own = board_.pieces(m_.side, kind);
        if (OneSquare(own)) {
            // The one piece of the kind: the walk along its line from the target must end at it.
            const int sq = std::countr_zero(own);
            const uint8_t d =
                kTables.direction[static_cast<std::size_t>(target)][static_cast<std::size_t>(sq)];
            const bool onLine = d != kNoLine && (d < kUp ? kind != kRook : kind != kBishop);
            if (!onLine) {
                fail(kCannotReach);
            } else if (StopOn(board_.occupied(), target, d) != own) {
                fail(kPathObstructed);
            } else {
                takeOnlyCandidate(Square(sq));
            }
            return;
        }
        // Each walk ends at its first occupied square: a candidate when it holds a piece of the
        // moving kind and side. Such a piece further along a walk is only seen.
        uint64_t stops = 0;
        if (kind != kRook) stops |= DiagonalStops(board_.occupied(), target);
        if (kind != kBishop) stops |= StraightStops(board_.occupied(), target);
        const uint64_t found = stops & own;
        if (found == 0) {
            const auto t = static_cast<std::size_t>(target);
            uint64_t lines = 0;
            if (kind != kRook) lines |= kTables.diagonalLines[t];
            if (kind != kBishop) lines |= kTables.straightLines[t];
            fail((lines & own) ? kPathObstructed : kCannotReach);
            return;
        }
        if (OneSquare(found)) {
            takeOnlyCandidate(Square(std::countr_zero(found)));
            return;
        }
        Candidates c;
        const int firstDir = kind == kRook ? kUp : kUpLeft;
        const int lastDir = kind == kBishop ? kDownLeft : kLeft;
        for (int d = firstDir; d <= lastDir; ++d) {  // in the order of the walks
            const int stop = FirstOccupied(board_.occupied(), target, d);
            if (stop >= 0 && (found & Bit(stop))) Add(c, Square(stop));
        }
        chooseSource(c);
    }

    void kingSearch() {
        const int target = m_.target().index();
        const bool named = m_.sourceFile.named() || m_.sourceRank.named();
        const uint64_t found =
            kTables.kingMask[static_cast<std::size_t>(target)] & board_.pieces(m_.side, kKing);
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
            setSource(Square(source));
        }
        if (named) {
            fail(kUnnecessaryQualification);
        } else if (found == 0) {
            fail(kCannotReach);
        }
    }

    void castlingTest(const CastlingFlags& flags) {
        if (flags.castled || flags.kingMoved) {
            fail(kCastlingPiecesMoved);
            return;
        }
        const Rank b = Rank::BackRankOf(m_.side);
        m_.sourceFile = File(4);
        m_.sourceRank = b;
        m_.targetRank = b;
        const bool kingSide = m_.castling == Castling::kKingSide;
        if (kingSide ? flags.hRookMoved : flags.aRookMoved) {
            fail(kCastlingPiecesMoved);
            return;
        }
        m_.targetFile = File(kingSide ? 6 : 2);
        // Between king and rook: f and g, or b, c and d.
        const uint64_t between = kingSide ? 0x60 : 0x0E;
        if (board_.occupied() & (between << (b.index() * 8))) {
            fail(kCastlingSquaresNotClear);
            return;
        }
        if (board_.inCheck(m_.side)) {
            fail(kKingIsChecked);
            return;
        }
        // The king stands on the square it passes over, then on the one it lands on, on a
        // copy of the board.
        const int home = m_.source().index();
        const int pass = Square(File(kingSide ? 5 : 3), b).index();
        const int land = m_.target().index();
        Board tried = board_;
        tried.put(home, SquareContent{kEmpty, kNoSide, board_[home].passedMark});
        tried.put(pass, SquareContent{kKing, m_.side, board_[pass].passedMark});
        bool attacked = tried.inCheck(m_.side);
        if (!attacked) {
            tried.put(pass, SquareContent{kEmpty, kNoSide, board_[pass].passedMark});
            tried.put(land, SquareContent{kKing, m_.side, board_[land].passedMark});
            attacked = tried.inCheck(m_.side);
        }
        if (attacked) fail(kCastleThroughCheck);
    }

  private:
    // From a pawn's target back towards its start.
    static int Back(Side side) { return side == kWhite ? -1 : +1; }

    static void Add(Candidates& c, Square sq) {
        if (c.count < c.squares.size()) c.squares[c.count++] = sq;
    }

    void setSource(Square sq) {
        m_.sourceFile = sq.file();
        m_.sourceRank = sq.rank();
    }

    // A pawn on the edge rank must promote, and only there may it.
    void checkPromotion() {
        const bool edge = m_.targetRank.isEdge();
        if (edge && m_.promotion == kEmpty) fail(kPromotePieceRequired);
        if (!edge && m_.promotion != kEmpty) fail(kMoveCannotPromote);
    }

    // The one candidate of a knight or line search is the source; a named coordinate was not
    // needed.
    void takeOnlyCandidate(Square sq) {
        const bool named = m_.sourceFile.named() || m_.sourceRank.named();
        setSource(sq);
        if (named) fail(kUnnecessaryQualification);
    }

    // Picks the source among the candidates of a knight or line search (at least two).
    void chooseSource(const Candidates& c) {
        if (c.count == 1) {
            takeOnlyCandidate(c.squares[0]);
            return;
        }
        if (!m_.sourceFile.named() && !m_.sourceRank.named()) {
            fail(kArbitrarySource);
            m_.candidates = c;
            return;
        }
        // A named coordinate must tell the candidates apart: no two may share it.
        for (std::size_t i = 0; i < c.count; ++i) {
            for (std::size_t j = i + 1; j < c.count; ++j) {
                const Square a = c.squares[i];
                const Square b = c.squares[j];
                const bool shared =
                    m_.sourceFile.named() ? a.file() == b.file() : a.rank() == b.rank();
                if (shared) {
                    fail(kInsufficientQualification);
                    return;
                }
            }
        }
        for (std::size_t i = 0; i < c.count; ++i) {
            const Square sq = c.squares[i];
            if (sq.rank() == m_.sourceRank || sq.file() == m_.sourceFile) {
                setSource(sq);
                return;
            }
        }
        fail(kInvalidIndices);
    }

    const Board& board_;
    ParsedMove& m_;
    MoveError code_ = kNoMoveError;
};

}  // namespace

MoveError Position::resolveMove(ParsedMove& m) const {
    Resolution r(board_, m);
    if (m.pieceKind != kCastlingPiece && !(m.targetRank.onBoard() && m.targetFile.onBoard())) {
        return kInvalidIndices;
    }
    if (m.pieceKind != kPawn && m.promotion != kEmpty) return kPieceCannotPromote;
    switch (m.pieceKind) {
        case kPawn:
            if (!m.sourceFile.onBoard()) return kInvalidIndices;
            if (m.captureMark) {
                r.pawnCapture();
            } else {
                r.pawnAdvance();
            }
            break;
        case kKnight:
            if (r.targetTest()) r.knightSearch();
            break;
        case kBishop:
        case kRook:
        case kQueen:
            if (r.targetTest()) r.lineSearch();
            break;
        case kKing:
            if (r.targetTest()) r.kingSearch();
            break;
        case kCastlingPiece:
            r.castlingTest(castlingFlags(m.side));
            break;
        default:
            LogicError(5060);
    }
    return r.code();
}

}  // namespace korva
