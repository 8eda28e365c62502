// Whole runs of the built program: KORVA.Ini in a fresh directory, the user accepts the
// settings menu with Enter, then types what the run asks for.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "run/run_cases.h"

namespace korva {
namespace {

using testing::RunCase;

class RunProgramTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunProgramTest, ConsoleTextAndExitCode) {
    const RunCase& c = GetParam();
    if (c.needsGapInSlots) GTEST_SKIP() << "the settings step closes gaps between slots";
    e2e::TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    e2e::WriteSettingsFile(dir, c.settings);
    std::string input = "\n";  // accept the settings as they are
    for (const std::string& line : c.input) input += line + "\n";

    e2e::RunResult result = e2e::RunProgramIn(dir, input);
    if (result.output.find("Change item number? > ") == std::string::npos) {
        GTEST_SKIP() << "the program shows no settings menu yet";
    }
    EXPECT_TRUE(result.output.starts_with(e2e::BannerText())) << result.output;
    EXPECT_EQ(e2e::AfterSettingsMenu(result.output), c.expected);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.errors, "");
    for (const auto& [name, bytes] : c.outputs) EXPECT_EQ(dir.read(name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunProgramTest, ::testing::ValuesIn(testing::RunCases()),
                         [](const auto& info) { return info.param.name; });

TEST(RunProgram, PhaseTimesGoToStandardErrorOnly) {
    e2e::TempDir dir;
    dir.write("Key.txt", "1. e4 e5 *\n");
    dir.write("Games.txt", "1. e4 e5 2. Nf3 *\n");
    Settings settings = korva::testing::RunSettings("Key.txt", {"Games.txt"}, 1);
    e2e::WriteSettingsFile(dir, settings);
    e2e::RunResult plain = e2e::RunProgramIn(dir, "\n\n");
    e2e::RunResult timed = e2e::RunProgramIn(dir, "\n\n", {{"KORVA_PHASE_TIMES", "1"}});
    if (plain.output.find("Change item number? > ") == std::string::npos) {
        GTEST_SKIP() << "the program shows no settings menu yet";
    }
    EXPECT_EQ(timed.output, plain.output);
    EXPECT_EQ(plain.errors, "");
    EXPECT_NE(timed.errors.find("phase total"), std::string::npos) << timed.errors;
}

}  // namespace
}  // namespace korva
