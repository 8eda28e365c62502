#pragma once
// What the tests of the run share: a scripted console bound for the test, the run's position,
// a game table loaded from move texts, and catching the end of the program.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chess/position.h"
#include "console/console.h"
#include "console/program_end.h"
#include "console/scripted_console.h"
#include "gametext/game_reader.h"
#include "run/game_table.h"
#include "run/run_errors.h"

namespace korva::testing {

// Runs f and gives the exit code of the ProgramEnd it threw; fails the test when it returned.
inline int ExitCodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ProgramEnd& end) {
        return end.exitCode;
    }
    ADD_FAILURE() << "the program did not end";
    return -100;
}

// One run's objects on a scripted console: the table starts empty, in key line mode.
struct RunBench {
    ScriptedConsole console;
    ConsoleBinding binding{console};
    Position position;
    GameTable table;
    RunErrors errors;

    RunBench() { InitGameTable(table); }

    // Replays the key line's move text and switches the table to indexing mode.
    void keyLine(const std::string& moveText) {
        position.reset();
        table.keyText = moveText;
        ReplayMoveText(moveText, table, position, errors);
        EXPECT_EQ(errors.errorText, "") << "key line " << moveText;
        table.keyHalfmoves = table.lastHalfmoves;
        table.indexing = true;
    }

    // Indexes the games of a collection text as the run does for one search file.
    void index(const std::string& collection) {
        GameReader reader;
        LineSource source(collection);
        reader.ReadGames(source, kMaxGamesPerFile);
        IndexGames(table, reader, position, errors);
        reader.ReleaseGameFile();
    }

    // Indexes each move text as one game ("e4 e5 " becomes the game 1.e4 e5 *).
    void games(const std::vector<std::string>& moveTexts) {
        std::string collection;
        for (const std::string& moves : moveTexts) collection += "1." + moves + "*\n";
        index(collection);
    }
};

}  // namespace korva::testing
