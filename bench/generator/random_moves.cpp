/*
 * Finds the moves playable in a position and plays one at random, leaving the rules to Position
 * itself. PseudoLegalMoves lists candidates from the piece sets and path tables; TryCandidate
 * writes each as a strict token and plays it on a copy, mending the token according to the error
 * it gets back. ExportText then gives an accepted token its export spelling. The caller keeps
 * CastlingRights beside the position and must update both together, since castling candidates come
 * from those flags alone. The order of the candidates and the number of draws decide which game a
 * seed produces.
 */
#include "generator/random_moves.h"

#include <string>
#include <vector>

#include "chess/board_geometry.h"

namespace korva::generator {

namespace {

namespace geo = korva::geometry;

// Squares run from 0 (a1) to 63 (h8). promotion stays kEmpty unless a pawn reaches the last rank,
// and for castling from and to are the king's squares.
struct Candidate {
    Kind kind = kEmpty;
    int from = 0;
    int to = 0;
    Kind promotion = kEmpty;
    Castling castling = Castling::kNone;
};

// Pawns have no letter in the notation; StrictToken writes them without calling this for the
// moving piece.
char PieceLetter(Kind kind) {
    switch (kind) {
        case kKnight:
            return 'N';
        case kBishop:
            return 'B';
        case kRook:
            return 'R';
        case kQueen:
            return 'Q';
        case kKing:
            return 'K';
        default:
            return '?';
    }
}

std::string SquareName(int sq) {
    return {static_cast<char>('a' + geo::FileOf(sq)), static_cast<char>('1' + geo::RankOf(sq))};
}

// Every move of the side to move that the pieces' paths allow, whether or not it leaves the
// king in check (the position's own rules decide that when the move is tried).
void PseudoLegalMoves(const Position& position, const CastlingRights& rights,
                      std::vector<Candidate>& out) {
    // The caller may pass the same vector again, so the candidates of the previous position have
    // to go first.
    out.clear();
    const Side side = position.sideToMove();
    const Side other = Opponent(side);
    uint64_t own = 0;
    uint64_t theirs = 0;
    for (Kind kind : {kPawn, kKnight, kBishop, kRook, kQueen, kKing}) {
        own |= position.pieces(side, kind);
        theirs |= position.pieces(other, kind);
    }
    const uint64_t occupied = own | theirs;
    // Clearing the lowest set bit each round yields the targets in ascending square order.
    auto addTargets = [&](Kind kind, int from, uint64_t targets) {
        for (; targets != 0; targets &= targets - 1) {
            out.push_back({kind, from, std::countr_zero(targets), kEmpty, Castling::kNone});
        }
    };
    for (Kind kind : {kKnight, kBishop, kRook, kQueen, kKing}) {
        for (uint64_t set = position.pieces(side, kind); set != 0; set &= set - 1) {
            const int from = std::countr_zero(set);
            const auto f = static_cast<std::size_t>(from);
            uint64_t targets = 0;
            if (kind == kKnight) {
                targets = geo::kTables.knightMask[f];
            } else if (kind == kKing) {
                targets = geo::kTables.kingMask[f];
            } else {
                // Bit d is set if the piece slides in direction d, so one loop serves bishop, rook
                // and queen.
                const uint16_t slides = geo::kTables.slides[kind];
                for (std::size_t d = 0; d < 8; ++d) {
                    if (((slides >> d) & 1) == 0) continue;
                    for (std::size_t k = 0; k < geo::kTables.rayLength[f][d]; ++k) {
                        const int to = geo::kTables.ray[f][d][k];
                        targets |= geo::Bit(to);
                        // The blocking square is already in targets, which allows a capture there;
                        // if the blocker is an own piece, the mask with ~own below removes it.
                        if (occupied & geo::Bit(to)) break;
                    }
                }
            }
            addTargets(kind, from, targets & ~own);
        }
    }
    const int forward = side == kWhite ? 8 : -8;
    const int startRank = side == kWhite ? 1 : 6;
    const int lastRank = side == kWhite ? 7 : 0;
    // A pawn can also capture on a square without an enemy piece (en passant), so the marked
    // squares are added to the occupied ones.
    const uint64_t victims = theirs | position.marked();
    for (uint64_t set = position.pieces(side, kPawn); set != 0; set &= set - 1) {
        const int from = std::countr_zero(set);
        std::vector<int> targets;
        // A pawn never stands on its last rank, as it promotes on arrival, so this square is on
        // the board.
        const int one = from + forward;
        if ((occupied & geo::Bit(one)) == 0) {
            targets.push_back(one);
            const int two = one + forward;
            // The rank test must come first: for a white pawn on e7 (52), two is 68, which is no
            // square and must not reach Bit.
            if (geo::RankOf(from) == startRank && (occupied & geo::Bit(two)) == 0) {
                targets.push_back(two);
            }
        }
        for (int df : {-1, +1}) {
            const int file = geo::FileOf(from) + df;
            // Without this test a capture would wrap round the edge: from a2 (8) the step to the
            // left gives 16 - 1 = 15, which is h2.
            if (file < 0 || file > 7) continue;
            const int to = one + df;
            if (victims & geo::Bit(to)) targets.push_back(to);
        }
        for (int to : targets) {
            if (geo::RankOf(to) == lastRank) {
                // Each promotion piece is a candidate of its own, so one pawn step onto the last
                // rank counts as four moves in the random choice.
                for (Kind promotion : {kQueen, kRook, kBishop, kKnight}) {
                    out.push_back({kPawn, from, to, promotion, Castling::kNone});
                }
            } else {
                out.push_back({kPawn, from, to, kEmpty, Castling::kNone});
            }
        }
    }
    const int back = side == kWhite ? 0 : 56;
    const bool kingSide = side == kWhite ? rights.whiteKingSide : rights.blackKingSide;
    const bool queenSide = side == kWhite ? rights.whiteQueenSide : rights.blackQueenSide;
    // Only the flag is consulted here; whether the squares between are empty or attacked is left
    // to playToken.
    if (kingSide) out.push_back({kCastlingPiece, back + 4, back + 6, kEmpty, Castling::kKingSide});
    if (queenSide) {
        out.push_back({kCastlingPiece, back + 4, back + 2, kEmpty, Castling::kQueenSide});
    }
}

// The candidate as a token of the position's strict notation, marks and qualifier left to
// the tries below.
std::string StrictToken(const Position& position, const Candidate& c) {
    if (c.castling == Castling::kKingSide) return "O-O";
    if (c.castling == Castling::kQueenSide) return "O-O-O";
    // A pawn that changes file captures even if the target square is empty, as in en passant.
    const bool capture = position.at(Square(c.to)).kind != kEmpty ||
                         (c.kind == kPawn && geo::FileOf(c.from) != geo::FileOf(c.to));
    std::string token;
    if (c.kind == kPawn) {
        if (capture) {
            // A pawn capture names its file from the start, and the promotion letter follows the
            // square without a sign: e7 taking on d8 and becoming a queen is exd8Q.
            token += static_cast<char>('a' + geo::FileOf(c.from));
            token += 'x';
        }
        token += SquareName(c.to);
        if (c.promotion != kEmpty) token += PieceLetter(c.promotion);
    } else {
        token += PieceLetter(c.kind);
        if (capture) token += 'x';
        token += SquareName(c.to);
    }
    return token;
}

// Tries the candidate on a copy of the position, adding the check or mate mark and the
// qualifier the rules ask for. The strict token when the move was made as meant.
bool TryCandidate(const Position& position, const Candidate& c, std::string& token,
                  Position& after) {
    token = StrictToken(position, c);
    bool qualifiedByFile = false;
    // Five attempts leave room for four corrections (file, rank, first and second plus sign) and
    // the attempt that succeeds.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt starts from a fresh copy, so nothing a refused token did to the board
        // carries over.
        after = position;
        const MoveError error = after.playToken(token);
        switch (error) {
            case kNoMoveError:
                if (c.castling != Castling::kNone) return true;
                // The token may have been resolved to another piece of the same kind. The move
                // counts only if the candidate's own square is now empty and its target holds a
                // piece of the side that moved; position is still unplayed, so its sideToMove is
                // that side.
                return after.at(Square(c.from)).kind == kEmpty &&
                       after.at(Square(c.to)).side == position.sideToMove();
            case kCheckNotIndicated:
                token += '+';
                break;
            case kUnannouncedMate:
                // Mate is written "++": Qh7 gets both signs here, while Qh7+ gets only the second.
                if (token.empty() || token.back() != '+') token += '+';
                token += '+';
                break;
            case kInsufficientQualification:
            case kArbitrarySource:
                // Pawn and castling tokens have no place for a qualifier, so these errors cannot
                // be mended for them.
                if (c.kind == kPawn || c.castling != Castling::kNone) return false;
                if (!qualifiedByFile) {
                    // The qualifier goes right after the piece letter: for a knight on b1, Nxd2
                    // becomes Nbxd2. If the file does not settle it, the rank takes its place and
                    // gives N1xd2.
                    token.insert(1, 1, static_cast<char>('a' + geo::FileOf(c.from)));
                    qualifiedByFile = true;
                } else {
                    token[1] = static_cast<char>('1' + geo::RankOf(c.from));
                }
                break;
            default:
                return false;
        }
    }
    return false;
}

// The strict token as an export writes it: "++" as "#", a promotion with "=".
std::string ExportText(const std::string& strict, const Candidate& c) {
    std::string text = strict;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "++") == 0) {
        text.replace(text.size() - 2, 2, "#");
    }
    if (c.promotion != kEmpty) {
        // The search starts behind the two characters of the shortest target square. e8Q++ has
        // become e8Q# above and now becomes e8=Q#.
        const std::size_t at = text.find(PieceLetter(c.promotion), 2);
        if (at != std::string::npos) text.insert(at, 1, '=');
    }
    return text;
}

}  // namespace

void CastlingRights::after(int from, int to) {
    // The target counts as well as the source, because a rook captured on its home square ends
    // that right too: a rook going from h1 (7) to h8 (63) clears king side castling for both.
    // Flags are only ever cleared, so passing one square as both arguments does no harm.
    for (int sq : {from, to}) {
        if (sq == 4) whiteKingSide = whiteQueenSide = false;
        if (sq == 7) whiteKingSide = false;
        if (sq == 0) whiteQueenSide = false;
        if (sq == 60) blackKingSide = blackQueenSide = false;
        if (sq == 63) blackKingSide = false;
        if (sq == 56) blackQueenSide = false;
    }
}

std::vector<std::string> LegalMoves(const Position& position, const CastlingRights& rights) {
    std::vector<Candidate> candidates;
    PseudoLegalMoves(position, rights, candidates);
    std::vector<std::string> moves;
    std::string token;
    Position after;
    for (const Candidate& c : candidates) {
        // The position itself stays as it was, since each try is played on the scratch copy.
        if (TryCandidate(position, c, token, after)) moves.push_back(ExportText(token, c));
    }
    return moves;
}

std::string PlayRandomMove(Position& position, Random& random, CastlingRights& rights) {
    // Kept between calls to reuse its memory, and one per thread because games are made by several
    // workers at once.
    thread_local std::vector<Candidate> candidates;
    PseudoLegalMoves(position, rights, candidates);
    std::string token;
    Position after;
    while (!candidates.empty()) {
        const std::size_t pick = random.below(static_cast<uint32_t>(candidates.size()));
        // Copied out because the next line overwrites its slot with the last candidate. Removing
        // each pick means none is tried twice, the loop ends, and every playable candidate has the
        // same chance.
        const Candidate c = candidates[pick];
        candidates[pick] = candidates.back();
        candidates.pop_back();
        if (TryCandidate(position, c, token, after)) {
            position = after;
            rights.after(c.from, c.to);
            return ExportText(token, c);
        }
    }
    // An empty string means no candidate could be played; position and rights are unchanged, and
    // the caller tells mate from stalemate.
    return {};
}

}  // namespace korva::generator
