#include "app/run_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "chess/broken_invariant.h"
#include "console/error_reporter.h"
#include "run/matching_inconsistency.h"
#include "run/run_cases.h"
#include "run/run_result.h"
#include "run/run_test_support.h"
#include "settings/settings_file.h"
#include "support/console_run.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::RunCase;

// Binary mode keeps CR LF pairs as they are, so outputs are compared byte for byte. A file that
// cannot be opened reads as empty.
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
    int exitCode = testing::ExitCodeOf([&] { RunWithSettings(console, ToSettings(c.settings)); });
    EXPECT_EQ(console.output(), c.expected);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(console.pendingInput(), 0u) << "every line typed is read";
    for (const auto& [name, bytes] : c.outputs) EXPECT_EQ(ReadFile(name), bytes) << name;
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RunDriverTest, ::testing::ValuesIn(testing::RunCases()),
                         [](const auto& row) { return row.param.name; });

TEST(ShowBanner, Lines) {
    ScriptedConsole console;
    ConsoleBinding binding(console);
    ShowBanner(console);
    const std::string margin(11, ' ');
    EXPECT_EQ(console.output(), "\n" + margin + "                 KORVA\n" + margin +
                                    "              Version 1.5.1\n" + margin +
                                    "           Repertoire Analyis\n\n" + margin +
                                    std::string(42, '_') + "\n");
}

TEST(TerminateRun, EndOfInputEndsWithTheFailedRunCode) {
    ScriptedConsole console;
    ConsoleBinding binding(console);
    RunFailure failure{"first", ""};
    EXPECT_EQ(testing::ExitCodeOf([&] { TerminateRun(console, failure); }), 1);
    EXPECT_EQ(console.output(), "\n first\n\n Program Terminating. Press Enter... ");
}

// A broken invariant found in a phase ends the run with the error reporter's line: Enter
// alone ends with the failed-run code, anything typed opens the fatal-error window.
TEST(RunPhases, ABrokenInvariantEndsTheRunThroughTheReporter) {
    // The first number is padded to four digits, so 999 prints as #0999, and the "9---" prefix is
    // not shown. In the last case "x" opens the window and the empty line answers it; the exit
    // code is 999 although the error's number is 666.
    struct Case {
        BrokenInvariant broken;
        std::vector<std::string> input;
        const char* line;
        int exitCode;
    };
    const Case cases[] = {
        {{"9---Logic Error", 999, 5019}, {""}, "Fatal Error: Logic Error #0999 5019", 1},
        {{"9---Logic Error", 999, 7777}, {""}, "Fatal Error: Logic Error #0999 7777", 1},
        {{"9---Logic", 666, 8324}, {"x", ""}, "Fatal Error: Logic #0666 8324", 999},
    };
    for (const Case& c : cases) {
        ErrorReporter reporter;
        const testing::ConsoleRun run =
            testing::RunOnConsole(c.input, [&] { RunPhases(reporter, [&] { throw c.broken; }); });
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(run.end.has_value()) << c.line;
        EXPECT_EQ(run.end->exitCode, c.exitCode) << c.line;
        // Keeps the text through "Halt...", which is 7 characters long, and so ignores what the
        // window prints later. If it is missing, npos + 7 wraps to 6 and the short text fails the
        // comparison.
        EXPECT_EQ(run.output.substr(0, run.output.find("Halt...") + 7),
                  testing::TerminatingText(c.line));
        EXPECT_EQ(run.unread, 0u) << c.line;
        EXPECT_EQ(reporter.reference(), c.broken.reference());
    }
}

// Any other broken invariant (an inconsistency of the matching, a text routine asked what it
// cannot answer) ends the run through TerminatingError with its message.
TEST(RunPhases, AnInvariantErrorEndsTheRunWithItsMessage) {
    const std::function<void()> throws[] = {
        [] { throw MatchingInconsistency("Logic 7732"); },
        [] { throw InvariantError("Logic 7732"); },
    };
    for (const std::function<void()>& phases : throws) {
        ErrorReporter reporter;
        const testing::ConsoleRun run =
            testing::RunOnConsole({""}, [&] { RunPhases(reporter, phases); });
        ASSERT_TRUE(run.end.has_value());
        EXPECT_EQ(run.end->exitCode, 1);
        EXPECT_EQ(run.output, testing::TerminatingText("Logic 7732"));
    }
}

// Before the phases too (the settings step, the settings file of --ini), as in the dialogue's
// and the command line's ways of ending.
TEST(RunBeforeThePhases, AnInvariantErrorEndsTheProgramWithItsMessage) {
    const testing::ConsoleRun dialogue = testing::RunOnConsole(
        {""}, [] { RunBeforeThePhases([] { throw InvariantError("INI logic #7399"); }); });
    ASSERT_TRUE(dialogue.end.has_value());
    EXPECT_EQ(dialogue.end->exitCode, 1);
    EXPECT_EQ(dialogue.output, testing::TerminatingText("INI logic #7399"));

    ScriptedConsole console;
    console.setInteraction(Interaction::CommandLine(true));
    ConsoleBinding binding(console);
    EXPECT_EQ(testing::ExitCodeOf(
                  [] { RunBeforeThePhases([] { throw InvariantError("INI logic #7399"); }); }),
              1);
    EXPECT_EQ(console.output(), "\nTerminating Error: INI logic #7399\n");
    EXPECT_EQ(console.reads(), 0);
}

// With the rules that leave a bad game out, the run goes on without it; a bad game of the
// Line Key file, searched as well, still ends the run.
TEST(RunWithRules, LeavesOutBadGamesButNeverThoseOfTheLineKeyFile) {
    struct Case {
        const char* what;
        std::string keyFile;
        int exitCode;
        std::string report;  // empty: none is written
        std::string lastLines;
    } cases[] = {
        {"a bad game of a search file", "1. e4 e5 *\n", 0, "\n 1 {3*3} 1.e4 e5 *\n", "\n Done... "},
        {"a bad game of the Line Key file", "1. e4 e5 *\n1. e4 Zz5 *\n", 1, "",
         " (1...Zz5) bad move : unknown notation\n Error occurred in Key.pgn\n\n"
         " Program Terminating. Press Enter... "},
    };
    for (const Case& c : cases) {
        korva::testing::TempWorkDir dir;
        korva::testing::TempWorkDir::WriteFile("Key.pgn", c.keyFile);
        korva::testing::TempWorkDir::WriteFile(
            "Games.pgn", "1. e4 e5 *\n1. d4 Zz5 *\n1. e4 e5 Nf3 *\n\n1. e4 Qxe7 *\n");
        Settings settings;
        settings.lineKeyFile = "Key.pgn";
        settings.searchFiles = {"Key.pgn", "Games.pgn"};
        settings.reports.line = true;
        settings.lineReportFile = "Lines.txt";
        ScriptedConsole console({""});
        ConsoleBinding binding(console);
        RunRules rules;
        rules.badGames = BadGamePolicy::LeaveOut;
        EXPECT_EQ(testing::ExitCodeOf([&] { RunWithSettings(console, settings, rules); }),
                  c.exitCode)
            << c.what;
        EXPECT_TRUE(console.output().ends_with(c.lastLines)) << c.what << console.output();
        EXPECT_EQ(std::filesystem::exists("Lines.txt"), !c.report.empty()) << c.what;
        if (!c.report.empty()) {
            EXPECT_EQ(ReadFile("Lines.txt"), c.report) << c.what;
        }
    }
}

TEST(RunPhases, PhasesThatEndTheProgramEndItAsTheyWould) {
    ErrorReporter reporter;
    const testing::ConsoleRun run = testing::RunOnConsole({}, [&] {
        RunPhases(reporter, [] {
            TerminateRun(CurrentConsole(), RunFailure{"No games to analyze", ""});
        });
    });
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(run.end->exitCode, 1);
    EXPECT_EQ(run.output, "\n No games to analyze\n\n Program Terminating. Press Enter... ");
}

// Without limits a file of more than 4000 games is read whole and indexed: the seam a run
// without limits goes through.
TEST(RunWithRules, WithoutLimitsEveryGameIsIndexed) {
    korva::testing::TempWorkDir dir;
    korva::testing::TempWorkDir::WriteFile("Key.pgn", "1. e4 e5 *\n");
    std::string games;
    for (int n = 0; n < 4001; ++n) games += "1. e4 e5 *\n";
    korva::testing::TempWorkDir::WriteFile("Games.pgn", games);
    Settings settings;
    settings.lineKeyFile = "Key.pgn";
    settings.searchFiles = {"Games.pgn"};
    settings.reports.line = true;
    settings.lineReportFile = "Lines.txt";
    ScriptedConsole console({""});
    ConsoleBinding binding(console);
    RunRules rules;
    rules.limits = Limits::None();
    EXPECT_EQ(testing::ExitCodeOf([&] { RunWithSettings(console, settings, rules); }), 0);
    EXPECT_NE(console.output().find(" Indexing 4001 games\n\n 4001 games indexed\n"),
              std::string::npos)
        << console.output();
    EXPECT_EQ(console.output().find("exceed"), std::string::npos);
    EXPECT_EQ(ReadFile("Lines.txt"), "\n 1 {4001*4001} 1.e4 e5 *\n");
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// A console on which memory runs out once: when the run first writes the text given.
class OutOfMemoryAt final : public ScriptedConsole {
  public:
    OutOfMemoryAt(std::string text, std::vector<std::string> lines)
        : ScriptedConsole(std::move(lines)), text_(std::move(text)) {}
    void write(std::string_view text) override {
        if (!thrown_ && text.find(text_) != std::string_view::npos) {
            thrown_ = true;
            throw std::bad_alloc();
        }
        ScriptedConsole::write(text);
    }

    void writeError(std::string_view text) override {
        if (!thrown_ && text.find(text_) != std::string_view::npos) {
            thrown_ = true;
            throw std::bad_alloc();
        }
        ScriptedConsole::writeError(text);
    }

  private:
    std::string text_;
    bool thrown_ = false;
};

// Memory that runs out anywhere (in the settings step, during the run) ends the program as a
// terminating error, "Out of memory", with the failed run's exit code: never an abort.
TEST(RunProgram, OutOfMemoryIsATerminatingError) {
    for (const char* where : {"Change item number?", " Loading games from", " Truncating"}) {
        SCOPED_TRACE(where);
        korva::testing::TempWorkDir dir;
        korva::testing::TempWorkDir::WriteFile("Key.txt", "1.e4 e5 *\n");
        SettingsRecord settings;
        SetDefaultSettings(settings);
        settings.lineKeyFile = "Key.txt";
        settings.searchFiles = {"Key.txt"};
        ASSERT_EQ(SaveSettings(settings), 0);
        OutOfMemoryAt console(where, {"", ""});
        EXPECT_EQ(RunProgram(console), kExitFailedRun);
        EXPECT_TRUE(console.output().ends_with(
            "\nTerminating Error: Out of memory\nPress Enter to Halt..."))
            << console.output();
    }
}

// The same from the command line: the terminating error's line on standard error, exit 1.
TEST(RunProgram, OutOfMemoryFromTheCommandLineIsATerminatingError) {
    for (const char* where : {" Loading games from", " Truncating"}) {
        SCOPED_TRACE(where);
        korva::testing::TempWorkDir dir;
        korva::testing::TempWorkDir::WriteFile("Key.txt", "1.e4 e5 *\n");
        OutOfMemoryAt console(where, {});
        EXPECT_EQ(RunProgram(console, {"-k", "Key.txt", "-l", "Lines.txt", "Key.txt"}),
                  kExitFailedRun);
        EXPECT_TRUE(console.errors().ends_with("\nTerminating Error: Out of memory\n"))
            << console.errors();
    }
}

}  // namespace
}  // namespace korva
