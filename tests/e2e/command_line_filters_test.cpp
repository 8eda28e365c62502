// The filters from the command line, over generated collections (bench/generator/): a run
// filtered to one player gives the reports of the same run over a file that holds only that
// player's games, and tells on standard error how many games each file left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace korva {
namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string WithoutLine(std::string text, const std::string& line) {
    const std::size_t at = text.find(line);
    if (at != std::string::npos) text.erase(at, line.size());
    return text;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

TEST(CommandLineFilters, OnePlayersGamesAsIfTheFileHeldOnlyThem) {
    const std::string player = Replaced(e2e::GenerateGames("--print-player 1"), "\n", "");
    const std::string options = "-n 3000 --seed 21 --players 40";
    const std::string all = e2e::GenerateGames(options);
    const std::string only = e2e::GenerateGames(options + " --only-player " + player);
    ASSERT_GT(Count(only, "[Event "), 100);
    e2e::TempDir dir;
    dir.write("Key.txt", "1. e4 c5 2. Nf3 d6 *\n");
    dir.write("All.pgn", all);
    dir.write("Only.pgn", only);
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--color", "black"}}) {
        std::vector<std::string> filtered = {
            "-k",     "Key.txt", "-p",     "both",     "-l",
            "F1.txt", "-t",      "F2.txt", "--player", "  " + Replaced(player, "a", "A") + " "};
        std::vector<std::string> plain = {"-k", "Key.txt", "-p", "both",
                                          "-l", "P1.txt",  "-t", "P2.txt"};
        const std::string onlyFile = extra.empty() ? "Only.pgn" : "OnlyBlack.pgn";
        if (!extra.empty()) {
            filtered.insert(filtered.end(), extra.begin(), extra.end());
            // The player's games as Black, from the generator's file of the player's games.
            std::string black;
            std::size_t at = 0;
            while (at < only.size()) {
                std::size_t next = only.find("\n\n[Event ", at);
                next = next == std::string::npos ? only.size() : next + 2;
                const std::string game = only.substr(at, next - at);
                if (game.find("[Black \"" + player + "\"]") != std::string::npos) black += game;
                at = next;
            }
            dir.write(onlyFile, black);
        }
        filtered.push_back("All.pgn");
        plain.push_back(onlyFile);
        const e2e::RunResult f = e2e::RunCommandIn(dir, filtered);
        const e2e::RunResult p = e2e::RunCommandIn(dir, plain);
        ASSERT_EQ(f.exitCode, 0) << f.errors;
        ASSERT_EQ(p.exitCode, 0) << p.errors;
        EXPECT_EQ(dir.read("F1.txt"), dir.read("P1.txt"));
        EXPECT_EQ(dir.read("F2.txt"), dir.read("P2.txt"));
        EXPECT_FALSE(dir.read("F1.txt").empty());
        const int kept = Count(dir.read(onlyFile), "[Event ");
        const std::string leftLine =
            " Games left out by the filters: " + std::to_string(3000 - kept) + "\n";
        EXPECT_NE(f.errors.find(" Indexing " + std::to_string(kept) + " games\n" + leftLine),
                  std::string::npos)
            << f.errors;
        std::string errors = Replaced(f.errors, "All.pgn", onlyFile);
        errors = Replaced(Replaced(errors, "F1.txt", "P1.txt"), "F2.txt", "P2.txt");
        EXPECT_EQ(WithoutLine(errors, leftLine), p.errors);
    }
}

// A file whose games the filters all leave out does not end the run; each file says how many
// it left out, the set-up games apart (they are skipped before the filters look).
TEST(CommandLineFilters, AFileFilteredToNothingDoesNotEndTheRun) {
    e2e::TempDir dir;
    dir.write("Key.txt", "1. e4 e5 *\n");
    dir.write("None.pgn",
              "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 *\n\n"
              "[White \"x\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1. Kb2 *\n\n"
              "[White \"C\"]\n[Black \"D\"]\n\n1. d4 d5 *\n");
    dir.write("Some.pgn", "[White \"B\"]\n[Black \"X\"]\n\n1. e4 e5 *\n");
    const e2e::RunResult r =
        e2e::RunCommandIn(dir, {"-k", "Key.txt", "--player", "x", "None.pgn", "Some.pgn"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "\n 1 {1*1} 1.e4 e5 *\n");
    EXPECT_EQ(r.errors,
              "\n Loading games from None.pgn\n\n Games from a set-up position skipped: 1\n"
              " Indexing 0 games\n Games left out by the filters: 2\n"
              "\n Loading games from Some.pgn\n Indexing 1 games\n"
              " Games left out by the filters: 0\n\n 1 games indexed\n\n"
              " Working on Halfmove 2\n Working on Halfmove 1\n\n Truncating and sorting\n\n"
              " Report file - created\n\n Done...\n");

    // The JSON counts the games filtered among those read, and tells the filters.
    const e2e::RunResult json = e2e::RunCommandIn(
        dir, {"-q", "-k", "Key.txt", "--player", "x", "--json", "r.json", "None.pgn", "Some.pgn"});
    ASSERT_EQ(json.exitCode, 0) << json.errors;
    const nlohmann::json result = nlohmann::json::parse(dir.read("r.json"));
    EXPECT_EQ(result["settings"]["filters"]["player"], "x");
    EXPECT_EQ(result["files"][0]["games_read"], 3);
    EXPECT_EQ(result["files"][0]["games_indexed"], 0);
    EXPECT_EQ(result["files"][0]["left_out"]["filtered"], 2);
    EXPECT_EQ(result["files"][0]["left_out"]["set_up"], 1);
    EXPECT_EQ(result["files"][1]["left_out"]["filtered"], 0);

    // The Line Key file searched too is never left out: its game has no tags.
    const e2e::RunResult withKey = e2e::RunCommandIn(
        dir, {"-q", "-k", "Key.txt", "--search-key", "--player", "x", "Some.pgn"});
    EXPECT_EQ(withKey.exitCode, 0);
    EXPECT_EQ(withKey.output, "\n 1 {2*2} 1.e4 e5 *\n");
}

}  // namespace
}  // namespace korva
