/*
 * Checks a Position through its byte image, its key and its halfmove count, along with the
 * candidate squares of a resolved move and the texts for move errors. Boards are reached by
 * playing tokens or are set directly from a placement string. The image holds three bytes for a
 * square (kind, colour, mark), and the key is a weighted sum over those bytes that leaves marked
 * squares out. The expected keys therefore depend on both the weights and the layout, so a change
 * to either shows up in several tests.
 */
#include "chess/position.h"

#include <gtest/gtest.h>

#include "chess/move_error.h"
#include "chess_test_util.h"

namespace korva {
namespace {

using testing::Play;
using testing::SetBoard;
using testing::Sq;
using testing::TestPosition;

// Weights are indexed from 1: w[i] is the i-th prime, except that w[1] is 1 instead of 2. Index
// 192 is the last image byte, 64 squares times 3, and 1163 is the 192nd prime.
TEST(KeyWeights, OneThenThePrimesFromThree) {
    const auto& w = KeyWeights();
    EXPECT_EQ(w[1], 1);
    EXPECT_EQ(w[2], 3);
    EXPECT_EQ(w[3], 5);
    EXPECT_EQ(w[4], 7);
    EXPECT_EQ(w[5], 11);
    EXPECT_EQ(w[192], 1163);
}

TEST(Position, InitialImageLayout) {
    TestPosition t;
    BoardImage image;
    t.pos.copyImage(image, false);
    // Square (file, rank) starts at (rank - 1) * 24 + (file - 1) * 3.
    auto square = [&](int file, int rank) {
        // For d8, (8 - 1) * 24 + (4 - 1) * 3 = 177, so bytes 177 to 179 hold that queen's kind,
        // colour and mark.
        std::size_t at = static_cast<std::size_t>((rank - 1) * 24 + (file - 1) * 3);
        return std::array<int, 3>{image[at], image[at + 1], image[at + 2]};
    };
    EXPECT_EQ(square(1, 1), (std::array<int, 3>{kRook, kWhite, 0}));
    EXPECT_EQ(square(4, 1), (std::array<int, 3>{kQueen, kWhite, 0}));
    EXPECT_EQ(square(5, 1), (std::array<int, 3>{kKing, kWhite, 0}));
    EXPECT_EQ(square(7, 1), (std::array<int, 3>{kKnight, kWhite, 0}));
    EXPECT_EQ(square(3, 2), (std::array<int, 3>{kPawn, kWhite, 0}));
    EXPECT_EQ(square(5, 5), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(square(8, 7), (std::array<int, 3>{kPawn, kBlack, 0}));
    EXPECT_EQ(square(4, 8), (std::array<int, 3>{kQueen, kBlack, 0}));
    EXPECT_EQ(square(6, 8), (std::array<int, 3>{kBishop, kBlack, 0}));
    EXPECT_EQ(t.pos.halfmoveCount(), 0);
}

TEST(Position, Keys) {
    TestPosition t;
    EXPECT_EQ(t.pos.positionKey(), 55368);

    SetBoard(t.pos, "8/8/8/8/8/8/8/R7");
    EXPECT_EQ(t.pos.positionKey(), 772);  // 4 * 1 + (1 * 3 << 8)
    // Square b1 starts at offset 3, so its kind takes w[4] = 7 and its colour w[5] = 11. The shift
    // by 8 goes with the odd offsets: here it falls on the kind, while on a1 it falls on the
    // colour.
    SetBoard(t.pos, "8/8/8/8/8/8/8/1n6");
    EXPECT_EQ(t.pos.positionKey(), 3606);  // (2 * 7 << 8) + 2 * 11
    SetBoard(t.pos, "8/8/8/8/8/8/8/8");
    EXPECT_EQ(t.pos.positionKey(), 0);
}

TEST(Position, MarkedSquareInImageButNotInKey) {
    TestPosition t;
    ASSERT_EQ(Play(t.pos, "e4"), 0);
    // The key wraps at 65536. Moving the pawn from e2 (weights 157 and 163) to e4 (439 and 443)
    // adds 282 + (280 << 8) = 71962, which wraps to 6426, and 55368 + 6426 = 61794. The mark on e3
    // adds nothing.
    EXPECT_EQ(t.pos.positionKey(), 61794);

    BoardImage kept;
    BoardImage cleared;
    t.pos.copyImage(kept, false);
    t.pos.copyImage(cleared, true);
    const std::size_t e3 = 2 * 24 + 4 * 3;
    // A passed square has no piece kind but carries the colour of the pawn that passed it, so
    // clearing must wipe the colour byte as well as the mark.
    EXPECT_EQ(kept[e3], 0);
    EXPECT_EQ(kept[e3 + 1], kWhite);
    EXPECT_EQ(kept[e3 + 2], 1);
    EXPECT_EQ(cleared[e3], 0);
    EXPECT_EQ(cleared[e3 + 1], 0);
    EXPECT_EQ(cleared[e3 + 2], 0);
    for (std::size_t i = 0; i < kImageSize; ++i) {
        if (i < e3 || i > e3 + 2) {
            EXPECT_EQ(kept[i], cleared[i]) << "byte " << i;
        }
    }
    // The position itself keeps its mark.
    EXPECT_EQ(t.pos.at(Sq("e3")).passedMark, 1);

    // The same board without the mark has the same key.
    t.pos.setSquare(Sq("e3"), SquareContent{});
    EXPECT_EQ(t.pos.positionKey(), 61794);
}

TEST(Position, ResetAfterAPartGame) {
    TestPosition t;
    ASSERT_EQ(testing::PlayLine(t.pos, "e4 e5 Nf3 Nc6 Bc4 Bc5 O-O d5"), "");
    EXPECT_EQ(t.pos.castlingFlags(kWhite).castled, 1);
    EXPECT_EQ(t.pos.at(Sq("d6")).passedMark, 1);
    t.pos.reset();

    TestPosition fresh;
    BoardImage a, b;
    t.pos.copyImage(a, false);
    fresh.pos.copyImage(b, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(t.pos.positionKey(), 55368);
    EXPECT_EQ(t.pos.halfmoveCount(), 0);
    EXPECT_EQ(t.pos.castlingFlags(kWhite).castled, 0);
    EXPECT_TRUE(t.pos.lastMove() == ParsedMove{});
    // Replaying up to castling shows that the king and rook count as unmoved again, which the
    // image alone cannot show.
    EXPECT_EQ(testing::PlayLine(t.pos, "e4 e5 Nf3 Nc6 Bc4 Bc5 O-O"), "");
}

TEST(Position, Candidates) {
    TestPosition t;
    // The knights on f3 and b1 can both reach d2, only f3 reaches g5, and neither reaches c4.
    SetBoard(t.pos, "4k3/8/8/8/8/5N2/8/1N2K3");
    // Only a resolution that fails for want of a qualifier gives any.
    for (const char* token : {"Nbd2", "Ng5", "Nc4"}) {
        ParsedMove move = t.pos.parseToken(token);
        t.pos.resolveMove(move);
        EXPECT_EQ(move.candidates.count, 0) << token;
    }
    // Parsing leaves the candidate list empty; resolveMove fills it in the move passed to it. The
    // squares come in a fixed order, f3 ahead of b1.
    ParsedMove move = t.pos.parseToken("Nd2");
    EXPECT_EQ(move.candidates.count, 0);
    EXPECT_EQ(t.pos.resolveMove(move), kArbitrarySource);
    ASSERT_EQ(move.candidates.count, 2);
    EXPECT_EQ(move.candidates.squares[0], Sq("f3"));
    EXPECT_EQ(move.candidates.squares[1], Sq("b1"));
}

TEST(MoveErrorText, Messages) {
    EXPECT_EQ(moveErrorText(0), "unknown error");
    EXPECT_EQ(moveErrorText(31), "unknown error");
    EXPECT_EQ(moveErrorText(-1), "unknown error");
    EXPECT_EQ(moveErrorText(255), "unknown error");
    EXPECT_EQ(moveErrorText(1), "unknown notation");
    EXPECT_EQ(moveErrorText(7), "no victim for intended capture");
    EXPECT_EQ(moveErrorText(13), "cannot reach position");
    EXPECT_EQ(moveErrorText(15), "arbitrary source");
    EXPECT_EQ(moveErrorText(24), "castling pieces have moved");
    EXPECT_EQ(moveErrorText(27), "insufficient qualification");
    EXPECT_EQ(moveErrorText(30), "bad move number");
    // Codes 1 to 30 each need a text of their own. Comparing only with smaller codes covers every
    // pair once.
    for (int code = 1; code <= 30; ++code) {
        std::string_view text = moveErrorText(code);
        EXPECT_FALSE(text.empty());
        EXPECT_LE(text.size(), 63u);
        EXPECT_NE(text, "unknown error");
        for (int other = 1; other < code; ++other) EXPECT_NE(text, moveErrorText(other));
    }
}

}  // namespace
}  // namespace korva
