// Runs without limits from the command line over generated collections (bench/generator/):
// more than 8000 games in more than ten files are all read, and where no limit of the classic
// run is reached the two give the same reports byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "run/stop_summary.h"

namespace korva {
namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

// Standard error with the names of the run's two reports made plain.
std::string WithoutReportNames(std::string text, const std::string& tag) {
    for (const char* n : {"1.txt", "2.txt"}) {
        const std::string name = tag + n;
        for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos;) {
            text.replace(at, name.size(), n);
        }
    }
    return text;
}

constexpr int kFiles = 11;
constexpr int kGamesPerFile = 750;  // 8250 in all

TEST(CommandLineScale, MoreThan8000GamesInMoreThanTenFiles) {
    e2e::TempDir dir;
    dir.write("Key.txt", "1. e4 c5 2. Nf3 *\n");
    std::vector<std::string> files;
    std::string whole;
    for (int f = 0; f < kFiles; ++f) {
        const std::string games =
            e2e::GenerateGames("-n " + std::to_string(kGamesPerFile) + " --skip " +
                               std::to_string(f * kGamesPerFile) + " --seed 31");
        files.push_back("Games" + std::to_string(f + 1) + ".pgn");
        dir.write(files.back(), games);
        whole += games;
    }
    dir.write("Whole.pgn", whole);
    auto run = [&](std::vector<std::string> options, const std::string& tag,
                   const std::vector<std::string>& search) {
        std::vector<std::string> args = {"-k", "Key.txt",     "-p", "both",
                                         "-l", tag + "1.txt", "-t", tag + "2.txt"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("--");
        args.insert(args.end(), search.begin(), search.end());
        return e2e::RunCommandIn(dir, args);
    };
    const std::vector<std::string> ten(files.begin(), files.begin() + 10);

    // Ten files, 7500 games: no limit is reached, and both runs give the same reports.
    const e2e::RunResult none10 = run({}, "N10-", ten);
    const e2e::RunResult classic10 = run({"--limits", "classic"}, "C10-", ten);
    ASSERT_EQ(none10.exitCode, 0) << none10.errors;
    ASSERT_EQ(classic10.exitCode, 0) << classic10.errors;
    EXPECT_EQ(WithoutReportNames(none10.errors, "N10-"),
              WithoutReportNames(classic10.errors, "C10-"));
    EXPECT_EQ(dir.read("N10-1.txt"), dir.read("C10-1.txt"));
    EXPECT_EQ(dir.read("N10-2.txt"), dir.read("C10-2.txt"));
    EXPECT_NE(none10.errors.find("7500 games indexed"), std::string::npos) << none10.errors;

    // Eleven files, 8250 games: every game is read; the same games in one file give the same
    // reports. The classic run refuses the eleventh file, and reads 4000 of the one file.
    const e2e::RunResult none11 = run({}, "N11-", files);
    ASSERT_EQ(none11.exitCode, 0) << none11.errors;
    EXPECT_EQ(Count(none11.errors, " Indexing 750 games\n"), kFiles) << none11.errors;
    EXPECT_NE(none11.errors.find("8250 games indexed"), std::string::npos) << none11.errors;
    EXPECT_EQ(none11.errors.find("exceed"), std::string::npos) << none11.errors;
    const e2e::RunResult whole1 = run({}, "W-", {"Whole.pgn"});
    ASSERT_EQ(whole1.exitCode, 0) << whole1.errors;
    EXPECT_EQ(dir.read("W-1.txt"), dir.read("N11-1.txt"));
    EXPECT_EQ(dir.read("W-2.txt"), dir.read("N11-2.txt"));
    EXPECT_NE(dir.read("N11-1.txt"), dir.read("N10-1.txt"));  // the eleventh file counts

    const e2e::RunResult classic11 = run({"--limits", "classic"}, "C11-", files);
    EXPECT_EQ(classic11.exitCode, 2) << classic11.errors;
    const e2e::RunResult classicWhole = run({"--limits", "classic"}, "CW-", {"Whole.pgn"});
    EXPECT_EQ(classicWhole.exitCode, 0) << classicWhole.errors;
    EXPECT_NE(classicWhole.errors.find("Games in file exceed 4000. Balance ignored."),
              std::string::npos)
        << classicWhole.errors;
}

// A key line of 72 halfmoves (the knights out and back, eighteen times) and one game leaving it
// after each of its first 70 halfmoves: 70 summary lines, the last nine labelled with two
// characters, each marked as a position of the key line.
TEST(CommandLineScale, SummaryLinesPastTheSixtyFirst) {
    const char* const cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::vector<std::string> key;
    for (int h = 0; h < 72; ++h) key.push_back(cycle[h % 4]);
    auto text = [&key](int halfmoves, const std::string& last) {
        std::string moves;
        for (int h = 0; h < halfmoves; ++h) {
            if (h % 2 == 0) moves += std::to_string(h / 2 + 1) + ". ";
            moves += key[static_cast<std::size_t>(h)] + " ";
        }
        if (!last.empty()) {
            if (halfmoves % 2 == 0) moves += std::to_string(halfmoves / 2 + 1) + ". ";
            moves += last + " ";
        }
        return moves + "*\n\n";
    };
    e2e::TempDir dir;
    dir.write("Key.txt", text(72, ""));
    std::string games;
    std::string summary = "\n";
    for (int k = 1; k <= 70; ++k) {
        const std::string departure = k % 2 == 0 ? "a3" : "a6";
        games += text(k, departure);
        summary += SummaryLineLabel(k) + " * " + HalfmoveNumberText(k + 1) + departure + " {1}\n";
    }
    dir.write("Games.pgn", games);
    for (const char* limits : {"none", "classic"}) {
        const e2e::RunResult r = e2e::RunCommandIn(
            dir, {"-k", "Key.txt", "--search-key", "-t", "T.txt", "--limits", limits, "Games.pgn"});
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_NE(r.errors.find(" Stop summary recs = 70\n"), std::string::npos) << r.errors;
        const std::string tabbed = dir.read("T.txt");
        EXPECT_EQ(tabbed.substr(0, summary.size()), summary) << limits;
        EXPECT_NE(summary.find("\naa * 32.a3 {1}\nab * 32...a6 {1}\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace korva
