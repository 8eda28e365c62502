/*
 * Turns the sample collections into per-game token lists, feeds canned console input, splits raw
 * bytes into lines and gives the process its own working directory. Sample text goes from file to
 * LineSource to GameReader, and each extracted move text is then cut at its blanks. The scratch
 * path lives in one global: entering the directory sets it, and its destructor at normal exit
 * removes what it names.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "console/files.h"
#include "gametext/game_reader.h"

namespace korva::fuzz {

namespace {

void AddGameTokens(const std::string& name, std::vector<std::vector<std::string>>& games) {
    std::string bytes;
    int error = 0;
    // An unreadable file adds no games and raises no error, so callers must check that they got
    // enough.
    if (!ReadWholeFile(name, bytes, error)) return;
    SinkConsole console;
    ConsoleBinding binding(console);
    LineSource file(std::move(bytes));
    GameReader reader;
    if (!reader.ReadGames(file, kMaxGamesPerFile)) return;
    for (int i = 1; i <= reader.recordCount(); ++i) {
        const std::string moves = reader.ExtractMoveText(i);
        std::vector<std::string> tokens;
        std::size_t at = 0;
        while (at < moves.size()) {
            // Relies on a blank after every token, the last included: "ab cd " gives "ab", then at
            // = 3 gives "cd". Without the last one, find returns npos and at wraps to 0.
            const std::size_t blank = moves.find(' ', at);
            tokens.push_back(moves.substr(at, blank - at));
            at = blank + 1;
        }
        games.push_back(std::move(tokens));
    }
}

}  // namespace

std::vector<std::vector<std::string>> SampleGameTokens() {
    const std::string root = std::string(KORVA_SOURCE_DIR) + "/tests/fixtures/gametext/";
    std::vector<std::vector<std::string>> games;
    AddGameTokens(root + "Sample1.pgn", games);
    AddGameTokens(root + "Sample2-rich.pgn", games);
    return games;
}

std::optional<std::string> SinkConsole::readLine(std::size_t maxChars) {
    if (!scripted_) return std::string();
    if (next_ >= lines_.size()) return std::nullopt;
    std::string line = lines_[next_++];
    // The cut tail is dropped, since next_ has already moved to the following line.
    if (line.size() > maxChars) line.resize(maxChars);
    return line;
}

std::vector<std::string> SplitLines(const uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    // "a\nb" and "a\nb\n" both give two lines; empty input gives none.
    if (!current.empty()) lines.push_back(current);
    return lines;
}

namespace {

// Removes the scratch directory when the fuzzer ends normally; after a crash it stays, with
// the files of the input that caused it.
struct ScratchDirectory {
    std::filesystem::path path;
    ~ScratchDirectory() {
        if (path.empty()) return;
        std::error_code ignored;
        // Steps out before deleting; the error_code overloads keep the destructor from throwing on
        // failure.
        std::filesystem::current_path(path.parent_path(), ignored);
        std::filesystem::remove_all(path, ignored);
    }
};

ScratchDirectory g_scratch;

// Memory-backed when the machine has it: the targets write files for every input, and the
// settings file is synced to disk on every save.
std::filesystem::path ScratchRoot() {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
    return std::filesystem::temp_directory_path();
}

}  // namespace

void EnterScratchDirectory(const char* name) {
    std::filesystem::path dir =
        ScratchRoot() / (std::string(name) + "-" + std::to_string(::getpid()));
    // A crashed process with the same id may have left files here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    g_scratch.path = dir;
}

}  // namespace korva::fuzz
