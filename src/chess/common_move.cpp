// The common move in one step. Nearly every token of a game is a pawn's advance (e4), a pawn
// capture (exd5) or a piece move (Nf3, Bxc6, Nbd7 with the source file or rank that tells two
// pieces apart), perhaps marked "+" or "++". Such a move is read, resolved and made here at
// once, with the same tests in the same terms as the three general steps, and leaves the
// position exactly as they would. Whatever does not fit (another token, en passant, a move
// without a qualifier that two pieces can make, a promotion, a move that fails) is left to
// the general steps, with the board as it was.

#include <array>
#include <bit>

#include "chess/board_geometry.h"
#include "chess/check_lines.h"
#include "chess/position.h"

namespace korva {

using namespace geometry;

namespace {

// The kind a token's first character names: a pawn for a file letter, the piece for its
// letter, none for anything else.
constexpr std::array<Kind, 256> kLeadKind = [] {
    std::array<Kind, 256> kinds{};
    for (char c = 'a'; c <= 'h'; ++c) kinds[static_cast<unsigned char>(c)] = kPawn;
    kinds['N'] = kKnight;
    kinds['B'] = kBishop;
    kinds['R'] = kRook;
    kinds['Q'] = kQueen;
    kinds['K'] = kKing;
    return kinds;
}();

}  // namespace

bool Position::playCommonMove(std::string_view t) {
    // A board with the mark of a two-step advance just made (one move in ten or so) has its
    // own copy, so that the others pay nothing for the mark.
    return board_.marked() == 0 ? playCommon<false>(t, false) : playCommon<true>(t, false);
}

bool Position::playCommonMoveWithDueMarks(std::string_view t) {
    return board_.marked() == 0 ? playCommon<false>(t, true) : playCommon<true>(t, true);
}

template <bool kMarked>
bool Position::playCommon(std::string_view t, bool dueMarks) {
    const std::size_t len = t.size();
    if (len < 2 || len > 7) return false;
    const Side side = sideToMove();
    // The board the last move made: whether the mover is in check is known, and at most one
    // square (the one a pawn has just passed over) is marked.
    const uint64_t marks = board_.marked();
    if (checkKnownFor_ != side || (kMarked && (marks & (marks - 1)) != 0)) return false;
    const Side opponent = Opponent(side);
    const uint64_t* own = board_.sideSets(side);
    const uint64_t* enemy = board_.sideSets(opponent);
    if (!OneSquare(own[kKing]) || !OneSquare(enemy[kKing])) return false;

    // The token: the kind, the target, whether it captures, where the marks begin.
    const char first = t[0];
    const Kind kind = kLeadKind[static_cast<unsigned char>(first)];
    if (kind == kEmpty) return false;
    // A piece letter may be followed by the file or rank of the source (then the target or
    // an "x" comes next), then an "x"; a pawn's file only by an "x". Then the target.
    Qualifier qualifier = Qualifier::kNone;
    std::size_t at = t[1] == 'x' ? 1 : 0;  // the target's file letter, after the "x" below
    if (kind != kPawn) {
        const char q = t[1];
        const bool named =
            len >= 4 && (IsFileLetter(q) || IsRankDigit(q)) && (t[2] == 'x' || IsFileLetter(t[2]));
        qualifier = !named           ? Qualifier::kNone
                    : IsRankDigit(q) ? Qualifier::kRank
                                     : Qualifier::kFile;
        at = named ? 2 : 1;
    }
    const bool capture = t[at] == 'x';
    if (capture) ++at;
    if (len < at + 2 || !IsFileLetter(t[at]) || !IsRankDigit(t[at + 1])) return false;
    // Then nothing, "+" (check) or "++" (mate).
    const std::size_t body = at + 2;
    const std::size_t signs = len - body;
    if (signs > 2 || (signs >= 1 && t[body] != '+') || (signs == 2 && t[body + 1] != '+')) {
        return false;
    }
    if (dueMarks && signs != 0) return false;
    bool checkMark = signs >= 1;
    bool mateMark = signs == 2;

    // The source, as the resolution finds it.
    const int targetFile = t[at] - 'a';
    const int targetRank = t[at + 1] - '1';
    const int target = targetRank * 8 + targetFile;
    const SquareContent victim = board_[target];
    if (capture ? victim.kind == kEmpty || victim.kind == kKing || victim.side != opponent
                : victim.kind != kEmpty) {
        return false;
    }
    int source;
    bool twoSteps = false;
    if (kind == kPawn) {
        if (targetRank == 0 || targetRank == 7) return false;  // a promotion
        const int back = side == kWhite ? -8 : +8;
        if (capture) {
            const int fromFile = first - 'a';
            if (fromFile - targetFile != 1 && targetFile - fromFile != 1) return false;
            source = target + back + (fromFile - targetFile);
        } else {
            source = target + back;
            const SquareContent& over = board_[source];
            // The square behind is empty (or marked): the advance from the starting rank
            // over it.
            if (over.kind == kEmpty && targetRank == (side == kWhite ? 3 : 4)) {
                source += back;
                twoSteps = true;
            }
        }
        const SquareContent& pawn = board_[source];
        if (pawn.kind != kPawn || pawn.side != side) return false;
    } else {
        const auto ts = static_cast<std::size_t>(target);
        const uint64_t occ = board_.occupied();
        uint64_t found;
        if (kind == kKnight) {
            found = kTables.knightMask[ts];
        } else if (kind == kKing) {
            found = kTables.kingMask[ts];
        } else {
            // A slider of the kind reaches the target when it stands on one of the target's
            // lines it slides along with nothing between (the squares after the target up to
            // the piece hold it alone). Nearly always one or two of them to look at.
            found = 0;
            for (uint64_t pieces = own[kind]; pieces != 0; pieces &= pieces - 1) {
                const int sq = std::countr_zero(pieces);
                const uint8_t d = kTables.direction[ts][static_cast<std::size_t>(sq)];
                const uint64_t upToPiece =
                    kTables.rayMask[ts][d] ^ kTables.rayMask[static_cast<std::size_t>(sq)][d];
                const bool reaches =
                    ((kTables.slides[kind] >> d) & 1) != 0 && (upToPiece & occ) == Bit(sq);
                found |= reaches ? Bit(sq) : 0;
            }
        }
        found &= own[kind];
        if (qualifier != Qualifier::kNone) {
            // The named coordinate picks one of two or more pieces, and no two of them share
            // it; anything else is an error the resolution reports.
            const bool byRank = qualifier == Qualifier::kRank;
            const int named = byRank ? t[1] - '1' : t[1] - 'a';
            const int shift = byRank ? 3 : 0;
            unsigned seen = 0;
            bool shared = false;
            uint64_t match = 0;
            for (uint64_t pieces = found; pieces != 0; pieces &= pieces - 1) {
                const int sq = std::countr_zero(pieces);
                const int c = (sq >> shift) & 7;
                shared |= ((seen >> c) & 1) != 0;
                seen |= 1u << c;
                match |= c == named ? Bit(sq) : 0;
            }
            if (OneSquare(found) || shared) return false;
            found = match;
        }
        if (!OneSquare(found)) return false;
        source = std::countr_zero(found);
    }

    // The move: the mark of the last move goes, the piece moves, a pawn's two-step marks the
    // square it passes over. Then the tests of the short way of making a move.
    int marked = 0;
    SquareContent wasMarked{};
    SquareContent wasTarget{victim.kind, victim.side, 0};
    if constexpr (kMarked) {
        marked = std::countr_zero(marks);
        wasMarked = board_[marked];
        board_.put(marked, SquareContent{wasMarked.kind, kNoSide, 0});
        wasTarget = board_[target];
    }
    board_.movePiece(source, target);
    int passed = 0;
    SquareContent wasPassed{};
    if (twoSteps) {
        passed = (source + target) / 2;
        wasPassed = board_[passed];
        board_.put(passed, SquareContent{wasPassed.kind, side, 1});
    }
    const auto [ownAttacked, check] =
        AttacksAfterMove(board_, side, kind, source, target, checkKnown_);
    bool refused = ownAttacked;
    if (dueMarks) {
        checkMark = check;
        mateMark = check && board_.isMated(opponent);
    } else {
        refused =
            refused || check != checkMark || (checkMark && board_.isMated(opponent) != mateMark);
    }
    if (refused) {
        if (twoSteps) board_.put(passed, wasPassed);
        board_.put(source, board_[target]);
        board_.put(target, wasTarget);
        if constexpr (kMarked) board_.put(marked, wasMarked);
        return false;
    }

    // The move as the three steps leave it: every other field as a parsed move starts.
    ParsedMove& m = lastMove_;
    m = ParsedMove{};
    m.sourceFile = File(source % 8);
    m.sourceRank = Rank(source / 8);
    m.targetFile = File(targetFile);
    m.targetRank = Rank(targetRank);
    m.side = side;
    m.pieceKind = kind;
    m.qualifier = qualifier;
    m.captureMark = capture;
    m.checkMark = checkMark;
    m.mateMark = mateMark;
    moveMade(side, kind, Square(source), check);
    return true;
}

template bool Position::playCommon<false>(std::string_view t, bool dueMarks);
template bool Position::playCommon<true>(std::string_view t, bool dueMarks);

}  // namespace korva
