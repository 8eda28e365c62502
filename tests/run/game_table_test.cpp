/*
 * Checks how games enter the game table: the labels of moves, the packing of board images, the
 * replay of the key line and the indexing of games against it. The indexing tests drive a RunBench
 * and set its key line first, because that line decides how many halfmoves of each game are
 * played. Games are then added, read back by number from 1, and the failure text tells whether
 * indexing stopped early.
 */
#include "run/game_table.h"

#include <gtest/gtest.h>

#include <string>

#include "gametext/move_notation.h"
#include "run/run_test_support.h"

namespace korva {
namespace {

using testing::RunBench;

// Odd halfmoves are White's and get one dot, even ones are Black's and get three. The move number
// is (halfmove + 1) / 2 rounded down, so 23 and 24 both give 12.
TEST(MoveLabel, NumbersAndMarks) {
    EXPECT_EQ(MoveLabel(1, "e4"), "(1.e4) ");
    EXPECT_EQ(MoveLabel(2, "e5"), "(1...e5) ");
    EXPECT_EQ(MoveLabel(23, "Nf3"), "(12.Nf3) ");
    EXPECT_EQ(MoveLabel(24, "Nf6"), "(12...Nf6) ");
}

TEST(PackedImage, RoundTripsEveryKindOfSquare) {
    BoardImage image{};
    // Every piece of both sides once, the rest empty.
    for (uint8_t kind = kPawn; kind <= kKing; ++kind) {
        // An image holds three bytes for each square, the kind first and the side second. White's
        // pieces go on squares kind - 1, Black's ten squares further on.
        image[(kind - 1) * 3] = kind;
        image[(kind - 1) * 3 + 1] = kWhite;
        image[(kind + 9) * 3] = kind;
        image[(kind + 9) * 3 + 1] = kBlack;
    }
    image[63 * 3] = kKing;
    image[63 * 3 + 1] = kBlack;
    uint8_t packed[kPackedImageSize];
    ASSERT_TRUE(PackBoardImage(image, packed));
    BoardImage back{};
    // Filled with junk so that unpacking has to write every byte, the zeros of empty squares
    // included; a byte left alone would stay 99 and fail the comparison.
    back.fill(99);
    UnpackBoardImage(packed, back);
    EXPECT_EQ(back, image);

    // A square that is no piece and not empty cannot be packed.
    BoardImage marked{};
    marked[20 * 3 + 1] = kWhite;  // an empty square with a side: an uncleared mark
    EXPECT_FALSE(PackBoardImage(marked, packed));
    BoardImage flagged{};
    flagged[5 * 3 + 2] = 1;
    EXPECT_FALSE(PackBoardImage(flagged, packed));
}

TEST(ReplayKeyLine, PlaysEveryTokenAndGivesTheFinalPosition) {
    Position position;
    Result<KeyLineReplay, std::string> replay = ReplayKeyLine("e4 e5 Nf3 Nc6 Bb5 a6 ", position);
    ASSERT_TRUE(replay.ok());
    EXPECT_EQ(replay.value().halfmoves, 6);
    // The replay leaves the position passed in at the end of the line, so it can supply the
    // expected key and image.
    EXPECT_EQ(replay.value().finalPosition.key, position.positionKey());
    BoardImage image;
    position.copyImage(image, true);
    EXPECT_EQ(replay.value().finalPosition.image, image);

    Position other;
    Result<KeyLineReplay, std::string> bad = ReplayKeyLine("e4 e5 Nf3 Zz9 ", other);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "(2...Zz9) bad move : unknown notation");
}

TEST(IndexGames, KeysAfterEveryHalfmoveUpToTheKeyLine) {
    RunBench run;
    run.keyLine("e4 e5 Nf3 Nc6 ");
    run.games({"e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Zz9 ", "d4 ", "e4 Nf6 e5 d5 exd6 ep Nc6 "});
    ASSERT_EQ(run.failure.text, "") << "moves beyond the key line are never played";
    ASSERT_EQ(run.table.count(), 3);

    const GameEntry& longer = run.table.game(1);
    EXPECT_EQ(longer.halfmoves, 4);
    // Before matching begins, the first snapshot holds the key line's final position. This game
    // opens with the same four halfmoves, so its fourth key must equal that one.
    EXPECT_EQ(longer.keyAt(4), run.table.snapshots[0].key);
    // The text is kept up to halfmove keyHalfmoves + 1.
    EXPECT_EQ(longer.moveText, "e4 e5 Nf3 Nc6 Bb5 ");
    EXPECT_EQ(longer.totalCount, 1);
    EXPECT_EQ(longer.exactCount, 1);
    EXPECT_EQ(longer.matchDepth, 0);

    const GameEntry& shorter = run.table.game(2);
    EXPECT_EQ(shorter.halfmoves, 1);
    EXPECT_EQ(shorter.moveText, "d4 ");

    // Replay each game by hand and compare the keys kept.
    for (int j : {1, 2}) {
        const GameEntry& game = run.table.game(j);
        run.position.reset();
        std::string_view text = game.moveText;
        // Bounded by halfmoves and not by the text, since the first game's text holds one token
        // more than was played.
        for (int h = 1; h <= game.halfmoves; ++h) {
            std::size_t blank = text.find(' ');
            ASSERT_EQ(ApplyMoveToken(run.position, text.substr(0, blank)), kNoMoveError);
            text.remove_prefix(blank + 1);
            EXPECT_EQ(game.keyAt(h), run.position.positionKey()) << j << " " << h;
        }
    }
}

TEST(IndexGames, EnPassantRemarkIsNoHalfmove) {
    RunBench run;
    run.keyLine("e4 Nf6 e5 d5 exd6 Nc6 Nf3 ");
    run.games({"e4 Nf6 e5 d5 exd6 ep Nc6 Nf3 e6 ", "e4 Nf6 e5 d5 exd6 e.p. Zz5 "});
    EXPECT_EQ(run.table.game(1).halfmoves, 7);
    EXPECT_EQ(run.table.game(1).keyAt(7), run.table.snapshots[0].key);
    // e6 is halfmove 8, one past the seven of the key line, and is still kept; ep does not count
    // towards that limit.
    EXPECT_EQ(run.table.game(1).moveText, "e4 Nf6 e5 d5 exd6 ep Nc6 Nf3 e6 ");
    // The token after the remark gets the remark's halfmove number.
    EXPECT_EQ(run.failure.text, "(3...Zz5) bad move : unknown notation");
    EXPECT_EQ(run.failure.detail, "Error occurred in ");
}

// The repairs play "epe5" as e5 and "epf3" as f3: such tokens are halfmoves, and the entry
// keeps their numbers so that the cut and the departing move count them; a remark that
// fails to play ("ep") is no halfmove and is not kept there.
TEST(IndexGames, TokensThatLookLikeRemarksButArePlayed) {
    RunBench run;
    run.keyLine("e4 e5 Nf3 Nc6 Bb5 ");
    run.games({"e4 epe5 Nf3 Nc6 ", "e4 e5 ep epf3 Nc6 Bc4 "});
    ASSERT_EQ(run.failure.text, "");
    EXPECT_EQ(run.table.game(1).halfmoves, 4);
    EXPECT_EQ(run.table.game(1).remarkLikeMoves, (std::vector<uint32_t>{2}));
    EXPECT_EQ(run.table.game(2).halfmoves, 5);
    // The numbers count tokens, not halfmoves: ep is token 3 and epf3 token 4, yet epf3 is
    // halfmove 3, as the lookup below shows.
    EXPECT_EQ(run.table.game(2).remarkLikeMoves, (std::vector<uint32_t>{4}));
    EXPECT_EQ(run.table.game(2).moveText, "e4 e5 ep epf3 Nc6 Bc4 ");
    EXPECT_EQ(HalfmoveToken(run.table.game(2).moveText, 3, run.table.game(2).remarkLikeMoves),
              "epf3");
}

TEST(IndexGames, BadMoveLabels) {
    struct Case {
        std::string moves;
        std::string errorText;
    } cases[] = {
        {"e4 Zz5 ", "(1...Zz5) bad move : unknown notation"},
        {"Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 "
         "Nf6 Zz5 ",
         "(12.Zz5) bad move : unknown notation"},
        // A token is played, and shown, as its first 8 characters.
        {"e4 Zz5abcdefgh ", "(1...Zz5abcde) bad move : unknown notation"},
    };
    for (const Case& c : cases) {
        RunBench run;
        // Knights going out and back give 24 halfmoves. The line must be this long because games
        // are played only as far as it reaches, and the second case fails at halfmove 23.
        run.keyLine(
            "Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 "
            "Ng8 Nf3 Nf6 Ng1 Ng8 ");
        run.table.currentFile = "Games.txt";
        run.games({"e4 ", c.moves, "d4 "});
        EXPECT_EQ(run.failure.text, c.errorText) << c.moves;
        EXPECT_EQ(run.failure.detail, "Error occurred in Games.txt");
        // The bad game already has its place in the table, so the count is two; the d4 game after
        // it is not reached.
        EXPECT_EQ(run.table.count(), 2) << "indexing stops at the bad game";
    }
}

std::string Collection(int games, const std::string& moves) {
    std::string text;
    for (int n = 0; n < games; ++n) text += "1." + moves + " *\n";
    return text;
}

TEST(IndexGames, TableHoldsAtMost8000Games) {
    RunBench run;
    run.keyLine("e4 e5 ");
    for (int n = 0; n < 3; ++n) run.console.addLine("");  // the reader's 4000-game notices
    run.index(Collection(4000, "e4 e5"));
    run.index(Collection(3999, "d4 d5"));
    EXPECT_EQ(run.table.count(), 7999);
    run.console.clearOutput();

    // One game takes the last place and the other two are dropped, with a single notice for the
    // batch.
    run.index(Collection(3, "c4 c5"));
    EXPECT_EQ(run.table.count(), 8000);
    EXPECT_EQ(run.console.output(), "\a\n Games exceed 8000. Balance ignored.\n");
    EXPECT_EQ(run.table.game(8000).moveText, "c4 c5 ");

    run.console.clearOutput();
    run.index(Collection(1, "Nf3 Nf6"));
    EXPECT_EQ(run.table.count(), 8000);
    EXPECT_EQ(run.console.output(), "\a\n Games exceed 8000. Balance ignored.\n");
    EXPECT_EQ(run.failure.text, "");
}

}  // namespace
}  // namespace korva
