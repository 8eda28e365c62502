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
#include "chess/board_update.h"
#include "chess/check_lines.h"
#include "chess/position.h"

namespace korva {

using namespace geometry;

namespace {

// The kind a token's first character names: a pawn for a file letter, the piece for its
// letter, none for anything else.
constexpr std::array<uint8_t, 256> kLeadKind = [] {
    std::array<uint8_t, 256> kinds{};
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
    return board_.marked == 0 ? playCommon<false>(t, false) : playCommon<true>(t, false);
}

bool Position::playCommonMoveWithDueMarks(std::string_view t) {
    return board_.marked == 0 ? playCommon<false>(t, true) : playCommon<true>(t, true);
}

template <bool kMarked>
bool Position::playCommon(std::string_view t, bool dueMarks) {
    const std::size_t len = t.size();
    if (len < 2 || len > 7) return false;
    const uint8_t side = halfmoveCount % 2 == 0 ? kWhite : kBlack;
    // The board the last move made: whether the mover is in check is known, and at most one
    // square (the one a pawn has just passed over) is marked.
    const uint64_t marks = board_.marked;
    if (checkKnownFor_ != side || (kMarked && (marks & (marks - 1)) != 0)) return false;
    const uint8_t opponent = Opponent(side);
    const uint64_t* own = sideSets(side);
    const uint64_t* enemy = sideSets(opponent);
    if (!OneSquare(own[kKing]) || !OneSquare(enemy[kKing])) return false;

    // The token: the kind, the target, whether it captures, where the marks begin.
    const char first = t[0];
    const uint8_t kind = kLeadKind[static_cast<unsigned char>(first)];
    if (kind == kEmpty) return false;
    // A piece letter may be followed by the file or rank of the source (then the target or
    // an "x" comes next), then an "x"; a pawn's file only by an "x". Then the target.
    uint8_t qualifier = 0;  // as the parsed move has it: 1 the source rank, 2 the source file
    std::size_t at = t[1] == 'x' ? 1 : 0;  // the target's file letter, after the "x" below
    if (kind != kPawn) {
        const char q = t[1];
        const bool named =
            len >= 4 && (IsFileLetter(q) || IsRankDigit(q)) && (t[2] == 'x' || IsFileLetter(t[2]));
        qualifier = named ? (IsRankDigit(q) ? 1 : 2) : 0;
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
    const Square victim = board_.squares[static_cast<std::size_t>(target)];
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
            const Square& over = board_.squares[static_cast<std::size_t>(source)];
            // The square behind is empty (or marked): the advance from the starting rank
            // over it.
            if (over.kind == kEmpty && targetRank == (side == kWhite ? 3 : 4)) {
                source += back;
                twoSteps = true;
            }
        }
        const Square& pawn = board_.squares[static_cast<std::size_t>(source)];
        if (pawn.kind != kPawn || pawn.side != side) return false;
    } else {
        const auto ts = static_cast<std::size_t>(target);
        const uint64_t occ = board_.occupied;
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
        if (qualifier != 0) {
            // The named coordinate picks one of two or more pieces, and no two of them share
            // it; anything else is an error the resolution reports.
            const int named = qualifier == 1 ? t[1] - '1' : t[1] - 'a';
            const int shift = qualifier == 1 ? 3 : 0;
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
    Square wasMarked{};
    Square wasTarget{victim.kind, victim.side, 0};
    if constexpr (kMarked) {
        marked = std::countr_zero(marks);
        wasMarked = board_.squares[static_cast<std::size_t>(marked)];
        put(marked, Square{wasMarked.kind, kNoSide, 0});
        wasTarget = board_.squares[static_cast<std::size_t>(target)];
    }
    movePiece(source, target);
    int passed = 0;
    Square wasPassed{};
    if (twoSteps) {
        passed = (source + target) / 2;
        wasPassed = board_.squares[static_cast<std::size_t>(passed)];
        put(passed, Square{wasPassed.kind, side, 1});
    }
    const uint64_t occ = board_.occupied;
    const int ownKing = std::countr_zero(own[kKing]);
    const bool ownAttacked =
        kind == kKing || checkKnown_
            ? attacked(ownKing, opponent)
            : LineThroughFlat(occ, ownKing, source, enemy[kBishop] | enemy[kQueen],
                              enemy[kRook] | enemy[kQueen]);
    const int theirKing = std::countr_zero(enemy[kKing]);
    const bool check =
        (!ownAttacked) & (PieceAttacksFlat(occ, kind, side, target, theirKing) |
                          LineThroughFlat(occ, theirKing, source, own[kBishop] | own[kQueen],
                                          own[kRook] | own[kQueen]));
    attackerCount = 0;
    bool refused = ownAttacked;
    if (dueMarks) {
        checkMark = check;
        mateMark = check && isMated(opponent);
    } else {
        refused = refused || check != checkMark || (checkMark && isMated(opponent) != mateMark);
    }
    if (refused) {
        if (twoSteps) put(passed, wasPassed);
        put(source, board_.squares[static_cast<std::size_t>(target)]);
        put(target, wasTarget);
        if constexpr (kMarked) put(marked, wasMarked);
        return false;
    }

    ++halfmoveCount;
    checkKnownFor_ = opponent;
    checkKnown_ = check;
    const int sourceFile = source % 8 + 1;
    const int sourceRank = source / 8 + 1;
    CastlingFlags& flags = castlingFlags[side == kBlack ? 1 : 0];
    if (kind == kRook && !flags.castled && sourceRank == (side == kWhite ? 1 : 8)) {
        if (sourceFile == 1) flags.aRookMoved = 1;
        if (sourceFile == 8) flags.hRookMoved = 1;
    } else if (kind == kKing) {
        flags.kingMoved = 1;
    }
    ParsedMove m;
    m.sourceFile = static_cast<int16_t>(sourceFile);
    m.sourceRank = static_cast<int16_t>(sourceRank);
    m.targetFile = static_cast<int16_t>(targetFile + 1);
    m.targetRank = static_cast<int16_t>(targetRank + 1);
    m.side = side;
    m.pieceKind = kind;
    m.qualifier = qualifier;
    m.captureMark = capture ? 1 : 0;
    m.checkMark = checkMark ? 1 : 0;
    m.mateMark = mateMark ? 1 : 0;
    move = m;  // every other field 0, as the three steps leave them
    return true;
}

template bool Position::playCommon<false>(std::string_view t, bool dueMarks);
template bool Position::playCommon<true>(std::string_view t, bool dueMarks);

}  // namespace korva
