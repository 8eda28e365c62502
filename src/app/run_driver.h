#pragma once
// One start of the program is one analysis run: banner, settings, key line, indexing of the
// search files, matching, variation table, reports, " Done... ".

#include <functional>
#include <string>
#include <vector>

#include "reports/analysis_model.h"
#include "run/run_failure.h"

namespace korva {

class Console;
class ErrorReporter;
struct RunRules;
struct Settings;

void ShowBanner(Console& console);
// Shows the failure and ends the run with the failed-run exit code.
[[noreturn]] void TerminateRun(Console& console, const RunFailure& failure);
// The whole run on the console (which is also bound as the current one, for the layers that
// are given none). Never returns: it ends through ProgramEnd.
[[noreturn]] void RunAnalysis(Console& console);
// The run after the settings step (key line, indexing, matching, variations, reports,
// " Done... "), on a settings record that is already final. Never returns.
[[noreturn]] void RunWithSettings(Console& console, const Settings& settings);
// The same with the run's limits and its treatment of bad games (RunWithSettings alone takes
// the classic limits and ends the run on a bad move).
[[noreturn]] void RunWithSettings(Console& console, const Settings& settings,
                                  const RunRules& rules);

// Where the result goes besides the reports: as JSON, as the map page; empty for neither, "-"
// for standard output. settings are what the result tells of the run's own.
struct ResultOutputs {
    std::string jsonFile;
    std::string mapFile;
    ResultSettings settings;
};
// The same, with the result written where outputs say once the reports are.
[[noreturn]] void RunWithSettings(Console& console, const Settings& settings, const RunRules& rules,
                                  const ResultOutputs& outputs);

// Runs the phases of an analysis run. A broken invariant that the chess rules or the move
// notation find on the way ends the run through the error reporter, with its line for the
// coded message, the number and the reference ("Fatal Error: Logic Error #0999 5019"); an
// inconsistency the matching finds (any other InvariantError) ends it through
// TerminatingError with its message.
void RunPhases(ErrorReporter& reporter, const std::function<void()>& phases);
// Runs a step before the phases (the settings step, the settings file of --ini): an
// InvariantError it meets ends the program through TerminatingError with its message, as in
// the phases.
void RunBeforeThePhases(const std::function<void()>& step);

// Runs the program on the given console and gives its exit code.
int RunProgram(Console& console);
// The same for the arguments after the program's name: with none, the dialogue as above;
// with any, one run from the command line.
int RunProgram(Console& console, const std::vector<std::string>& args);

}  // namespace korva
