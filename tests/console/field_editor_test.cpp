/*
 * Runs EditField and FilePrompt against scripted input and checks the resulting value, the text
 * shown, the number of lines read and how the run ended. Each test hands its input lines to a
 * helper, which makes the call through RunOnConsole and returns the edited value together with the
 * record of the run. The EditField tests come first, because FilePrompt shows the same editor
 * before it looks for the file, and its expected output starts with the editor's lines. In both
 * groups a run that ends the program shows up as a value in run.end, so the test can go on to
 * check the exit code.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/scripted_console.h"
#include "support/console_run.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::ConsoleRun;
using testing::EditorShows;
using testing::RunOnConsole;

// As wide as the label "Line report file name" (21 characters) with its leading blank, so the
// input's " > " stands exactly under the one before the value.
const std::string k22(22, ' ');

// The value after the edit, with the record of the console run that produced it.
struct EditOutcome {
    std::string value;
    ConsoleRun run;
};

// Works on its own copy of value: the lambda captures it by reference, EditField changes it in
// place, and the copy is returned after the run.
EditOutcome Edit(const std::string& label, std::string value, std::vector<std::string> lines) {
    ConsoleRun run =
        RunOnConsole(std::move(lines), [&] { EditField(CurrentConsole(), label, value); });
    return {value, std::move(run)};
}

// One line of input per pass. An empty last line is the Enter that accepts the value; cases
// without it expect the editor to return on its own.
struct EditCase {
    const char* what;
    std::string value;
    std::vector<std::string> input;
    std::string expected;
};

// Input lies over the value position by position: a leading blank keeps the character beneath,
// another character replaces it, and trailing blanks or asterisks blank it out. Runs of blanks
// then shrink to one and those at the ends go. "Game  " over "Trial01.txt" blanks the l and the 0,
// giving "Game  1.txt" and then "Game 1.txt". Blanks restore the starting value only when they
// cover the whole field; a single one over a longer value erases its first character.
TEST(EditField, UnderwritesTheValue) {
    const std::vector<EditCase> cases = {
        {"seven blanks and 2 change the eighth character",
         "LineRpt1.txt",
         {"       2", ""},
         "LineRpt2.txt"},
        {"a shorter name with an extension blanks out the rest",
         "LineRpt1.txt",
         {"Games.txt", ""},
         "Games.txt"},
        {"a shorter input without an extension keeps the rest",
         "LineRpt1.txt",
         {"Games", ""},
         "Gamespt1.txt"},
        {"a single blank removes the first character", "LineRpt1.txt", {" ", ""}, "ineRpt1.txt"},
        {"all blanks restore the starting value",
         "LineRpt1.txt",
         {std::string(12, ' '), ""},
         "LineRpt1.txt"},
        {"blanks beyond the value restore too", "Ab", {"      ", ""}, "Ab"},
        {"trailing blanks erase", "Trial01.txt", {"Game  ", ""}, "Game 1.txt"},
        {"asterisks blank out and the value collapses",
         "LineRpt1.txt",
         {"    ***", ""},
         "Line 1.txt"},
        {"a longer input extends the value", "Games", {"     1.pgn", ""}, "Games1.pgn"},
        {"an input as long as the value replaces it", "B.txt", {"A.txt", ""}, "A.txt"},
        {"several passes build on each other",
         "Trial01.txt",
         {"      2", "    s", ""},
         "Trias02.txt"},
        {"a restore after a change goes back to the starting value",
         "Trial01.txt",
         {"      2", std::string(11, ' '), ""},
         "Trial01.txt"},
        {"Enter alone keeps an empty value", "", {""}, ""},
        {"h gives H at once", "LineRpt1.txt", {"h"}, "H"},
        {"q gives Q at once", "LineRpt1.txt", {"q"}, "Q"},
        {"H stays H", "LineRpt1.txt", {"H"}, "H"},
        {"Q stays Q", "x", {"Q"}, "Q"},
        {"a single asterisk gives the asterisk", "LineRpt1.txt", {"*"}, "*"},
        {"a single other letter is overlaid", "LineRpt1.txt", {"X", ""}, "XineRpt1.txt"},
        {"a tab counts as a character and collapses to a blank", "ab", {"\t", ""}, "b"},
        {"an uncollapsed value is collapsed by a change", " a  b ", {"c", ""}, "ca b"},
    };
    for (const EditCase& c : cases) {
        EditOutcome outcome = Edit("Label", c.value, c.input);
        EXPECT_EQ(outcome.value, c.expected) << c.what;
        EXPECT_FALSE(outcome.run.end.has_value()) << c.what;
        // The count of reads shows that h, q and * return without a confirming Enter, while every
        // other case needs the empty line.
        EXPECT_EQ(outcome.run.reads, static_cast<int>(c.input.size())) << c.what;
    }
}

// The instruction line appears only in the first pass, and "(press Enter if ok)" only from the
// second on.
TEST(EditField, ShowsTheValueUnderItsLabelAndAgainAfterEachChange) {
    EditOutcome outcome = Edit("Line report file name", "LineRpt1.txt", {"       2", ""});
    EXPECT_EQ(outcome.run.output,
              "\n Underwrite with changes or press Enter to accept.\n"
              "\n Line report file name > LineRpt1.txt\n" +
                  k22 + " > " + "\n Line report file name > LineRpt2.txt (press Enter if ok)\n" +
                  k22 + " > ");
}

// Each letter replaces the first character and starts another pass. H is left out of the sequence
// because a lone H would end the edit at once.
TEST(EditField, HintsAppearInPassesThreeFiveAndSeven) {
    EditOutcome outcome = Edit("L", "abc", {"B", "C", "D", "E", "F", "G", "I", ""});
    EXPECT_EQ(outcome.value, "Ibc");
    const std::string use = "\n (use asterisks (*) to blank-out, delete, collapse, and shorten)\n";
    const std::string fill = " (fill the entire field with spaces to restore the original text)\n";
    const std::string ok = " (press Enter if ok)\n   > ";
    EXPECT_EQ(outcome.run.output,
              "\n Underwrite with changes or press Enter to accept.\n"
              "\n L > abc\n   > "
              "\n L > Bbc" +
                  ok +                              // pass 2
                  use + "\n L > Cbc" + ok +         // pass 3
                  "\n L > Dbc" + ok +               // pass 4
                  use + fill + "\n L > Ebc" + ok +  // pass 5
                  "\n L > Fbc" + ok +               // pass 6
                  use + fill + "\n L > Gbc" + ok +  // pass 7
                  "\n L > Ibc" + ok);               // pass 8
}

// The x is taken as a change, so a second pass starts and finds no line to read.
TEST(EditField, EndOfInputEndsTheProgramQuietly) {
    EditOutcome outcome = Edit("L", "abc", {"x"});
    ASSERT_TRUE(outcome.run.end.has_value());
    EXPECT_EQ(outcome.run.end->exitCode, kExitNormal);
}

TEST(EditField, InputIsCutAtSixtyThreeCharacters) {
    EditOutcome outcome = Edit("L", "", {std::string(70, 'a'), ""});
    EXPECT_EQ(outcome.value, std::string(63, 'a'));
}

// accepted stays empty when the program ends inside FilePrompt, which sets it apart from a
// returned false.
struct PromptOutcome {
    std::optional<bool> accepted;
    std::string name;
    bool changed = false;
    ConsoleRun run;
};

PromptOutcome Prompt(std::string name, std::vector<std::string> lines) {
    PromptOutcome outcome;
    outcome.run = RunOnConsole(std::move(lines), [&] {
        outcome.accepted = FilePrompt(CurrentConsole(), "File 1", name, outcome.changed);
    });
    // Copied after the run rather than in the lambda, so the name is recorded even when the prompt
    // ended the program.
    outcome.name = name;
    return outcome;
}

// The editor's lines for the label "File 1" showing name in its first pass.
std::string EditorStart(const std::string& name) {
    return EditorShows("File 1", name);
}

// A named string rather than a temporary, so the c_str() pointers kept in the EndsTheProgram table
// stay valid.
const std::string kNotFoundTail = " could not be found. Try again? y/n > ";
const std::string kExclude =
    "\n If this file is the last in a series it can be excluded.\n\n Exclude this file? y/n > ";

// Trial01.txt is the file that exists in these tests; Trial03.txt stands for a missing one. dir_
// is constructed before SetUp runs, so the directory is in place when the file is written.
class FilePromptTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::TempWorkDir::WriteFile("Trial01.txt"); }
    testing::TempWorkDir dir_;
};

TEST_F(FilePromptTest, AcceptsAnExistingFile) {
    PromptOutcome outcome = Prompt("Trial01.txt", {""});
    EXPECT_EQ(outcome.accepted, true);
    EXPECT_EQ(outcome.name, "Trial01.txt");
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(outcome.run.output, EditorStart("Trial01.txt"));
}

// A false result means the caller has to prompt again. changed follows what the user typed, not
// whether the name differs afterwards: collapsing blanks, turning an empty name into * or
// excluding an untouched missing file leave it false. Changing Trial01.txt to Trial03.txt and then
// excluding it gives true.
TEST_F(FilePromptTest, ResultsOfOnePass) {
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::string> input;
        bool accepted;
        std::string result;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"empty name kept becomes *", "", {""}, true, "*", false},
        {"a single * means no file", "Trial01.txt", {"*"}, true, "*", true},
        {"a name changed to an existing file",
         "Trial09.txt",
         {"      1", ""},
         true,
         "Trial01.txt",
         true},
        {"an uncollapsed name is collapsed first",
         "  Trial01.txt ",
         {""},
         true,
         "Trial01.txt",
         false},
        {"a missing file tried again", "Trial03.txt", {"", "y"}, false, "Trial03.txt", false},
        {"a missing file tried again with Y",
         "Trial03.txt",
         {"", "Yes"},
         false,
         "Trial03.txt",
         false},
        {"a missing file excluded", "Trial03.txt", {"", "n", "y"}, true, "*", false},
        {"a changed missing name excluded",
         "Trial01.txt",
         {"      3", "", "n", "y"},
         true,
         "*",
         true},
        {"a wildcard name matching a file exists", "Trial*.txt", {""}, true, "Trial*.txt", false},
    };
    for (const Case& c : cases) {
        PromptOutcome outcome = Prompt(c.name, c.input);
        EXPECT_FALSE(outcome.run.end.has_value()) << c.what;
        EXPECT_EQ(outcome.accepted, c.accepted) << c.what;
        EXPECT_EQ(outcome.name, c.result) << c.what;
        EXPECT_EQ(outcome.changed, c.changed) << c.what;
        // No line may be left over, which pins down how many questions were asked.
        EXPECT_EQ(outcome.run.unread, 0u) << c.what;
    }
}

TEST_F(FilePromptTest, MissingFileExcludedTranscript) {
    PromptOutcome outcome = Prompt("Trial03.txt", {"", "n", "y"});
    EXPECT_EQ(outcome.run.output,
              EditorStart("Trial03.txt") + "\n File Trial03.txt" + kNotFoundTail + kExclude);
}

// Both calls share one console: the first takes "" and "y", the second "      1" and "", which
// turns the 3 of Trial03.txt into a 1.
TEST_F(FilePromptTest, MissingFileTriedAgainShowsTheNameOnceMore) {
    ScriptedConsole console({"", "y", "      1", ""});
    ConsoleBinding binding(console);
    std::string name = "Trial03.txt";
    // Starts as true to show that FilePrompt clears the flag itself when nothing was edited.
    bool changed = true;
    EXPECT_FALSE(FilePrompt(CurrentConsole(), "File 1", name, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(console.output(), EditorStart("Trial03.txt") + "\n File Trial03.txt" + kNotFoundTail);
    console.clearOutput();
    EXPECT_TRUE(FilePrompt(CurrentConsole(), "File 1", name, changed));
    EXPECT_EQ(name, "Trial01.txt");
    EXPECT_TRUE(changed);
    EXPECT_EQ(console.output().substr(0, EditorStart("Trial03.txt").size()),
              EditorStart("Trial03.txt"));
}

// Anything but a yes at the exclude question ends the program normally, Enter included. Enter at
// the try-again question counts as n and leads on to the exclude question, whereas q ends the
// program right there.
TEST_F(FilePromptTest, EndsTheProgram) {
    struct Case {
        const char* what;
        std::vector<std::string> input;
        int exitCode;
        const char* lastText;
    };
    const std::vector<Case> cases = {
        {"Enter at both questions", {"", "", ""}, kExitNormal, " Exclude this file? y/n > "},
        {"n at the exclude question", {"", "n", "n"}, kExitNormal, " Exclude this file? y/n > "},
        {"q at the try-again question", {"", "q"}, kExitNormal, kNotFoundTail.c_str()},
        {"Q at the exclude question", {"", "n", "Q"}, kExitNormal, " Exclude this file? y/n > "},
        {"end of input at the question", {""}, kExitNormal, kNotFoundTail.c_str()},
    };
    for (const Case& c : cases) {
        PromptOutcome outcome = Prompt("Trial03.txt", c.input);
        ASSERT_TRUE(outcome.run.end.has_value()) << c.what;
        EXPECT_EQ(outcome.run.end->exitCode, c.exitCode) << c.what;
        std::string last = c.lastText;
        // Stops before the subtraction below, which would wrap around for an output shorter than
        // the expected ending.
        ASSERT_GE(outcome.run.output.size(), last.size()) << c.what;
        // Comparing the end of the output shows that nothing is printed after the question that
        // ended the program.
        EXPECT_EQ(outcome.run.output.substr(outcome.run.output.size() - last.size()), last)
            << c.what;
    }
}

// A lone * means no file and Trial*.txt is accepted as a pattern, but a name that starts with *
// and goes on is an error, with the failed-run exit code instead of the normal one.
TEST_F(FilePromptTest, BadNameIsReported) {
    PromptOutcome outcome = Prompt("*abc", {"", ""});
    ASSERT_TRUE(outcome.run.end.has_value());
    EXPECT_EQ(outcome.run.end->exitCode, kExitFailedRun);
    EXPECT_NE(outcome.run.output.find("\nTerminating Error: ***bad file name\n"),
              std::string::npos);
}

}  // namespace
}  // namespace korva
