#pragma once
// The console on the terminal KORVA runs in: standard output and standard input. Escape
// sequences for the window title, place and size are written only when standard output is a
// terminal; into a pipe or file KORVA writes exactly its text.

#include <string>

#include "console/console.h"

namespace korva {

class TerminalConsole : public Console {
  public:
    TerminalConsole();

    void write(std::string_view text) override;
    void writeError(std::string_view text) override;
    void flush() override;
    std::optional<std::string> readLine(std::size_t maxChars) override;

    void setUp() override;
    void restoreTitle() override;
    void markInactive() override;

    bool isTerminal() const { return terminal_; }

  private:
    bool terminal_;
    bool titleSaved_ = false;
    std::string programPath_;
};

}  // namespace korva
