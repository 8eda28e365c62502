/*
 * Plays whole runs of the program on a scripted console and compares what they leave behind:
 * console text, exit code, unread input and written files. RunCases() supplies the parameterized
 * cases, and each becomes a test under its own name. The code under test takes no console
 * argument, so a ConsoleBinding has to be in place before it is called.
 */
#include "run/run_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_work_dir.h"
#include "run/run_cases.h"
#include "run/run_test_support.h"

namespace korva {
namespace {

using testing::RunCase;

// Binary mode keeps line ends as written, so outputs are compared byte for byte. A file that
// cannot be opened reads as empty text.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class RunDriverTest : public ::testing::TestWithParam<RunCase> {};

// Each case runs in a fresh working directory on a scripted console, from the first step
// after the settings step.
TEST_P(RunDriverTest, ConsoleTextAndExitCode) {
    const RunCase& c = GetParam();
    korva::testing::TempWorkDir dir;
    for (const auto& [name, bytes] : c.files) korva::testing::TempWorkDir::WriteFile(name, bytes);
    ScriptedConsole console(c.input);
    ConsoleBinding binding(console);
    // The run ends by throwing ProgramEnd, which becomes the exit code here; a run that simply
    // returns gives -100 and fails the test.
    int exitCode = testing::ExitCodeOf([&] { RunWithSettings(c.settings); });
    EXPECT_EQ(console.output(), c.expected);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(console.pendingInput(), 0u) << "every line typed is read";
    for (const auto& [name, bytes] : c.outputs) EXPECT_EQ(ReadFile(name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunDriverTest, ::testing::ValuesIn(testing::RunCases()),
                         [](const auto& info) { return info.param.name; });

TEST(ShowBanner, Lines) {
    ScriptedConsole console;
    ConsoleBinding binding(console);
    ShowBanner();
    const std::string margin(11, ' ');
    EXPECT_EQ(console.output(), "\n" + margin + "                 KORVA\n" + margin +
                                    "              Version 1.5.1\n" + margin +
                                    "           Repertoire Analyis\n\n" + margin +
                                    std::string(42, '_') + "\n");
}

TEST(TerminateRun, EndOfInputEndsWithTheFailedRunCode) {
    // With nothing typed, the wait for Enter meets the end of input at once, and the exit code is
    // still 1.
    ScriptedConsole console;
    ConsoleBinding binding(console);
    RunErrors errors{"first", ""};
    EXPECT_EQ(testing::ExitCodeOf([&] { TerminateRun(errors); }), 1);
    EXPECT_EQ(console.output(), "\n first\n\n Program Terminating. Press Enter... ");
}

}  // namespace
}  // namespace korva
