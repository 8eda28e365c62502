/*
 * Checks how a game's closing token becomes a result, first through ClassifyResultToken alone and
 * then through GameReader. The reader tests run ReadGames over a small collection held in a
 * string, and look at records, results and counts only after it has returned true.
 */
#include "gametext/game_result.h"

#include <gtest/gtest.h>

#include <string>

#include "gametext/game_reader.h"

namespace korva {
namespace {

TEST(ClassifyResultToken, EveryResultTokenOfTheReader) {
    struct Case {
        std::string_view token;
        GameResult result;
    };
    // Letter case matters: "(draw)", "DRAW" and "Draw" are draws, but bare "draw" is not. An
    // unlisted token, an empty one and "*" all give kUnknown, so that value alone does not tell
    // them apart.
    const Case cases[] = {
        {"1-0", GameResult::kWhiteWins},   {"(1-0)", GameResult::kWhiteWins},
        {"1:0", GameResult::kWhiteWins},   {"0-1", GameResult::kBlackWins},
        {"(0-1)", GameResult::kBlackWins}, {"0:1", GameResult::kBlackWins},
        {"1/2-1/2", GameResult::kDraw},    {"1/2", GameResult::kDraw},
        {"(draw)", GameResult::kDraw},     {"0.5", GameResult::kDraw},
        {"(DRAW)", GameResult::kDraw},     {"DRAW", GameResult::kDraw},
        {"Draw", GameResult::kDraw},       {"\xBD-\xBD", GameResult::kDraw},
        {"*", GameResult::kUnknown},       {"\xAB-\xBB", GameResult::kUnknown},
        {"+-+", GameResult::kUnknown},     {"4:4", GameResult::kUnknown},
        {"", GameResult::kUnknown},        {"draw", GameResult::kUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyResultToken(c.token), c.result) << c.token;
}

struct KeptNotices final : NoticeSink {
    std::vector<Notice> notices;
    void show(const Notice& notice) override { notices.push_back(notice); }
};

// The reader gives each game the result of the token that ended it, whatever the Result tag
// says, and GameReader keeps it beside the game's moves.
TEST(GameReader, KeepsEachGamesResultToken) {
    // Game 1 is tagged 1-0 but ends with 0-1, so Black must be its winner.
    const std::string collection =
        "[Result \"1-0\"]\n\n1. e4 e5 0-1\n\n"
        "1. d4 d5 2. c4 1/2\n"
        "1. Nf3 {won} 1:0\n"
        "1. c4 *\n";
    GameReader reader;
    LineSource source(collection);
    ASSERT_TRUE(reader.ReadGames(source, kMaxGamesPerFile));
    // Stops the test on a wrong count, since the calls below use game numbers 1 to 4.
    ASSERT_EQ(reader.recordCount(), 4);
    EXPECT_EQ(reader.resultOf(1), GameResult::kBlackWins);
    EXPECT_EQ(reader.resultOf(2), GameResult::kDraw);
    EXPECT_EQ(reader.resultOf(3), GameResult::kWhiteWins);
    EXPECT_EQ(reader.resultOf(4), GameResult::kUnknown);
    EXPECT_EQ(reader.readCounts().delimited, 4);
}

// Games skipped by the reader count as read, each also by its reason.
TEST(GameReader, CountsTheGamesItSkips) {
    const std::string collection =
        "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1. Ka2 *\n\n"
        "[Event \"no moves\"]\n\nxyz *\n\n"
        "1. e4 *\n";
    // Declared before the reader that refers to it, so it is destroyed after it.
    KeptNotices notices;
    GameReader reader(notices);
    LineSource source(collection);
    ASSERT_TRUE(reader.ReadGames(source, kMaxGamesPerFile));
    EXPECT_EQ(notices.notices.size(), 2u);
    const GameReader::ReadCounts& counts = reader.readCounts();
    EXPECT_EQ(reader.recordCount(), 1);
    // Three games read: one kept, one with a FEN tag under setUp, one without a first move under
    // noMoveOne. The two skipped games account for the two notices.
    EXPECT_EQ(counts.delimited, 3);
    EXPECT_EQ(counts.setUp, 1);
    EXPECT_EQ(counts.noMoveOne, 1);
    EXPECT_EQ(counts.tooLong, 0);
}

}  // namespace
}  // namespace korva
