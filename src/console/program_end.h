#pragma once
// How the program ends. QuitProgram, TerminateRun, TerminatingError and the fatal-error
// window never return: they throw ProgramEnd, which only main (and tests) catch. main then
// restores or marks the window title and returns the exit code.

#include <cstddef>
#include <string>
#include <string_view>

namespace korva {

enum class WindowEnd {
    Closed,    // the window closes: the saved title comes back
    Inactive,  // the window stays with its text; its title says "(Inactive ...)"
};

struct ProgramEnd {
    int exitCode;
    WindowEnd window;
};

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailedRun = 1;
inline constexpr int kExitFatalWindow = 999;

// The user quits, or the console window is closed: exit code 0.
[[noreturn]] void QuitProgram();

// Ends the program with the given code and window state.
[[noreturn]] void EndProgram(int exitCode, WindowEnd window);

class Console;

// Reads an answer from the console. At end of input the program ends at once with
// eofExitCode (the user closed the window).
std::string ReadAnswer(Console& console, std::size_t maxChars, int eofExitCode = kExitNormal);

}  // namespace korva
