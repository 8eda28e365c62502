#pragma once
// Runs a piece of KORVA on a scripted console and keeps what it did: the console text, how
// the program ended (if it did), and how much of the input was read.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "console/scripted_console.h"

namespace korva::testing {

struct ConsoleRun {
    std::string output;
    std::optional<ProgramEnd> end;  // nothing when the body returned
    int reads = 0;                  // lines read
    std::size_t unread = 0;         // lines left
};

template <typename Body>
ConsoleRun RunOnConsole(std::vector<std::string> input, Body&& body) {
    ScriptedConsole console(std::move(input));
    ConsoleBinding binding(console);
    ConsoleRun run;
    try {
        body();
    } catch (const ProgramEnd& end) {
        run.end = end;
    }
    run.output = console.output();
    run.reads = console.reads();
    run.unread = console.pendingInput();
    return run;
}

// What TerminatingError writes up to its prompt.
inline std::string TerminatingText(const std::string& message) {
    return "\nTerminating Error: " + message + "\nPress Enter to Halt...";
}

// The field editor's first showing of a value under a label, up to the typing position.
inline std::string EditorShows(const std::string& label, const std::string& value) {
    return "\n Underwrite with changes or press Enter to accept.\n\n " + label + " > " + value +
           "\n " + std::string(label.size(), ' ') + " > ";
}

}  // namespace korva::testing
