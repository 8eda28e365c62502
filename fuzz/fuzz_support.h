#pragma once
// Shared pieces of the fuzz targets.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"

namespace korva::fuzz {

// A console that throws its output away and answers every read with an empty line (Enter),
// or with the given lines and then end of input.
class SinkConsole : public Console {
  public:
    SinkConsole() = default;
    explicit SinkConsole(std::vector<std::string> lines)
        : lines_(std::move(lines)), scripted_(true) {}
    void write(std::string_view text) override { written_ += text.size(); }
    void flush() override {}
    std::optional<std::string> readLine(std::size_t maxChars) override;
    std::size_t written() const { return written_; }

  private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    bool scripted_ = false;
    std::size_t written_ = 0;
};

// A console that keeps what is written and answers every read with an empty line (Enter).
class KeepingConsole : public Console {
  public:
    void write(std::string_view text) override { text_ += text; }
    void flush() override {}
    std::optional<std::string> readLine(std::size_t) override { return std::string(); }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// The move tokens of every game of the sample collections in tests/fixtures/gametext, read
// and turned into move texts as a run does it, game by game.
std::vector<std::vector<std::string>> SampleGameTokens();

// Splits the fuzzer's bytes into lines at LF.
std::vector<std::string> SplitLines(const uint8_t* data, std::size_t size);

// A fresh empty directory made the working directory for the fuzzer's lifetime.
void EnterScratchDirectory(const char* name);

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz target invariant broken: %s\n", what);
    std::abort();
}

}  // namespace korva::fuzz
