#pragma once
// The terminating-error path: failures that no caller can handle (broken invariants,
// exhausted fixed limits, a report file that cannot be opened, a malformed file name).

#include <string_view>

namespace korva {

class Console;

// Shows "Terminating Error: " and the message, waits at "Press Enter to Halt...", and ends
// the program: exit code 1 after Enter alone (or end of input), the fatal-error window when
// anything was typed. When the front-end waits for nobody, it ends with 1 after the message.
[[noreturn]] void TerminatingError(Console& console, std::string_view message);
// The same on the current console, for the layers that are given none.
[[noreturn]] void TerminatingError(std::string_view message);

// The fatal-error window "FATALD", drawn as a framed box in the console; ends with 999.
[[noreturn]] void ShowFatalWindow(Console& console, std::string_view message);

}  // namespace korva
