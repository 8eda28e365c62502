#pragma once
// One start of the program is one analysis run: banner, settings, key line, indexing of the
// search files, matching, variation table, reports, " Done... ".

#include <string>

namespace korva {

class Console;

// The run's failure channel: the phases put their message here and the driver ends the run
// through TerminateRun.
struct RunErrors {
    std::string errorText;    // at most 255 characters
    std::string errorDetail;  // at most 255 characters
};

void ShowBanner();
[[noreturn]] void TerminateRun(const RunErrors& errors);
// The whole run. Never returns: it ends through ProgramEnd.
[[noreturn]] void RunAnalysis();

// Runs the program on the given console and gives its exit code.
int RunProgram(Console& console);

}  // namespace korva
