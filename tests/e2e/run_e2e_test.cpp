// Whole runs of the built program: KORVA.Ini in a fresh directory, the user accepts the
// settings menu with Enter, then types what the run asks for.
#include <gtest/gtest.h>

#include <vector>

#include "e2e/e2e_support.h"
#include "run/run_cases.h"

namespace korva {
namespace {

using testing::RunCase;

class RunProgramTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunProgramTest, ConsoleTextAndExitCode) {
    const RunCase& c = GetParam();
    e2e::TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    e2e::WriteSettingsFile(dir, c.settings);
    std::string input = "\n";  // accept the settings as they are
    for (const std::string& line : c.input) input += line + "\n";

    e2e::RunResult result = e2e::RunProgramIn(dir, input);
    EXPECT_TRUE(result.output.starts_with(e2e::BannerText())) << result.output;
    EXPECT_EQ(e2e::AfterSettingsMenu(result.output), c.expected);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.errors, "");
    for (const auto& [name, bytes] : c.outputs) EXPECT_EQ(dir.read(name), bytes) << name;
}

// A gap between filled search slots cannot reach the run through the program: the settings
// step closes it first. Those cases run in process only.
std::vector<RunCase> ProgramCases() {
    std::vector<RunCase> cases;
    for (RunCase& c : testing::RunCases()) {
        if (!c.needsGapInSlots) cases.push_back(std::move(c));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunProgramTest, ::testing::ValuesIn(ProgramCases()),
                         [](const auto& row) { return row.param.name; });

TEST(RunProgram, PhaseTimesGoToStandardErrorOnly) {
    e2e::TempDir dir;
    dir.write("Key.txt", "1. e4 e5 *\n");
    dir.write("Games.txt", "1. e4 e5 2. Nf3 *\n");
    Settings settings = korva::testing::RunSettings("Key.txt", {"Games.txt"}, 1);
    e2e::WriteSettingsFile(dir, settings);
    e2e::RunResult plain = e2e::RunProgramIn(dir, "\n\n");
    e2e::RunResult timed = e2e::RunProgramIn(dir, "\n\n", {{"KORVA_PHASE_TIMES", "1"}});
    ASSERT_NE(e2e::AfterSettingsMenu(plain.output), "");
    EXPECT_EQ(timed.output, plain.output);
    EXPECT_EQ(plain.errors, "");
    EXPECT_NE(timed.errors.find("phase total"), std::string::npos) << timed.errors;
}

}  // namespace
}  // namespace korva
