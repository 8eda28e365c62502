#pragma once
// The console of a run from the command line: its text goes to the error channel of the
// console underneath (standard error), so that standard output stays free for a report, and
// nothing is ever read (there is nobody to answer).

#include "console/console.h"

namespace korva {

class ErrorChannelConsole final : public Console {
  public:
    explicit ErrorChannelConsole(Console& base) : base_(base) {}

    void write(std::string_view text) override { base_.writeError(text); }
    void writeError(std::string_view text) override { base_.writeError(text); }
    void flush() override { base_.flush(); }
    std::optional<std::string> readLine(std::size_t) override { return std::nullopt; }

  private:
    Console& base_;
};

}  // namespace korva
