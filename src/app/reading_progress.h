#pragma once
// How far the reading of the search files has come, for the progress line of a run from the
// command line: the bytes read of the total, games a second and the time left. The line is
// drawn once the reading has lasted a second, and redrawn at most ten times a second; a
// console that shows no progress line ignores it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gametext/byte_source.h"

namespace korva {

class Console;

class ReadingProgress {
  public:
    // The files to be read; the total is known when all of them are regular files.
    explicit ReadingProgress(const std::vector<std::string>& names);

    // The games read so far; draws the line when it is time to.
    void update(Console& console, int64_t games);
    // Takes the line away.
    void finish(Console& console);

    // The line for these figures (open to tests). total 0: not known.
    static std::string Text(int64_t bytesRead, int64_t total, int64_t games, double seconds);

  private:
    using Clock = std::chrono::steady_clock;
    int64_t total_ = 0;
    int64_t bytesAtStart_ = 0;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
    bool drawn_ = false;
};

// A byte source that calls back after every read of the source it wraps.
class ProgressSource final : public ByteSource {
  public:
    ProgressSource(std::unique_ptr<ByteSource> source, std::function<void()> afterRead)
        : source_(std::move(source)), afterRead_(std::move(afterRead)) {}
    SourceRead read(char* to, std::size_t room) override {
        const SourceRead got = source_->read(to, room);
        afterRead_();
        return got;
    }
    int errorCode() const override { return source_->errorCode(); }
    InputFile* regularFile() override { return source_->regularFile(); }

  private:
    std::unique_ptr<ByteSource> source_;
    std::function<void()> afterRead_;
};

}  // namespace korva
