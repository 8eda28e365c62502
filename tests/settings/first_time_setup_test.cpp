/*
 * Plays the first-time settings dialogue from scripted answers and compares the console text, the
 * way it ended, the count of unread answers and the SettingsRecord it filled. The answers are
 * consumed strictly in order: Line Key file, include question, perspective, the numbered files,
 * reports, then the names of the chosen reports. One question more or less therefore shifts every
 * later answer, and this is why many tests also check the unread count. The fixture supplies the
 * folder and the record; the constants hold the exact wording, so a change to the dialogue's text
 * must be made here too.
 */
#include "settings/first_time_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_test_support.h"
#include "support/console_run.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::ConsoleRun;
using testing::EditorShows;
using testing::ExampleSettings;
using testing::ExpectSameSettings;
using testing::RunOnConsole;
using testing::TempWorkDir;

// The number is the run of digits directly before the first ".", and it goes up by one within its
// own width: 09 gives 10, while 9 or 99 would need another digit and turns into stars. A name
// without a ".", without a digit before it, or with the "." earlier than position 4 (counted from
// 1) comes back unchanged. In the path case the first "." belongs to the folder A.B, so the 01
// further on is not touched.
TEST(NextNumberedName, ProposesTheNextNameOfASeries) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Trial01.txt", "Trial02.txt"},
        {"LineRpt1.txt", "LineRpt2.txt"},
        {"Game09.pgn", "Game10.pgn"},
        {"Games9.pgn", "Games*.pgn"},     // 10 does not fit in one digit
        {"Trial99.txt", "Trial**.txt"},   // nor 100 in two
        {"Trial01.text", "Trial02.tex"},  // the extension keeps at most three characters
        {"Trial01.", "Trial02."},
        {"ab1.txt", "ab2.txt"},  // the "." at position 4
        {"a1.txt", "a1.txt"},    // the "." at position 3
        {"xy9.a", "xy*.a"},
        {"C:\\A.B\\Trial01.txt", "C:\\A.B\\Trial01.txt"},  // no digit before the first "."
        {"Trial.txt", "Trial.txt"},
        {"Trial01", "Trial01"},
        {"", ""},
    };
    for (const auto& [name, next] : cases) EXPECT_EQ(NextNumberedName(name), next) << name;
}

// The opening of the dialogue, up to the Line Key file's editor.
const std::string kOpening =
    "\n"
    " KORVA.Ini is missing or obsolete. This will be a one-time\n"
    " initialization to build the file.\n"
    "\n"
    " Defaults will be presented with the opportunity to keep them (press\n"
    " Enter) or underwrite with changes. Once changed, they will be\n"
    " presented again for verification. If correct, press Enter. Full path\n"
    " names for files can be used at any time.\n"
    "\n"
    " If unsure of certain choices, take the default. You will have the\n"
    " opportunity to make corrections later.\n"
    "\n"
    " Line Key file : a string of chess notation to establish the search.\n"
    "                 Only the first variation in the file will be used.\n"
    "\n";

// The text stops right after the prompt because typed answers are not part of the console output.
// The next expected piece follows directly and brings its own leading newline, which lets the
// tests join these constants with a plain +.
const std::string kIncludeQuestion =
    "\n"
    " The line must appear in at least one game of the collection of games\n"
    " being searched. If unsure that this condition will be met, it is\n"
    " advisable to include the line file as the first file to be searched.\n"
    "\n"
    " Include the line file in the search? y/n > ";

const std::string kPerspectiveQuestion =
    "\n"
    " Analysis reports can be from a White or Black perspective or both.\n"
    " The default (press Enter) is both, else enter color...\n"
    "\n"
    " Perspective? W/B > ";

// The count depends on the include question: 9 when the line file already takes the first of the
// ten slots, 10 when it was left out.
std::string SeriesIntroduction(int slots) {
    return "\n"
           " Up to " +
           std::to_string(slots) +
           " game collection files can be searched to a maximum of\n"
           " 8000 games. The following list of \"numbered\" filenames likely\n"
           " do not exist, but the assumed names can be overwritten.\n"
           "\n"
           " After the last file of the series, type a single * to halt the\n"
           " repeating prompt. To accept a file name as presented, press Enter...\n"
           "\n";
}

const std::string kReportsQuestion =
    "\n"
    " Two reports are presently available. The first is known as the \"Line\n"
    " Report\" and the second is \"Tabbed.\" Enter 1 for the first report\n"
    " (only), 2 for the second (only), or press Enter for both...\n"
    "\n"
    " Type 1 or 2 or press Enter for both > ";

class FirstTimeSetupTest : public testing::ExampleFolderTest {
  protected:
    // Each call plays the dialogue from its beginning but keeps whatever settings_ already holds.
    // CurrentConsole() is called inside the lambda so that it is looked up while the scripted run
    // is going on.
    ConsoleRun Run(std::vector<std::string> input) {
        return RunOnConsole(std::move(input),
                            [this] { RunFirstTimeSetup(CurrentConsole(), settings_); });
    }
    // googletest builds a new fixture for each TEST_F, so this starts fresh per test, but not per
    // case: tests that loop over a table must assign a new record before each Run.
    SettingsRecord settings_;
};

// Enter everywhere, and n then y when Trial03.txt is reported missing.
const std::vector<std::string> kAcceptEverything = {
    "",            // Line Key file
    "",            // include it in the search
    "",            // perspective
    "", "",        // File 1 and File 2
    "", "n", "y",  // File 3: missing, not again, excluded
    "",            // reports
    "", "",        // the two report names
};

TEST_F(FirstTimeSetupTest, AcceptingEveryDefaultTranscript) {
    ConsoleRun run = Run(kAcceptEverything);
    ASSERT_FALSE(run.end.has_value()) << run.output;
    EXPECT_EQ(run.unread, 0u);
    EXPECT_EQ(run.output,
              kOpening + EditorShows("Line Key file", "LinesZ8.txt") + kIncludeQuestion +
                  kPerspectiveQuestion + SeriesIntroduction(9) +
                  EditorShows("File 1", "Trial01.txt") + EditorShows("File 2", "Trial02.txt") +
                  EditorShows("File 3", "Trial03.txt") +
                  "\n File Trial03.txt could not be found. Try again? y/n > "
                  "\n If this file is the last in a series it can be excluded.\n"
                  "\n Exclude this file? y/n > " +
                  kReportsQuestion + EditorShows("Line report file name", "LineRpt1.txt") +
                  EditorShows("Tabbed report file name", "LineRpt2.txt"));
}

TEST_F(FirstTimeSetupTest, AcceptingEveryDefaultGivesTheExampleRecord) {
    // The run's result is dropped here because the transcript test plays the same answers and
    // checks it. What matters is the record: the line file, Trial01.txt and Trial02.txt in the
    // first three slots, and no trace of the excluded Trial03.txt.
    Run(kAcceptEverything);
    ExpectSameSettings(settings_, ExampleSettings());
}

TEST_F(FirstTimeSetupTest, EnterAtBothMissingFileQuestionsEndsTheProgram) {
    ConsoleRun run = Run({"", "", "", "", "", "", "", "", "", "", ""});
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(run.end->exitCode, 0);
    EXPECT_EQ(run.end->window, WindowEnd::Closed);
    const std::string tail = "\n Exclude this file? y/n > ";
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
    // Eleven Enters were supplied and eight used: three for the opening questions, three for File
    // 1 to File 3, and one at each of the two missing-file questions. An empty answer thus means
    // neither "try again" nor "exclude".
    EXPECT_EQ(run.unread, 3u);
}

TEST_F(FirstTimeSetupTest, TheLineFileIncludedLeavesNinePromptsFromSlotTwo) {
    // Trial01.txt and Trial02.txt are accepted without being created here; the others must exist,
    // or the missing-file questions would eat the Enters meant for later prompts.
    for (int n = 3; n <= 9; ++n) TempWorkDir::WriteFile("Trial0" + std::to_string(n) + ".txt");
    std::vector<std::string> input = {"", "", ""};
    input.insert(input.end(), 9, "");  // File 1 to File 9
    // "1x" selects neither report, so no report names are asked for and the script can end here.
    input.insert(input.end(), {"1x"});
    ConsoleRun run = Run(input);
    ASSERT_FALSE(run.end.has_value()) << run.output;
    EXPECT_EQ(run.unread, 0u);
    std::string expectedSeries = SeriesIntroduction(9);
    for (int n = 1; n <= 9; ++n) {
        expectedSeries +=
            EditorShows("File " + std::to_string(n), "Trial0" + std::to_string(n) + ".txt");
    }
    // Searching for the prompts and the reports question as one string shows that nothing stands
    // between them, so a full series ends by itself, without a "*" and without a tenth prompt.
    EXPECT_NE(run.output.find(expectedSeries + kReportsQuestion), std::string::npos) << run.output;
    EXPECT_EQ(settings_.searchFiles[0], "LinesZ8.txt");
    // k counts slots from 1. The line file holds slot 1, so File n lands in slot n + 1:
    // Trial09.txt is in slot 10, index 9.
    for (int k = 2; k <= 10; ++k) {
        EXPECT_EQ(settings_.searchFiles[static_cast<std::size_t>(k - 1)],
                  "Trial0" + std::to_string(k - 1) + ".txt");
    }
}

TEST_F(FirstTimeSetupTest, TheLineFileLeftOutLeavesTenPromptsFromSlotOne) {
    for (int n = 3; n <= 9; ++n) TempWorkDir::WriteFile("Trial0" + std::to_string(n) + ".txt");
    TempWorkDir::WriteFile("Trial10.txt");
    std::vector<std::string> input = {"", "n", ""};
    input.insert(input.end(), 10, "");
    // 12 is kept as a number, but its two lowest bits, which choose the reports, are clear, so no
    // name editor follows.
    input.insert(input.end(), {"12"});
    ConsoleRun run = Run(input);
    ASSERT_FALSE(run.end.has_value()) << run.output;
    EXPECT_EQ(run.unread, 0u);
    EXPECT_NE(run.output.find(SeriesIntroduction(10) + EditorShows("File 1", "Trial01.txt")),
              std::string::npos);
    EXPECT_NE(run.output.find(EditorShows("File 10", "Trial10.txt") + kReportsQuestion),
              std::string::npos);
    EXPECT_EQ(settings_.includeKeyInSearch, 0);
    EXPECT_EQ(settings_.searchFiles[0], "Trial01.txt");
    EXPECT_EQ(settings_.searchFiles[9], "Trial10.txt");
}

// A typed name costs two answers, the name and an Enter to confirm it. The prompt after it is
// empty, and Enter there ends the series. In the last case "y" reopens File 3, Games.pgn and Enter
// fill it, and the final Enter ends the series at the empty File 4. The "*" itself is never
// stored.
TEST_F(FirstTimeSetupTest, TheSeries) {
    TempWorkDir::WriteFile("Games.pgn");
    struct Case {
        const char* what;
        std::vector<std::string> series;  // the answers from File 1 on, up to the reports
        std::array<std::string, kSearchSlots> slots;
        int prompts;
    };
    const std::vector<Case> cases = {
        {"a single * ends the series at once", {"*"}, {"LinesZ8.txt"}, 1},
        {"a single * ends it later", {"", "*"}, {"LinesZ8.txt", "Trial01.txt"}, 2},
        {"a changed name leaves the next slot empty",
         {"Games.pgn", "", ""},
         {"LinesZ8.txt", "Games.pgn"},
         2},
        {"a missing file tried again and then accepted under another name",
         {"", "", "", "y", "Games.pgn", "", ""},
         {"LinesZ8.txt", "Trial01.txt", "Trial02.txt", "Games.pgn"},
         4},
    };
    for (const Case& c : cases) {
        settings_ = SettingsRecord{};
        std::vector<std::string> input = {"", "", ""};
        input.insert(input.end(), c.series.begin(), c.series.end());
        input.push_back("1x");
        ConsoleRun run = Run(input);
        ASSERT_FALSE(run.end.has_value()) << c.what << run.output;
        EXPECT_EQ(run.unread, 0u) << c.what;
        EXPECT_EQ(settings_.searchFiles, c.slots) << c.what;
        // Finding the last expected prompt and not the one after it fixes the number of prompts
        // without spelling out the whole transcript.
        EXPECT_NE(run.output.find(" File " + std::to_string(c.prompts) + " > "), std::string::npos)
            << c.what;
        EXPECT_EQ(run.output.find(" File " + std::to_string(c.prompts + 1) + " > "),
                  std::string::npos)
            << c.what;
    }
}

TEST_F(FirstTimeSetupTest, AChangedNameShowsAnEmptyNextPrompt) {
    TempWorkDir::WriteFile("Games.pgn");
    ConsoleRun run = Run({"", "", "", "Games.pgn", "", "", "1x"});
    EXPECT_NE(run.output.find("\n File 1 > Games.pgn (press Enter if ok)\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(EditorShows("File 2", "") + kReportsQuestion), std::string::npos);
}

// Only the first character that is not a blank counts, in either case. At the include question an
// empty answer means yes and "q" merely means no, unlike at the missing-file question, where it
// quits. Perspective is stored as 0 for White, 1 for Black and 2 for both.
TEST_F(FirstTimeSetupTest, AnswersToTheQuestions) {
    struct Case {
        const char* what;
        std::string include, perspective;
        int includeKey, perspectiveValue;
        const char* notice;  // written after the perspective question, or empty
    };
    const std::vector<Case> cases = {
        {"Y and w", "Y", "w", 1, 0, ""},
        {"yes and W", "yes", "White", 1, 0, ""},
        {"n and b", "n", "b", 0, 1, ""},
        {"q is no here and B", "q", "B", 0, 1, ""},
        {"x is Both", "", "x", 1, 2, "\n x?? (both assumed)\n"},
        {"a collapsed answer's first character", "  y", "  zebra ", 1, 2,
         "\n z?? (both assumed)\n"},
    };
    for (const Case& c : cases) {
        settings_ = SettingsRecord{};
        std::vector<std::string> input = {"", c.include, c.perspective, "*", "1x"};
        ConsoleRun run = Run(input);
        ASSERT_FALSE(run.end.has_value()) << c.what << run.output;
        EXPECT_EQ(settings_.includeKeyInSearch, c.includeKey) << c.what;
        EXPECT_EQ(settings_.perspective, c.perspectiveValue) << c.what;
        // With an empty notice this also proves that nothing is written between the question and
        // the series introduction.
        EXPECT_NE(run.output.find(kPerspectiveQuestion + c.notice +
                                  SeriesIntroduction(c.includeKey ? 9 : 10)),
                  std::string::npos)
            << c.what << run.output;
    }
}

// Bit 0 of the stored number asks for the line report's name and bit 1 for the tabbed one's. For
// 165537 the low 16 bits, 0x86A1, are stored as -31071; bit 0 is set and bit 1 clear, so only the
// line editor appears.
TEST_F(FirstTimeSetupTest, TheReportsAnswer) {
    struct Case {
        std::string answer;
        int reports;
        bool lineEditor, tabbedEditor;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"", 3, true, true, ""},
        {"3", 3, true, true, ""},
        {"1", 1, true, false, ""},
        {"2", 2, false, true, ""},
        {"12", 12, false, false, ""},
        {"1x", 0, false, false, ""},
        {"x", 3, true, true, "\n x?? (both assumed)\n"},
        {"3 4", 0, false, false, ""},
        // The low 16 bits of the number: 165537 is 0x286A1.
        {"165537", static_cast<int16_t>(0x86A1), true, false, ""},
    };
    for (const Case& c : cases) {
        settings_ = SettingsRecord{};
        // The two closing Enters accept report names. Answers that open fewer editors leave some
        // unread, so that count is not checked here.
        std::vector<std::string> input = {"", "", "", "*", c.answer, "", ""};
        ConsoleRun run = Run(input);
        ASSERT_FALSE(run.end.has_value()) << c.answer;
        EXPECT_EQ(settings_.reports, c.reports) << c.answer;
        const std::string line = EditorShows("Line report file name", "LineRpt1.txt");
        const std::string tabbed = EditorShows("Tabbed report file name", "LineRpt2.txt");
        const std::string expectedEnd = kReportsQuestion + c.notice + (c.lineEditor ? line : "") +
                                        (c.tabbedEditor ? tabbed : "");
        // Without this check a shorter output would make the unsigned subtraction below wrap, and
        // substr would throw instead of giving a readable failure.
        ASSERT_GE(run.output.size(), expectedEnd.size()) << c.answer;
        EXPECT_EQ(run.output.substr(run.output.size() - expectedEnd.size()), expectedEnd)
            << c.answer;
    }
}

// The answers keep 31 characters: a letter after 31 blanks is not seen.
TEST_F(FirstTimeSetupTest, AnswersAreCutAtThirtyOneCharacters) {
    struct Case {
        std::size_t blanks;
        int includeKey, perspective;
        int16_t reports;
    };
    // With 30 blanks the letter is character 31 and still counts: n, b and 1 are taken. With 31 it
    // is cut off and the blank rest acts like Enter, giving the defaults 1, 2 and 3.
    const Case cases[] = {{30, 0, 1, 1}, {31, 1, 2, 3}};
    for (const Case& c : cases) {
        settings_ = SettingsRecord{};
        const std::string lead(c.blanks, ' ');
        ConsoleRun run = Run({"", lead + "n", lead + "b", "*", lead + "1", "", ""});
        ASSERT_FALSE(run.end.has_value()) << c.blanks << run.output;
        // Report 1 asks for one name and leaves the second Enter over; both reports use up the
        // two.
        EXPECT_EQ(run.unread, c.reports == 1 ? 1u : 0u) << c.blanks;
        EXPECT_EQ(settings_.includeKeyInSearch, c.includeKey) << c.blanks;
        EXPECT_EQ(settings_.perspective, c.perspective) << c.blanks;
        EXPECT_EQ(settings_.reports, c.reports) << c.blanks;
        // An answer cut down to blanks counts as empty, not as an unknown letter, so no notice is
        // written.
        EXPECT_EQ(run.output.find("?? (both assumed)"), std::string::npos) << c.blanks;
    }
}

TEST_F(FirstTimeSetupTest, ReportNamesAreNotCheckedForExistence) {
    // "NewRep.txt" replaces the whole shown name, but an answer that begins with blanks is laid
    // over it: the seven blanks keep "LineRpt" and the 9 replaces the 2 of LineRpt2.txt. Each
    // change is then confirmed with Enter.
    ConsoleRun run = Run({"", "", "", "*", "", "NewRep.txt", "", "       9", ""});
    ASSERT_FALSE(run.end.has_value()) << run.output;
    EXPECT_EQ(run.unread, 0u);
    EXPECT_EQ(settings_.lineReportFile, "NewRep.txt");
    EXPECT_EQ(settings_.tabbedReportFile, "LineRpt9.txt");
}

TEST_F(FirstTimeSetupTest, AMissingLineKeyFileCanBeExcluded) {
    std::filesystem::remove("LinesZ8.txt");
    // Enter accepts the missing name, "n" declines another try and "y" excludes it, which stores
    // "*" as the line file. The next "n" answers the include question, so slot 1 stays empty when
    // "*" ends the series.
    ConsoleRun run = Run({"", "n", "y", "n", "", "*", "1x"});
    ASSERT_FALSE(run.end.has_value()) << run.output;
    EXPECT_EQ(settings_.lineKeyFile, "*");
    EXPECT_EQ(settings_.includeKeyInSearch, 0);
    EXPECT_EQ(settings_.searchFiles[0], "");
}

TEST_F(FirstTimeSetupTest, QAtAYesNoQuestionQuits) {
    std::filesystem::remove("LinesZ8.txt");
    // The "q" answers "Try again?" and ends the program with exit code 0, leaving the last two
    // answers unread.
    ConsoleRun run = Run({"", "q", "", ""});
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(run.end->exitCode, 0);
    EXPECT_EQ(run.unread, 2u);
}

}  // namespace
}  // namespace korva
