// The game generator (bench/generator/): the collections the benchmarks and the end-to-end
// tests are made of. Its games must read and replay in KORVA, stay the same for a seed
// whatever the threads, and split into files that hold one collection between them.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "chess/position.h"
#include "gametext/byte_source.h"
#include "gametext/game_reader.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"
#include "gametext/reader_test_util.h"
#include "support/temp_work_dir.h"

namespace korva::testing {
namespace {

// The generator's standard output for the arguments.
std::string Generate(const std::string& arguments) {
    const std::string command = std::string(KORVA_GENERATOR) + " " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    if (pipe == nullptr) return out;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

// The value of a tag in a game's text, or "<none>".
std::string Tag(const std::string& game, const std::string& name) {
    const std::string start = "[" + name + " \"";
    const std::size_t at = game.find(start);
    if (at == std::string::npos) return "<none>";
    const std::size_t from = at + start.size();
    return game.substr(from, game.find('"', from) - from);
}

// The games of an output, each as its text from its first tag line.
std::vector<std::string> SplitGames(const std::string& out) {
    std::vector<std::string> games;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t next = out.find("\n\n[Event ", at);
        next = next == std::string::npos ? out.size() : next + 2;
        games.push_back(out.substr(at, next - at));
        at = next;
    }
    return games;
}

TEST(GameGenerator, EveryGameReadsAndReplaysWithTheTagsOfAnExport) {
    const std::string out = Generate("-n 400 --seed 3 --players 30");
    ReadOutcome read = ReadEveryGame(out);
    ASSERT_EQ(read.games.size(), 400u);
    EXPECT_TRUE(read.reasons.size() <= 1);  // only the end of the file
    std::set<std::string> texts;
    int withClocks = 0;
    for (GameRecord& game : read.games) {
        for (const char* tag : {"Event", "Site", "Date", "UTCDate", "White", "Black", "Result",
                                "WhiteElo", "BlackElo", "TimeControl", "ECO"}) {
            EXPECT_NE(game.gameText.find(std::string("[") + tag + " \""), std::string::npos) << tag;
        }
        withClocks += game.gameText.find("[%clk ") != std::string::npos;
        const std::string moves = ExtractMoveText(game);
        Position position;
        int halfmoves = 0;
        for (MoveTokenCursor tokens(moves); tokens.next(); ++halfmoves) {
            ASSERT_EQ(ApplyMoveToken(position, tokens.token()), kNoMoveError)
                << tokens.token() << " in " << moves;
        }
        EXPECT_GE(halfmoves, 8);
        texts.insert(moves);
    }
    EXPECT_EQ(texts.size(), 400u);  // distinct games
    EXPECT_GT(withClocks, 300);
}

TEST(GameGenerator, TheSameGamesForASeedWhateverTheThreadsAndTheSplit) {
    const std::string whole = Generate("-n 1500 --seed 11 -j 1");
    EXPECT_EQ(Generate("-n 1500 --seed 11 -j 4"), whole);
    EXPECT_EQ(Generate("-n 900 --seed 11") + Generate("-n 600 --skip 900 --seed 11"), whole);
    EXPECT_NE(Generate("-n 1500 --seed 12"), whole);
}

// The games openings come from the book: the most played first moves lead, as in real games.
TEST(GameGenerator, OpeningsSpreadAsInTheCollections) {
    std::vector<std::string> games = SplitGames(Generate("-n 2000 --seed 5"));
    ASSERT_EQ(games.size(), 2000u);
    int e4 = 0;
    int d4 = 0;
    int najdorf = 0;
    for (const std::string& game : games) {
        e4 += game.find("\n\n1. e4 ") != std::string::npos;
        d4 += game.find("\n\n1. d4 ") != std::string::npos;
        najdorf += Tag(game, "ECO") >= "B90" && Tag(game, "ECO") <= "B99";
    }
    EXPECT_GT(e4, 700);  // 41 % of the collections' games
    EXPECT_GT(d4, 600);  // 36 %
    EXPECT_GT(najdorf, 15);
}

TEST(GameGenerator, OnlyPlayerKeepsThatPlayersGamesAsTheyAre) {
    const std::string name = Generate("--print-player 0");
    ASSERT_FALSE(name.empty());
    const std::string player = name.substr(0, name.size() - 1);
    std::string expected;
    int count = 0;
    for (const std::string& game : SplitGames(Generate("-n 600 --seed 9 --players 40"))) {
        if (Tag(game, "White") == player || Tag(game, "Black") == player) {
            expected += game;
            ++count;
        }
    }
    EXPECT_GT(count, 60);
    EXPECT_LT(count, 400);
    EXPECT_EQ(Generate("-n 600 --seed 9 --players 40 --only-player " + player), expected);
}

TEST(GameGenerator, CompressedOutputHoldsTheSameBytes) {
    TempWorkDir dir;
    const std::string plain = Generate("-n 50 --seed 2");
    for (const char* name : {"games.zst", "games.gz"}) {
        Generate(std::string("-n 50 --seed 2 -o ") + name);
        OpenedText opened = OpenGameText(std::string(name));
        ASSERT_TRUE(opened.source) << name;
        EXPECT_NE(opened.form, TextForm::kPlain) << name;
        std::string bytes;
        char buffer[65536];
        for (;;) {
            SourceRead r = opened.source->read(buffer, sizeof buffer);
            bytes.append(buffer, r.bytes);
            if (r.state != SourceState::kMore) break;
        }
        EXPECT_EQ(bytes, plain) << name;
    }
}

}  // namespace
}  // namespace korva::testing
