#pragma once
// What the tests of the run share: a scripted console bound for the test, the run's position,
// the key line and the games indexed from move texts, and catching the end of the program.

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
#include "run/indexed_games.h"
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

// One run's objects on a scripted console: no key line and no games yet.
struct RunBench {
    ScriptedConsole console;
    ConsoleBinding binding{console};
    ConsoleNotices notices;  // shown on the scripted console, as the run driver shows them
    Position position;
    KeyLine key;
    IndexedGames games;
    RunFailure failure;  // the last one met; empty texts while there was none
    Limits limits = Limits::Classic();
    BadGamePolicy policy = BadGamePolicy::EndRun;

    // Replays the key line's move text, as loading the key line does.
    void keyLine(const std::string& moveText) {
        position.reset();
        Result<KeyLine, std::string> replay = ReplayKeyLine(moveText, position);
        ASSERT_TRUE(replay.ok()) << "key line " << moveText << ": " << replay.error();
        key = std::move(replay.value());
    }

    // Indexes the games of a collection text as the run does for one search file.
    void index(const std::string& collection, const std::string& name = "") {
        GameReader reader(notices);
        LineSource source(collection);
        reader.ReadGames(source, limits.gamesPerFile, limits.gamesPerFile);
        Result<IndexedFile, RunFailure> file = IndexGames(
            key, reader, name, IndexingRoom(games, limits), limits, policy, position, notices);
        if (file) {
            games.add(std::move(file.value()));
        } else {
            failure = file.error();
        }
        reader.ReleaseGameFile();
    }

    // Indexes each move text as one game ("e4 e5 " becomes the game 1.e4 e5 *).
    void add(const std::vector<std::string>& moveTexts, const std::string& name = "") {
        std::string collection;
        for (const std::string& moves : moveTexts) collection += "1." + moves + "*\n";
        index(collection, name);
    }
};

}  // namespace korva::testing
