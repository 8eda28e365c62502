/*
 * Scripted console input drives the ways a run can end, and the tests check the text printed, the
 * exit code and the state the window is left in. Code expected to end the program goes through
 * RunEnding, which hands back a run whose end can be read. Prompts that return to their caller are
 * instead called directly on a ScriptedConsole, with a ConsoleBinding where the prompt is reached
 * through CurrentConsole. The composing of error lines is checked by itself first, then as the
 * text that a reported error ends with.
 */
#include "console/termination.h"

#include <gtest/gtest.h>

#include "console/error_reporter.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "support/console_run.h"

namespace korva {
namespace {

using testing::ConsoleRun;
using testing::RunOnConsole;
using testing::TerminatingText;

// Runs f, which must end the program.
template <typename F>
ConsoleRun RunEnding(std::vector<std::string> input, F f) {
    ConsoleRun run = RunOnConsole(std::move(input), f);
    if (!run.end) {
        ADD_FAILURE() << "the program did not end";
        run.end = ProgramEnd{-1, WindowEnd::Closed};
    }
    return run;
}

// The leading character picks the label, and the four-character code is left out of the line.
// Numbers are padded with zeros to four places, the sign taking one of them, so -5 gives -005,
// while 10000 does not fit and becomes four asterisks. The reference is first reduced to 16 bits:
// 70000 - 65536 = 4464.
TEST(ErrorReporter, ComposesTheLines) {
    struct Case {
        const char* message;
        int32_t number;
        int32_t reference;
        const char* line;
    } cases[] = {
        {"9---Logic", 666, 8324, "Fatal Error: Logic #0666 8324"},
        {"9---Logic Error", 999, 7777, "Fatal Error: Logic Error #0999 7777"},
        {"9---Logic Error", 999, 5019, "Fatal Error: Logic Error #0999 5019"},
        {"8---Disk", 1, 2, "Severe Error: Disk #0001 0002"},
        {"3---Odd", 12, 34, "Warning: Odd #0012 Ref: 0034"},
        {"9---Big", 10000, 5, "Fatal Error: Big #**** 0005"},
        {"9---Neg", -5, 70000, "Fatal Error: Neg #-005 4464"},  // low 16 bits of 70000
        {"9---", 1, 2, "Fatal Error:  #0001 0002"},
        {"A---Letter", 1, 2, "Warning: Letter #0001 0002"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorReporter::ComposeLine(c.message, c.number, c.reference), c.line)
            << c.message;
    }
}

TEST(ErrorReporter, ReportEndsTheRunAndKeepsTheParts) {
    // Declared outside the lambda so that it outlives the ended run and its parts can still be
    // read.
    ErrorReporter reporter;
    ConsoleRun ended = RunEnding({""}, [&] { reporter.Report("9---Logic Error", 999, 5060); });
    EXPECT_EQ(ended.output, TerminatingText("Fatal Error: Logic Error #0999 5060"));
    EXPECT_EQ(ended.end->exitCode, 1);
    EXPECT_EQ(reporter.code(), "9---");
    EXPECT_EQ(reporter.text(), "Logic Error");
    EXPECT_EQ(reporter.number(), 999);
    EXPECT_EQ(reporter.reference(), 5060);
}

TEST(TerminatingError, EnterAloneEndsWithOneAndKeepsTheWindow) {
    ConsoleRun ended = RunEnding({""}, [] { TerminatingError("Logic 7021"); });
    EXPECT_EQ(ended.output, TerminatingText("Logic 7021"));
    EXPECT_EQ(ended.end->exitCode, 1);
    EXPECT_EQ(ended.end->window, WindowEnd::Inactive);
}

TEST(TerminatingError, EndOfInputIsAFailedRun) {
    EXPECT_EQ(RunEnding({}, [] { TerminatingError("Logic 7021"); }).end->exitCode, 1);
}

TEST(TerminatingError, TypedTextOpensTheFatalWindow) {
    // The first line typed opens the window and the empty second one closes it.
    ConsoleRun ended = RunEnding({"x", ""}, [] { TerminatingError("LineRpt1.txt"); });
    EXPECT_EQ(ended.end->exitCode, 999);
    EXPECT_EQ(ended.end->window, WindowEnd::Inactive);
    const std::string& out = ended.output;
    EXPECT_NE(out.find("FATALD"), std::string::npos);
    EXPECT_NE(out.find("| LineRpt1.txt "), std::string::npos);
    EXPECT_NE(out.find(" Press Enter to close "), std::string::npos);
    // The window closes at end of input too.
    EXPECT_EQ(RunEnding({"typed"}, [] { TerminatingError("m"); }).end->exitCode, 999);
}

TEST(FatalWindow, WrapsLongMessagesInsideTheBox) {
    std::string message;
    // Words 0 to 9 take 6 characters each with their space and words 10 to 37 take 7, so word37
    // ends at 60 + 196 - 1 = 255, the last character kept.
    for (int i = 0; i < 40; ++i) message += "word" + std::to_string(i) + " ";
    ConsoleRun ended = RunEnding({}, [&] { ShowFatalWindow(CurrentConsole(), message); });
    std::size_t width = 0;
    std::size_t start = 1;  // the output begins with an empty line
    while (start < ended.output.size()) {
        std::size_t end = ended.output.find('\n', start);
        std::string line = ended.output.substr(start, end - start);
        // The first line sets the width that the later ones must match, so a wrapped line that is
        // too long or not padded shows up.
        if (width == 0) width = line.size();
        EXPECT_EQ(line.size(), width) << line;
        start = end + 1;
    }
    // The message is cut at 255 characters.
    EXPECT_NE(ended.output.find("word37"), std::string::npos);
    EXPECT_EQ(ended.output.find("word38"), std::string::npos);
}

TEST(Prompts, AskYesNoReadsTheFirstCharacter) {
    struct Case {
        const char* answer;
        bool yes;
    } cases[] = {{"", false}, {"y", true}, {"Yes", true}, {"n", false}, {"x", false}};
    // Only a leading y or Y counts as yes here; an empty answer and an unknown letter both mean
    // no.
    for (const Case& c : cases) {
        ScriptedConsole console({c.answer});
        ConsoleBinding binding(console);
        EXPECT_EQ(AskYesNo(CurrentConsole()), c.yes) << c.answer;
    }
    for (const char* quit : {"q", "Quit"}) {
        ConsoleRun ended = RunEnding({quit}, [] { AskYesNo(CurrentConsole()); });
        EXPECT_EQ(ended.end->exitCode, 0);
        EXPECT_EQ(ended.end->window, WindowEnd::Closed);
    }
}

TEST(Prompts, PressEnterToContinueAndBeep) {
    ScriptedConsole console({"anything"});
    ConsoleBinding binding(console);
    PressEnterToContinue(console);
    Beep(console);
    EXPECT_EQ(console.output(), "\n Press Enter to continue... \a");
    // The typed text is consumed and ignored, and nothing is left for a later prompt.
    EXPECT_EQ(console.pendingInput(), 0u);
}

TEST(Prompts, EndOfInputInADialogueQuits) {
    // The exit code is 0, as for a typed q, whereas TerminatingError gives 1 at end of input.
    EXPECT_EQ(RunEnding({}, [] { AskYesNo(CurrentConsole()); }).end->exitCode, 0);
}

}  // namespace
}  // namespace korva
