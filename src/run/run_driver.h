#pragma once
// One start of the program is one analysis run: banner, settings, key line, indexing of the
// search files, matching, variation table, reports, " Done... ".

#include <string>

#include "run/run_errors.h"

namespace korva {

class Console;
struct Settings;

void ShowBanner();
[[noreturn]] void TerminateRun(const RunErrors& errors);
// The whole run. Never returns: it ends through ProgramEnd.
[[noreturn]] void RunAnalysis();
// The run after the settings step (key line, indexing, matching, variations, reports,
// " Done... "), on a settings record that is already final. Never returns.
[[noreturn]] void RunWithSettings(const Settings& settings);

// Runs the program on the given console and gives its exit code.
int RunProgram(Console& console);

}  // namespace korva
