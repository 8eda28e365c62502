#pragma once
// Runs a piece of the settings dialogue on a scripted console and keeps what it did: the
// console text, how the program ended (if it did) and how much input was left unread.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "console/scripted_console.h"

namespace korva::testing {

struct DialogueRun {
    std::string output;
    std::optional<ProgramEnd> end;
    std::size_t unread = 0;
};

template <typename Body>
DialogueRun RunDialogue(std::vector<std::string> input, Body&& body) {
    ScriptedConsole console(std::move(input));
    ConsoleBinding binding(console);
    DialogueRun run;
    try {
        body();
    } catch (const ProgramEnd& end) {
        run.end = end;
    }
    run.output = console.output();
    run.unread = console.pendingInput();
    return run;
}

// The field editor's first showing of a value under a label.
inline std::string EditorShows(const std::string& label, const std::string& value) {
    return "\n Underwrite with changes or press Enter to accept.\n\n " + label + " > " + value +
           "\n " + std::string(label.size(), ' ') + " > ";
}

}  // namespace korva::testing
