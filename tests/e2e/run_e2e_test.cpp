// Whole runs of the built program: KORVA.Ini in a fresh directory, the user accepts the
// settings menu with Enter, then types what the run asks for.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "chess/position.h"
#include "e2e/e2e_support.h"
#include "gametext/move_notation.h"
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
    SettingsRecord settings = korva::testing::RunSettings("Key.txt", {"Games.txt"}, 1);
    e2e::WriteSettingsFile(dir, settings);
    e2e::RunResult plain = e2e::RunProgramIn(dir, "\n\n");
    e2e::RunResult timed = e2e::RunProgramIn(dir, "\n\n", {{"KORVA_PHASE_TIMES", "1"}});
    ASSERT_NE(e2e::AfterSettingsMenu(plain.output), "");
    EXPECT_EQ(timed.output, plain.output);
    EXPECT_EQ(plain.errors, "");
    EXPECT_NE(timed.errors.find("phase total"), std::string::npos) << timed.errors;
}

// The position key has 16 bits, so different boards share keys: after 1.b4 c5 2.Nh3 Nf6 the
// key is that of 1.e4 e5 2.Nf3 Nc6. A game is matched only when its board is the target's,
// whatever its key.
TEST(RunProgram, TwoBoardsUnderOneKeyAreTwoPositions) {
    const auto after = [](std::initializer_list<const char*> tokens) {
        Position position;
        for (const char* token : tokens) EXPECT_EQ(ApplyMoveToken(position, token), kNoMoveError);
        BoardImage image;
        position.copyImage(image, true);
        return std::pair(position.positionKey(), image);
    };
    const auto line = after({"e4", "e5", "Nf3", "Nc6"});
    const auto other = after({"b4", "c5", "Nh3", "Nf6"});
    ASSERT_EQ(line.first, other.first);
    ASSERT_NE(line.second, other.second);

    const std::string reaching = "[Event \"A\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n\n";
    const std::string sharingTheKey = "[Event \"B\"]\n\n1. b4 c5 2. Nh3 Nf6 3. e3 e6 *\n\n";
    const auto reportsOf = [](const std::string& games) {
        e2e::TempDir dir;
        dir.write("Key.txt", "1. e4 e5 2. Nf3 Nc6 *\n");
        dir.write("Games.txt", games);
        e2e::WriteSettingsFile(dir, korva::testing::RunSettings("Key.txt", {"Games.txt"}, 3));
        const e2e::RunResult result = e2e::RunProgramIn(dir, "\n\n");
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return dir.read("LineRpt1.txt") + dir.read("LineRpt2.txt");
    };
    const std::string both = reportsOf(reaching + sharingTheKey);
    EXPECT_NE(both.find("{1*1} 1.e4 e5 Nf3 Nc6 *"), std::string::npos) << both;
    EXPECT_EQ(both, reportsOf(reaching));
    EXPECT_EQ(reportsOf(sharingTheKey).find('*'), std::string::npos);
}

}  // namespace
}  // namespace korva
