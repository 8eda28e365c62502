#pragma once
// What the layers below the run driver have to tell the user while they work (the reader's
// notices about a file, the matching's progress): each is a value handed to a NoticeSink,
// and only the sink the driver gives them writes to the console.

#include <string>
#include <vector>

namespace korva {

struct Notice {
    bool beep = false;               // the bell before the lines
    std::vector<std::string> lines;  // each shown as one console line
    bool waitForEnter = false;       // " Press Enter to continue... " after the lines
    bool progress = false;           // tells how far the run has come (a phase line)
};

class NoticeSink {
  public:
    virtual ~NoticeSink() = default;
    virtual void show(const Notice& notice) = 0;
};

class Console;

// Shows each notice on its console (the current one when it is given none), as it comes; a
// progress notice only when the front-end wants phase lines. The notices come while a run is
// under way: end of input at their "Press Enter" is no success, and ends the program with the
// failed run's exit code. The lines' control characters are shown as "?" (see Printable).
class ConsoleNotices final : public NoticeSink {
  public:
    ConsoleNotices() = default;
    explicit ConsoleNotices(Console& console) : console_(&console) {}
    void show(const Notice& notice) override;

  private:
    Console* console_ = nullptr;
};

}  // namespace korva
