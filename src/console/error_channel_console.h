#pragma once
// The console of a run from the command line: its text goes to the error channel of the
// console underneath (standard error), so that standard output stays free for a report, and
// nothing is ever read (there is nobody to answer). When the error channel is a terminal it
// may show one progress line, redrawn in place with a carriage return and blanks (no escape
// sequence); any other text takes it away first.

#include <string>

#include "console/console.h"

namespace korva {

class ErrorChannelConsole final : public Console {
  public:
    ErrorChannelConsole(Console& base, bool showsProgress)
        : base_(base), showsProgress_(showsProgress) {}

    void write(std::string_view text) override {
        takeProgressAway();
        base_.writeError(text);
    }
    void writeError(std::string_view text) override { write(text); }
    void flush() override { base_.flush(); }
    std::optional<std::string> readLine(std::size_t) override { return std::nullopt; }

    void showProgress(std::string_view text) override {
        if (!showsProgress_) return;
        if (text.empty()) {
            takeProgressAway();
            return;
        }
        std::string line = "\r";
        line.append(text);
        if (text.size() < shown_) line.append(shown_ - text.size(), ' ');
        base_.writeError(line);
        shown_ = text.size();
    }

  private:
    void takeProgressAway() {
        if (shown_ == 0) return;
        base_.writeError("\r" + std::string(shown_, ' ') + "\r");
        shown_ = 0;
    }

    Console& base_;
    bool showsProgress_;
    std::size_t shown_ = 0;  // the length of the progress line on the screen, 0 for none
};

}  // namespace korva
