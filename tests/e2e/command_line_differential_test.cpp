// Every whole run of the dialogue's table, run twice more from the command line with
// "--limits classic --strict": once with the options that say what its KORVA.Ini says, once
// with "--ini KORVA.Ini". Each leaves the same report files, byte for byte, ends with the
// same exit code (a fatal-error window's 231 is 1 on the command line, where nothing is
// typed) and writes to standard error the dialogue's console text without its prompts and
// its bell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "run/run_cases.h"

namespace korva {
namespace {

using testing::RunCase;

// The options that stand for the case's settings, its search files after them.
std::vector<std::string> OptionsOf(const SettingsRecord& s) {
    return e2e::WithSearchFiles(e2e::CommandLineOptionsOf(s), s);
}

struct Outcome {
    e2e::RunResult result;
    std::vector<std::string> files;  // the case's output files, in its order
};

Outcome RunIn(const RunCase& c, const std::vector<std::string>& args, const std::string& input) {
    e2e::TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    e2e::WriteSettingsFile(dir, c.settings);
    const std::string ini = dir.read(kSettingsFileName);
    Outcome outcome;
    outcome.result = args.empty() ? e2e::RunProgramIn(dir, input) : e2e::RunCommandIn(dir, args);
    for (const auto& [name, bytes] : c.outputs) outcome.files.push_back(dir.read(name));
    for (const char* name : {"LineRpt1.txt", "LineRpt2.txt"})
        outcome.files.push_back(dir.read(name));
    EXPECT_EQ(dir.read(kSettingsFileName), ini) << "KORVA.Ini changed";
    return outcome;
}

class CommandLineDifferential : public ::testing::TestWithParam<RunCase> {};

TEST_P(CommandLineDifferential, SameReportsExitCodeAndConsoleText) {
    const RunCase& c = GetParam();
    std::string input = "\n";  // the settings accepted as they are
    for (const std::string& line : c.input) input += line + "\n";
    const Outcome dialogue = RunIn(c, {}, input);
    const int exitCode = dialogue.result.exitCode == 0 ? 0 : 1;
    const std::string console = e2e::WithoutPrompts(e2e::AfterSettingsMenu(dialogue.result.output));
    ASSERT_FALSE(console.empty()) << dialogue.result.output;

    const std::vector<std::string> fromIni = {"--ini", kSettingsFileName, "--limits", "classic",
                                              "--strict"};
    for (const std::vector<std::string>& args : {OptionsOf(c.settings), fromIni}) {
        SCOPED_TRACE(args.front() == "--ini" ? "--ini" : "options");
        const Outcome line = RunIn(c, args, "");
        EXPECT_EQ(line.result.exitCode, exitCode);
        EXPECT_EQ(line.result.output, "");
        EXPECT_EQ(line.result.errors, console);
        EXPECT_EQ(line.files, dialogue.files);
    }
}

// A run with no search file at all is a usage error on the command line; gaps between the
// slots never reach the run through the program.
std::vector<RunCase> Cases() {
    std::vector<RunCase> cases;
    for (RunCase& c : testing::RunCases()) {
        if (!c.needsGapInSlots && e2e::SearchesAFile(c.settings)) cases.push_back(std::move(c));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineDifferential, ::testing::ValuesIn(Cases()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace korva
