/*
 * Ends the program by throwing, so objects on the stack are destroyed on the way out.
 */
#include "console/program_end.h"

#include <string>

#include "console/console.h"

namespace korva {

void EndProgram(int exitCode, WindowEnd window) {
    throw ProgramEnd{exitCode, window};
}

void QuitProgram() {
    EndProgram(kExitNormal, WindowEnd::Closed);
}

std::string ReadAnswer(Console& console, std::size_t maxChars, int eofExitCode) {
    std::optional<std::string> line = console.readLine(maxChars);
    // An empty line is an answer; only nullopt ends here.
    if (!line) EndProgram(eofExitCode, WindowEnd::Closed);
    return *line;
}

}  // namespace korva
