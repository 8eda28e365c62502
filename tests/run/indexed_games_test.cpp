#include "run/indexed_games.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "gametext/move_notation.h"
#include "run/halfmove_text.h"
#include "run/packed_image.h"
#include "run/run_test_support.h"

namespace korva {
namespace {

using testing::RunBench;

std::vector<uint32_t> ToVector(std::span<const uint32_t> values) {
    return {values.begin(), values.end()};
}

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
    Result<KeyLine, std::string> replay = ReplayKeyLine("e4 e5 Nf3 Nc6 Bb5 a6 ", position);
    ASSERT_TRUE(replay.ok());
    EXPECT_EQ(replay.value().halfmoves, 6);
    EXPECT_EQ(replay.value().moveText, "e4 e5 Nf3 Nc6 Bb5 a6 ");
    EXPECT_EQ(replay.value().finalPosition.key, position.positionKey());
    BoardImage image;
    position.copyImage(image, true);
    EXPECT_EQ(replay.value().finalPosition.image, image);

    Position other;
    Result<KeyLine, std::string> bad = ReplayKeyLine("e4 e5 Nf3 Zz9 ", other);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "(2...Zz9) bad move : unknown notation");
}

TEST(IndexGames, KeysAfterEveryHalfmoveUpToTheKeyLine) {
    RunBench run;
    run.keyLine("e4 e5 Nf3 Nc6 ");
    run.add({"e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Zz9 ", "d4 ", "e4 Nf6 e5 d5 exd6 ep Nc6 "});
    ASSERT_EQ(run.failure.text, "") << "moves beyond the key line are never played";
    ASSERT_EQ(run.games.count(), 3);

    const GameView longer = run.games.game(1);
    EXPECT_EQ(longer.halfmoves, 4);
    EXPECT_EQ(longer.keyAt(4), run.key.finalPosition.key);
    // The text is kept up to halfmove keyHalfmoves + 1.
    EXPECT_EQ(longer.moveText, "e4 e5 Nf3 Nc6 Bb5 ");

    const GameView shorter = run.games.game(2);
    EXPECT_EQ(shorter.halfmoves, 1);
    EXPECT_EQ(shorter.moveText, "d4 ");

    // Replay each game by hand and compare the keys kept.
    for (int j : {1, 2}) {
        const GameView game = run.games.game(j);
        run.position.reset();
        std::string_view text = game.moveText;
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
    run.add({"e4 Nf6 e5 d5 exd6 ep Nc6 Nf3 e6 ", "e4 Nf6 e5 d5 exd6 e.p. Zz5 "});
    ASSERT_EQ(run.games.count(), 0) << "the bad game ends the file's indexing";
    run.add({"e4 Nf6 e5 d5 exd6 ep Nc6 Nf3 e6 "});
    EXPECT_EQ(run.games.game(1).halfmoves, 7);
    EXPECT_EQ(run.games.game(1).keyAt(7), run.key.finalPosition.key);
    EXPECT_EQ(run.games.game(1).moveText, "e4 Nf6 e5 d5 exd6 ep Nc6 Nf3 e6 ");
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
    run.add({"e4 epe5 Nf3 Nc6 ", "e4 e5 ep epf3 Nc6 Bc4 "});
    ASSERT_EQ(run.failure.text, "");
    EXPECT_EQ(run.games.game(1).halfmoves, 4);
    EXPECT_EQ(ToVector(run.games.game(1).remarkLikeMoves), (std::vector<uint32_t>{2}));
    EXPECT_EQ(run.games.game(2).halfmoves, 5);
    EXPECT_EQ(ToVector(run.games.game(2).remarkLikeMoves), (std::vector<uint32_t>{4}));
    EXPECT_EQ(run.games.game(2).moveText, "e4 e5 ep epf3 Nc6 Bc4 ");
    EXPECT_EQ(HalfmoveToken(run.games.game(2).moveText, 3, run.games.game(2).remarkLikeMoves),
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
        run.keyLine(
            "Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 "
            "Ng8 Nf3 Nf6 Ng1 Ng8 ");
        run.add({"e4 ", c.moves, "d4 "}, "Games.txt");
        EXPECT_EQ(run.failure.text, c.errorText) << c.moves;
        EXPECT_EQ(run.failure.detail, "Error occurred in Games.txt");
        EXPECT_EQ(run.games.count(), 0) << "the file's games are not taken in";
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
    EXPECT_EQ(run.games.count(), 7999);
    run.console.clearOutput();

    run.index(Collection(3, "c4 c5"));
    EXPECT_EQ(run.games.count(), 8000);
    EXPECT_EQ(run.console.output(), "\a\n Games exceed 8000. Balance ignored.\n");
    EXPECT_EQ(run.games.game(8000).moveText, "c4 c5 ");

    run.console.clearOutput();
    run.index(Collection(1, "Nf3 Nf6"));
    EXPECT_EQ(run.games.count(), 8000);
    EXPECT_EQ(run.console.output(), "\a\n Games exceed 8000. Balance ignored.\n");
    EXPECT_EQ(run.failure.text, "");
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Headers, blank lines, a set-up game and two games with a bad move within the key line's
// four halfmoves: the games are numbered as the file delimits them (the set-up game counts)
// and placed at their first line.
const char* const kMixedCollection =
    "[Event \"a\"]\n"                          // 1  game 1
    "[White \"x\"]\n"                          // 2
    "\n"                                       // 3
    "1. e4 e5 *\n"                             // 4
    "\n"                                       // 5
    "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n"  // 6  game 2, from a set-up position
    "1. Kb1 *\n"                               // 7
    "\n"                                       // 8
    "[Event \"b\"]\n"                          // 9  game 3
    "\n"                                       // 10
    "1. e4 Zz5 *\n"                            // 11
    "1. d4 Nf6 Zz9 *\n"                        // 12 game 4
    "1. d4 d5 *\n";                            // 13 game 5

TEST(IndexGames, LeftOutGamesAreNamedByFileNumberAndLine) {
    RunBench run;
    run.policy = BadGamePolicy::LeaveOut;
    run.keyLine("e4 e5 Nf3 Nc6 ");
    run.index(kMixedCollection, "Mixed.pgn");
    ASSERT_EQ(run.failure.text, "");
    // Each game left out is named as it is met; the count follows the file's games.
    EXPECT_TRUE(run.console.output().ends_with(
        "File Mixed.pgn, game 3 (line 9): (1...Zz5) bad move : unknown notation\n"
        "File Mixed.pgn, game 4 (line 12): (2.Zz9) bad move : unknown notation\n"
        " Games left out for a bad move: 2\n"))
        << run.console.output();
    ASSERT_EQ(run.games.count(), 2);
    EXPECT_EQ(run.games.game(1).moveText, "e4 e5 ");
    EXPECT_EQ(run.games.game(2).moveText, "d4 d5 ");
    ASSERT_EQ(run.games.leftOut.size(), 2u);
    const LeftOutGame& first = run.games.leftOut[0];
    EXPECT_EQ(first.file, "Mixed.pgn");
    EXPECT_EQ(first.gameNumber, 3);
    EXPECT_EQ(first.line, 9);
    EXPECT_EQ(first.text, "(1...Zz5) bad move : unknown notation");
    const LeftOutGame& second = run.games.leftOut[1];
    EXPECT_EQ(second.gameNumber, 4);
    EXPECT_EQ(second.line, 12);
    EXPECT_EQ(second.text, "(2.Zz9) bad move : unknown notation");
    ASSERT_EQ(run.games.files.size(), 1u);
    EXPECT_EQ(run.games.files[0].name, "Mixed.pgn");
    EXPECT_EQ(run.games.files[0].gamesRead, 4);
    EXPECT_EQ(run.games.files[0].indexed, 2);
    EXPECT_EQ(run.games.files[0].leftOutForBadMove, 2);

    // A second file: its own numbers and its own count.
    run.index("1. e4 e5 *\n\n1. e4 Zz1 *\n", "Second.pgn");
    ASSERT_EQ(run.games.leftOut.size(), 3u);
    EXPECT_EQ(run.games.leftOut[2].file, "Second.pgn");
    EXPECT_EQ(run.games.leftOut[2].gameNumber, 2);
    EXPECT_EQ(run.games.leftOut[2].line, 3);
    ASSERT_EQ(run.games.files.size(), 2u);
    EXPECT_EQ(run.games.files[1].leftOutForBadMove, 1);
    EXPECT_EQ(run.games.count(), 3);
}

// A game left out takes no room: with room for two games both good games are taken in and no
// notice is shown; with room for one the second good game is the one past the limit.
TEST(IndexGames, LeftOutGamesCountTowardNoLimit) {
    for (int32_t room : {2, 1}) {
        RunBench run;
        run.policy = BadGamePolicy::LeaveOut;
        run.limits.games = room;
        run.keyLine("e4 e5 Nf3 Nc6 ");
        run.index(kMixedCollection, "Mixed.pgn");
        EXPECT_EQ(run.games.count(), room);
        const bool notice = run.console.output().find("Games exceed") != std::string::npos;
        EXPECT_EQ(notice, room == 1) << run.console.output();
        // With room for one, the file's indexing ends at the second good game, after the two
        // bad ones; the count of those left out ends it.
        EXPECT_TRUE(run.console.output().ends_with(
            room == 1 ? "\a\n Games exceed 1. Balance ignored.\n Games left out for a bad move: 2\n"
                      : "(2.Zz9) bad move : unknown notation\n Games left out for a bad move: 2\n"))
            << run.console.output();
    }
}

// Ending the run names the first bad move and the file, as the interactive program does.
TEST(IndexGames, EndingTheRunOnABadMove) {
    RunBench run;
    run.keyLine("e4 e5 Nf3 Nc6 ");
    run.index(kMixedCollection, "Mixed.pgn");
    EXPECT_EQ(run.failure.text, "(1...Zz5) bad move : unknown notation");
    EXPECT_EQ(run.failure.detail, "Error occurred in Mixed.pgn");
    EXPECT_TRUE(run.games.leftOut.empty());
}

// The table keeps each game's text, keys and remark-like moves apart however tables are
// joined; only games that have remark-like moves have any.
TEST(GameTable, GamesKeepTheirPartsAcrossAppends) {
    GameTable first;
    const uint16_t keysA[] = {1, 2, 3};
    const uint32_t remarksA[] = {2};
    first.add("e4 ep e5 d4 ", keysA, remarksA);
    first.add("", {});
    GameTable second;
    const uint16_t keysB[] = {7};
    const uint32_t remarksB[] = {1, 3};
    second.add("d4 ", keysB);
    second.add("epe3 e5 epf3 ", keysB, remarksB);
    first.append(std::move(second));
    ASSERT_EQ(first.count(), 4);
    EXPECT_EQ(second.count(), 0);
    struct Expected {
        std::string_view text;
        std::vector<uint16_t> keys;
        std::vector<uint32_t> remarks;
    } expected[] = {{"e4 ep e5 d4 ", {1, 2, 3}, {2}},
                    {"", {}, {}},
                    {"d4 ", {7}, {}},
                    {"epe3 e5 epf3 ", {7}, {1, 3}}};
    for (int64_t n = 1; n <= 4; ++n) {
        const GameView game = first.game(n);
        const Expected& e = expected[n - 1];
        EXPECT_EQ(game.moveText, e.text) << n;
        ASSERT_EQ(game.halfmoves, static_cast<int32_t>(e.keys.size())) << n;
        for (int32_t h = 1; h <= game.halfmoves; ++h) {
            EXPECT_EQ(game.keyAt(h), e.keys[static_cast<std::size_t>(h - 1)]) << n;
        }
        EXPECT_EQ(ToVector(game.remarkLikeMoves), e.remarks) << n;
    }
}

}  // namespace
}  // namespace korva
