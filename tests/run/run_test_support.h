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
#include "console/notices.h"
#include "console/program_end.h"
#include "console/scripted_console.h"
#include "gametext/game_reader.h"
#include "run/game_table.h"
#include "run/key_line.h"
#include "run/run_failure.h"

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
    ConsoleNotices notices;  // shown on the scripted console, as the run driver shows them
    Position position;
    GameTable table;
    RunFailure failure;  // the last one met; empty texts while there was none

    RunBench() { InitGameTable(table); }

    // Replays the key line's move text and leaves its length and final position in the
    // table, as loading the key line does.
    void keyLine(const std::string& moveText) {
        position.reset();
        table.keyText = moveText;
        Result<KeyLineReplay, std::string> replay = ReplayKeyLine(moveText, position);
        ASSERT_TRUE(replay.ok()) << "key line " << moveText << ": " << replay.error();
        table.keyHalfmoves = replay.value().halfmoves;
        table.snapshots.push_back(replay.value().finalPosition);
    }

    // Indexes the games of a collection text as the run does for one search file.
    void index(const std::string& collection) {
        GameReader reader(notices);
        LineSource source(collection);
        reader.ReadGames(source, kMaxGamesPerFile);
        if (std::optional<RunFailure> failed = IndexGames(table, reader, position, notices)) {
            failure = std::move(*failed);
        }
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
