#pragma once
// Helpers for the reader tests: read games from bytes held in memory.

#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_console.h"
#include "gametext/game_reader.h"

namespace korva::testing {

// Every ReadGame call on the bytes, in order: the games read and, for each failure, its
// reason; the line counter at the end.
struct ReadOutcome {
    std::vector<GameRecord> games;
    std::vector<int> reasons;
    int64_t lines = 0;
    bool atEnd = false;
};

inline ReadOutcome ReadEveryGame(LineSource& file) {
    ReaderBuffers buffers;
    PrepareReader(buffers);
    ReadOutcome out;
    for (int calls = 0; calls < 100000; ++calls) {
        ReadGameResult read = ReadGame(file, buffers);
        out.lines = read.lines;
        if (read.game) {
            out.games.push_back(std::move(*read.game));
        } else {
            out.reasons.push_back(read.reason);
        }
        if (read.atEnd) {
            out.atEnd = true;
            break;
        }
    }
    ReleaseReader(buffers);
    return out;
}

inline ReadOutcome ReadEveryGame(std::string bytes) {
    LineSource file(std::move(bytes));
    return ReadEveryGame(file);
}

// The moveText of every game that ReadGames indexes from the bytes; the console output in
// consoleText. Enter is answered to every notice.
inline std::vector<std::string> MoveTextsOf(std::string bytes, std::string* consoleText = nullptr) {
    ScriptedConsole console(std::vector<std::string>(20, ""));
    ConsoleBinding binding(console);
    GameReader reader;
    LineSource file(std::move(bytes));
    std::vector<std::string> texts;
    if (reader.ReadGames(file, kMaxGamesPerFile)) {
        for (int i = 1; i <= reader.recordCount(); ++i) texts.push_back(reader.ExtractMoveText(i));
    }
    reader.ReleaseGameFile();
    if (consoleText) *consoleText = console.output();
    return texts;
}

inline std::string OneMoveText(std::string bytes) {
    std::vector<std::string> texts = MoveTextsOf(std::move(bytes));
    return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " games>";
}

}  // namespace korva::testing
