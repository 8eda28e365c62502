/*
 * Checks how a parsed token is matched to the piece that is to move: which source square is found,
 * and which error code comes back when no piece fits, several do, a qualifier is wrong, or the
 * target or castling rules refuse. Each case prepares a board, parses the token with parseToken
 * and hands the ParsedMove to resolveMove, which fills in the source and the candidates in that
 * same object without making the move. The results are therefore read from the ParsedMove, and the
 * main table also requires an unchanged board.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "chess/move_error.h"
#include "chess_test_util.h"

namespace korva {
namespace {

using testing::Number;
using testing::SetBoard;
using testing::Sq;
using testing::TestPosition;

struct ResolveCase {
    const char* placement;  // "" for the initial position
    Side toMove;
    // The square just passed over by a pawn of the side not to move, or "" for none. It has no
    // effect on rows with an empty placement, which do not go through SetBoard.
    const char* mark;
    const char* token;
    int code;  // 0: resolves, from (sourceFile, sourceRank)
    // Files and ranks count from 1, with 0 for none named. On a refused row two zeros mean that
    // the source is not compared; any other pair states what the move must hold despite the
    // refusal.
    int sourceFile;
    int sourceRank;
};

// The two knights differ in both file and rank, so either kind of qualifier can choose between
// them for d2.
constexpr const char* kKnightsB1F3 = "4k3/8/8/8/8/5N2/8/1N2K3";
// The knight on b3 shares its file with b1 and its rank with f3. Even "f" and "1", which each fit
// just one knight, are then refused as insufficient.
constexpr const char* kKnightsB1B3F3 = "4k3/8/8/8/8/1N3N2/8/1N2K3";
// Both rooks stand on the a-file, so for a3 a file letter cannot separate them but a rank digit
// can.
constexpr const char* kRooksA1A5 = "4k3/8/8/R7/8/8/8/R3K3";
constexpr const char* kCastling = "r3k2r/8/8/8/8/8/8/R3K2R";

// The castling rows separate the squares the king uses from the others. For O-O-O the king passes
// d1 and lands on c1, so a black rook on c8 refuses it, while one on b8, which attacks only b1,
// does not. A knight standing on b1 does refuse it, since that square has to be empty.
TEST(ResolveMove, Table) {
    // Some rows break two rules at once, and their code fixes which test comes first. The pawn
    // move g8 without a promotion piece gives kPromotePieceRequired on an empty square but
    // kSquareOccupied when a knight stands there. Kc3 from e1 gives kCannotReach, yet K1c3 is
    // refused for its needless qualifier before the distance counts.
    const ResolveCase cases[] = {
        // From the initial position.
        {"", kWhite, "", "e4", 0, 5, 2},
        {"", kWhite, "", "e3", 0, 5, 2},
        {"", kWhite, "", "e5", kNotOnStartRank, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/4p3/PPPPPPPP/RNBQKBNR", kWhite, "", "e4", kPathObstructed, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/4p3/PPPPPPPP/RNBQKBNR", kWhite, "", "e3", kSquareOccupied, 0, 0},
        {"", kWhite, "", "Nf3", 0, 7, 1},
        {"", kWhite, "", "Nxf3", kNoVictim, 0, 0},
        {"", kWhite, "", "Nd2", kSelfCapture, 0, 0},
        {"", kWhite, "", "Bb5", kPathObstructed, 0, 0},
        {"", kWhite, "", "Qh5", kPathObstructed, 0, 0},
        {"", kWhite, "", "Ke2", kSelfCapture, 0, 0},
        {"", kWhite, "", "O-O", kCastlingSquaresNotClear, 0, 0},
        {"", kWhite, "", "O-O-O", kCastlingSquaresNotClear, 0, 0},
        {"", kBlack, "", "Nf6", 0, 7, 8},
        {"", kBlack, "", "e5", 0, 5, 7},
        {"", kBlack, "", "e4", kNotOnStartRank, 0, 0},
        // Choosing among candidates.
        {kKnightsB1F3, kWhite, "", "Nd2", kArbitrarySource, 0, 0},
        {kKnightsB1F3, kWhite, "", "Nbd2", 0, 2, 1},
        {kKnightsB1F3, kWhite, "", "N1d2", 0, 2, 1},
        {kKnightsB1F3, kWhite, "", "Nfd2", 0, 6, 3},
        {kKnightsB1F3, kWhite, "", "N3d2", 0, 6, 3},
        {kKnightsB1F3, kWhite, "", "Ncd2", kInvalidIndices, 0, 0},
        {kKnightsB1F3, kWhite, "", "N2d2", kInvalidIndices, 0, 0},
        {kKnightsB1F3, kWhite, "", "Ng5", 0, 6, 3},
        {kKnightsB1F3, kWhite, "", "Nfg5", kUnnecessaryQualification, 6, 3},
        {kKnightsB1F3, kWhite, "", "Nc4", kCannotReach, 0, 0},
        {kRooksA1A5, kWhite, "", "Ra3", kArbitrarySource, 0, 0},
        {kRooksA1A5, kWhite, "", "Raa3", kInsufficientQualification, 0, 0},
        {kRooksA1A5, kWhite, "", "R1a3", 0, 1, 1},
        {kRooksA1A5, kWhite, "", "R5a3", 0, 1, 5},
        {kRooksA1A5, kWhite, "", "Ra7", 0, 1, 5},
        {kRooksA1A5, kWhite, "", "Rb1", 0, 1, 1},
        {"4k3/8/8/8/8/8/8/1N2K3", kWhite, "", "Nbd2", kUnnecessaryQualification, 2, 1},
        {kKnightsB1B3F3, kWhite, "", "Nd2", kArbitrarySource, 0, 0},
        {kKnightsB1B3F3, kWhite, "", "Nbd2", kInsufficientQualification, 0, 0},
        {kKnightsB1B3F3, kWhite, "", "Nfd2", kInsufficientQualification, 0, 0},
        {kKnightsB1B3F3, kWhite, "", "N1d2", kInsufficientQualification, 0, 0},
        {kKnightsB1B3F3, kWhite, "", "N3d2", kInsufficientQualification, 0, 0},
        // The f3 knight is pinned by the h5 bishop (e2 is the king): still a candidate.
        {"4k3/8/8/7b/8/5N2/4K3/1N6", kWhite, "", "Nd2", kArbitrarySource, 0, 0},
        // Lines: a piece of the kind seen behind a blocker gives 3, none at all 13.
        {"4k3/8/8/8/8/2P5/8/B3K3", kWhite, "", "Bd4", kPathObstructed, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3", kWhite, "", "Bd4", kCannotReach, 0, 0},
        {"4k3/8/8/8/8/2B5/8/B3K3", kWhite, "", "Bd4", 0, 3, 3},
        {"4k3/8/8/8/8/8/8/Q2QK3", kWhite, "", "Qd4", kArbitrarySource, 0, 0},
        {"4k3/8/8/8/8/8/8/Q2QK3", kWhite, "", "Qb2", 0, 1, 1},
        {"4k3/8/8/8/8/8/8/Q2QK3", kWhite, "", "Qad4", 0, 1, 1},
        {"4k3/8/8/8/8/8/8/Q2QK3", kWhite, "", "Q1d4", kInsufficientQualification, 0, 0},
        // En passant and pawn captures.
        {"4k3/8/8/8/3pP3/8/8/4K3", kBlack, "e3", "dxe3", 0, 4, 4},
        {"4k3/8/8/8/3pP3/8/8/4K3", kBlack, "", "dxe3", kNoVictim, 0, 0},
        {"4k3/8/8/8/3p4/8/8/4K3", kBlack, "", "dxe3", kNoVictim, 0, 0},
        {"4k3/8/8/8/8/2n5/P7/4K3", kWhite, "", "axc3", kCannotReach, 1, 2},
        {"4k3/8/8/8/8/2n5/8/4K3", kWhite, "", "axc3", kCannotReach, 1, 2},         // 5, then 13
        {"4k3/8/8/3n4/8/8/8/4K3", kWhite, "", "exd5Q", kMoveCannotPromote, 5, 4},  // 5, then 17
        {"4k3/8/8/8/8/8/8/3nK3", kWhite, "", "exd1Q", kInvalidIndices, 5, 0},
        {"4k3/8/8/8/8/8/3P4/4K3", kWhite, "", "dxd3", kNoVictim, 0, 0},
        {"4k3/8/8/8/8/8/3PP3/4K3", kWhite, "", "dxe2", kSelfCapture, 0, 0},
        // Promotion.
        {"4k3/6P1/8/8/8/8/8/4K3", kWhite, "", "g8", kPromotePieceRequired, 7, 7},
        {"4k3/6P1/8/8/8/8/8/4K3", kWhite, "", "g8Q", 0, 7, 7},
        {"4k1n1/6P1/8/8/8/8/8/4K3", kWhite, "", "g8", kSquareOccupied, 0, 0},  // 16, then 2
        {"4k3/8/8/6P1/8/8/8/4K3", kWhite, "", "g6Q", kMoveCannotPromote, 7, 5},
        {"4k3/8/8/8/8/8/6p1/4K3", kBlack, "", "g1N", 0, 7, 2},
        {"", kWhite, "", "Nf3Q", kPieceCannotPromote, 0, 0},
        {"", kWhite, "", "O-OQ", kPieceCannotPromote, 0, 0},
        // Target tests.
        {"3Rk3/8/8/8/8/8/8/3QK3", kWhite, "", "Qxd8", kSelfCapture, 0, 0},
        {"3rk3/8/8/8/8/8/8/3QK3", kWhite, "", "Qd8", kUnannouncedCapture, 0, 0},
        {"3rk3/8/8/8/8/8/8/3QK3", kWhite, "", "Qxd8", 0, 4, 1},
        // King moves.
        {"4k3/8/8/8/8/8/8/4K3", kWhite, "", "Kf2", 0, 5, 1},
        {"4k3/8/8/8/8/8/8/4K3", kWhite, "", "Kef2", kUnnecessaryQualification, 5, 1},
        {"4k3/8/8/8/8/8/8/4K3", kWhite, "", "K1c3", kUnnecessaryQualification, 0, 1},
        {"4k3/8/8/8/8/8/8/4K3", kWhite, "", "Kc3", kCannotReach, 0, 0},
        // Castling.
        {kCastling, kWhite, "", "O-O", 0, 5, 1},
        {kCastling, kWhite, "", "O-O-O", 0, 5, 1},
        {kCastling, kBlack, "", "0-0", 0, 5, 8},
        {"r3kr2/8/8/8/8/8/8/R3K2R", kWhite, "", "O-O", kCastleThroughCheck, 5, 1},
        {"r3k1r1/8/8/8/8/8/8/R3K2R", kWhite, "", "O-O", kCastleThroughCheck, 5, 1},
        {"r5kr/8/8/8/4r3/8/8/R3K2R", kWhite, "", "O-O", kKingIsChecked, 5, 1},
        {"1r2k3/8/8/8/8/8/8/R3K2R", kWhite, "", "O-O-O", 0, 5, 1},
        {"2r1k3/8/8/8/8/8/8/R3K2R", kWhite, "", "O-O-O", kCastleThroughCheck, 5, 1},
        {"r3k2r/8/8/8/8/8/8/RN2K2R", kWhite, "", "O-O-O", kCastlingSquaresNotClear, 5, 1},
        {"r3k2r/8/8/8/8/8/8/4K2R", kWhite, "", "O-O-O", 0, 5, 1},  // the rook is not looked at
    };
    for (const ResolveCase& c : cases) {
        TestPosition t;
        // A new TestPosition already holds the initial position, so an empty placement needs no
        // setup.
        if (*c.placement) SetBoard(t.pos, c.placement, c.toMove, c.mark);
        // The initial position has White to move; a halfmove count of 1 gives the move to Black
        // with the same squares and flags.
        if (!*c.placement && c.toMove == kBlack) testing::SetHalfmoveCount(t.pos, 1);
        const std::string name =
            std::string(*c.placement ? c.placement : "initial") + " " + c.token;
        ParsedMove move = t.pos.parseToken(c.token);
        // Each token has to parse, so that the codes compared below come from resolveMove alone.
        ASSERT_EQ(move.errorCode, kNoMoveError) << name;
        BoardImage before, after;
        t.pos.copyImage(before, false);
        const MoveError code = t.pos.resolveMove(move);
        t.pos.copyImage(after, false);
        // Resolving only answers a question, so the board and its mark must be the same after a
        // success as well as after a refusal.
        EXPECT_EQ(before, after) << name;
        EXPECT_TRUE(testing::Consistent(t.pos)) << name;
        EXPECT_EQ(code, c.code) << name;
        // For "K1c3" the row expects 0 and 1: the file was not named, so its index of -1 becomes 0
        // in Number, while the rank keeps the digit from the token.
        if (c.code == 0 || c.sourceFile != 0 || c.sourceRank != 0) {
            EXPECT_EQ(Number(move.sourceFile), c.sourceFile) << name;
            EXPECT_EQ(Number(move.sourceRank), c.sourceRank) << name;
        }
    }
}

TEST(ResolveMove, CandidatesInSearchOrder) {
    struct OrderCase {
        const char* placement;
        const char* token;
        // File and rank pairs counted from 1, in the order in which the search must find them.
        std::vector<std::pair<int, int>> squares;
    };
    // The search runs outward from the target. For d2 the knight offsets reach f3 at (+2,+1), then
    // b1 at (-2,-1), then b3 at (-2,+1), which gives the order listed. For a4 the walk up meets
    // the rook on a7 before the walk down meets the one on a1.
    const OrderCase cases[] = {
        // Knight squares from (+1,+2) round to (-1,+2).
        {kKnightsB1B3F3, "Nd2", {{6, 3}, {2, 1}, {2, 3}}},
        // A queen's diagonals come before its straight lines.
        {"4k3/8/8/8/8/8/8/Q2QK3", "Qd4", {{1, 1}, {4, 1}}},
        // Rook walks up, right, down, left.
        {"4k3/R7/8/8/8/8/8/R2RK3", "Ra4", {{1, 7}, {1, 1}}},
    };
    for (const OrderCase& c : cases) {
        TestPosition t;
        SetBoard(t.pos, c.placement);
        ParsedMove move = t.pos.parseToken(c.token);
        // An unqualified token with several candidates is refused, but the list stays in the move
        // and can be read afterwards.
        EXPECT_EQ(t.pos.resolveMove(move), kArbitrarySource);
        const Candidates& list = move.candidates;
        // The count is asserted first because the loop indexes the list by the expected length.
        ASSERT_EQ(list.count, c.squares.size()) << c.token;
        for (std::size_t i = 0; i < c.squares.size(); ++i) {
            EXPECT_EQ(Number(list.squares[i].file()), c.squares[i].first) << c.token << " " << i;
            EXPECT_EQ(Number(list.squares[i].rank()), c.squares[i].second) << c.token << " " << i;
        }
    }
}

TEST(ResolveMove, CastlingFlagsRefuse) {
    struct FlagCase {
        const char* token;
        // The third flag refuses only O-O-O and the fourth only O-O. The first two are each tried
        // with one of the two castlings.
        CastlingFlags flags;
        int code;
    };
    const FlagCase cases[] = {
        {"O-O", {1, 0, 0, 0}, kCastlingPiecesMoved},
        {"O-O-O", {0, 1, 0, 0}, kCastlingPiecesMoved},
        {"O-O", {0, 0, 0, 1}, kCastlingPiecesMoved},
        {"O-O-O", {0, 0, 0, 1}, 0},
        {"O-O-O", {0, 0, 1, 0}, kCastlingPiecesMoved},
        {"O-O", {0, 0, 1, 0}, 0},
    };
    for (const FlagCase& c : cases) {
        TestPosition t;
        // The flags have to be set after the board, because SetBoard clears them for both sides.
        SetBoard(t.pos, kCastling);
        // Black's do not matter.
        testing::SetCastlingFlags(t.pos, {c.flags, CastlingFlags{true, true, true, true}});
        ParsedMove move = t.pos.parseToken(c.token);
        EXPECT_EQ(t.pos.resolveMove(move), c.code) << c.token;
    }
}

TEST(ResolveMove, CastlingTargets) {
    TestPosition t;
    SetBoard(t.pos, kCastling, kBlack);
    ParsedMove move = t.pos.parseToken("O-O-O");
    ASSERT_EQ(t.pos.resolveMove(move), kNoMoveError);
    // Source and target are the king's squares, here for Black: e8 to c8. The rook's move is not
    // part of them.
    EXPECT_EQ(move.source(), Sq("e8"));
    EXPECT_EQ(move.target(), Sq("c8"));
}

}  // namespace
}  // namespace korva
