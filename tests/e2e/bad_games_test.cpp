// A search-file game whose move cannot be played, from the command line: left out with its
// file, number and line unless --strict, the count after the file; a bad game of the Line
// Key file ends the run however the run is started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace korva::e2e {
namespace {

const std::string kKey = "1. e4 e5 *\n";
// Game 2 begins at line 4 with its header and cannot play its second move.
const std::string kGames =
    "[Event \"a\"]\n1. e4 e5 *\n\n[Event \"b\"]\n1. e4 Zz5 *\n1. e4 e5 2. Nf3 *\n";
const std::string kLoading = "\n Loading games from Games.txt\n Indexing 3 games\n";
const std::string kAfterIndexing =
    "\n 2 games indexed\n\n Working on Halfmove 2\n Working on Halfmove 1\n\n"
    " Truncating and sorting\n\n Report file - created\n\n Done...\n";

TEST(BadGames, LeftOutUnlessStrictButNeverFromTheLineKeyFile) {
    struct Case {
        const char* what;
        std::string key;
        std::vector<std::string> args;
        int exitCode;
        std::string output;
        std::string errors;
    } cases[] = {
        {"left out",
         kKey,
         {"-k", "Key.txt", "Games.txt"},
         0,
         "\n 1 {2*2} 1.e4 e5 *\n",
         kLoading +
             "File Games.txt, game 2 (line 4): (1...Zz5) bad move : unknown notation\n"
             " Games left out for a bad move: 1\n" +
             kAfterIndexing},
        {"--strict",
         kKey,
         {"--strict", "-k", "Key.txt", "Games.txt"},
         1,
         "",
         kLoading + "\n (1...Zz5) bad move : unknown notation\n Error occurred in Games.txt\n\n"
                    " Program Terminating.\n"},
        {"the Line Key file searched",
         kKey + "1. e4 Zz7 *\n",
         {"-k", "Key.txt", "--search-key", "Games.txt"},
         1,
         "",
         "\n Loading games from Key.txt\n Indexing 2 games\n"
         "\n (1...Zz7) bad move : unknown notation\n Error occurred in Key.txt\n\n"
         " Program Terminating.\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("Key.txt", c.key);
        dir.write("Games.txt", kGames);
        const RunResult run = RunCommandIn(dir, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(run.output, c.output) << c.what;
        EXPECT_EQ(run.errors, c.errors) << c.what;
    }
}

}  // namespace
}  // namespace korva::e2e
