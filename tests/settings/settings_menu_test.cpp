/*
 * Drives the settings menu and the settings step on a scripted console. A test hands over the
 * lines to be typed, then compares the console text, the settings record changed in place, the way
 * the run ended and the number of lines left unread. The first fixture shows the menu once per
 * call on a prepared record and keeps the result, which is true when the menu is to be shown again
 * and false when it was accepted. The second starts each run from an empty record, so only
 * KORVA.Ini in the temporary folder carries settings from one run to the next.
 */
#include "settings/settings_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "settings/settings_test_support.h"
#include "support/console_run.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::ConsoleRun;
using testing::EditorShows;
using testing::ExampleSettings;
using testing::ExpectSameSettings;
using testing::ReadFile;
using testing::RunOnConsole;
using testing::TempWorkDir;

// The indentation of each item line in the expected menu texts.
const std::string k15(15, ' ');
const std::string kMenuHead =
    "\n"
    "   ( To clear a Search file, enter a single * )\n"
    "\n"
    " Enter an item number you want changed, else press Enter.\n"
    "\n";
// Ends at the typing position with no line break. The scripted output holds only what the program
// writes, not the typed answers, so the text that follows an answer comes directly after this one.
const std::string kItemQuestion = "\n         Change item number? > ";

// The starting record of the menu tests: the defaults, perspective Both and two search files.
// Assigning the short list empties the other slots, so the menu has items 1 to 5, the files at 6
// and 7, and one empty slot at 8, its highest valid number.
SettingsRecord SomeSettings() {
    SettingsRecord s;
    SetDefaultSettings(s);
    s.perspective = 2;
    s.searchFiles = {"Trial01.txt", "Trial02.txt"};
    return s;
}

// Only 0 and 1 have names of their own; 7 stands for the values outside the range, which read as
// Both.
TEST(PerspectiveName, NamesEachValue) {
    EXPECT_EQ(PerspectiveName(0), "White");
    EXPECT_EQ(PerspectiveName(1), "Black");
    EXPECT_EQ(PerspectiveName(2), "Both");
    EXPECT_EQ(PerspectiveName(7), "Both");
}

// The selection is read from the two lowest bits, 1 for Line and 2 for Tabbed. So 12 (binary 1100)
// selects nothing, and -1, with all bits set, selects both. The append flag counts by its lowest
// bit too: 1 adds the suffix, 2 does not. The suffix keeps its leading blank even when no report
// is selected.
TEST(ReportsText, ShowsTheSelectedReports) {
    struct Case {
        int16_t reports;
        uint8_t append;
        const char* text;
    };
    const std::vector<Case> cases = {
        {3, 0, "Line/Tabbed"},  {2, 1, "Tabbed (Append)"},
        {1, 0, "Line"},         {0, 0, ""},
        {0, 1, " (Append)"},    {12, 0, ""},
        {-1, 0, "Line/Tabbed"}, {3, 2, "Line/Tabbed"},
    };
    for (const Case& c : cases) {
        SettingsRecord s;
        s.reports = c.reports;
        s.appendReports = c.append;
        // The cast makes the failure text show a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(ReportsText(s), c.text) << c.reports << " " << int(c.append);
    }
}

// Shows the menu in a folder holding Trial01.txt to Trial03.txt and LinesZ8.txt. Trial04.txt is
// left out, and the tests use it as the missing file. The record lives as long as the test, so a
// second showing starts from what the first one left.
class SettingsMenuTest : public testing::ExampleFolderTest {
  protected:
    void SetUp() override {
        // The override replaces the base version, so the example's files exist only because of
        // this call.
        ExampleFolderTest::SetUp();
        TempWorkDir::WriteFile("Trial03.txt");
    }
    // One showing of the menu with its answers.
    ConsoleRun Show(std::vector<std::string> input) {
        // When the menu ends the program, the exception leaves the lambda before the assignment
        // and again_ keeps its former value. It tells something about this showing only when
        // run.end is empty.
        return RunOnConsole(std::move(input),
                            [this] { again_ = SettingsMenu(CurrentConsole(), settings_); });
    }
    SettingsRecord settings_ = SomeSettings();
    bool again_ = false;
};

// A gap between filled slots is closed before the items are numbered, and one empty slot is listed
// after the last file so that a file can be added there.
TEST_F(SettingsMenuTest, CompactsTheSearchSlotsAndShowsTheMenu) {
    settings_.searchFiles = {"Trial01.txt", "", "Trial02.txt", "Trial03.txt"};
    ConsoleRun run = Show({""});
    EXPECT_FALSE(again_);
    EXPECT_EQ(run.output,
              kMenuHead + k15 + "Perspective     1 : Both\n" + k15 +
                  "Reports         2 : Line/Tabbed\n" + k15 + "Line file       3 : LinesZ8.txt\n" +
                  k15 + "Line report     4 : LineRpt1.txt\n" + k15 +
                  "Tabbed report   5 : LineRpt2.txt\n"
                  "\n" +
                  k15 + "Search file     6 : Trial01.txt\n" + k15 +
                  "Search file     7 : Trial02.txt\n" + k15 + "Search file     8 : Trial03.txt\n" +
                  k15 + "Search file     9 :\n" + kItemQuestion);
    // The slots not named here are empty strings, so the comparison also checks that nothing is
    // left behind where a name was moved from.
    const std::array<std::string, kSearchSlots> compacted = {"Trial01.txt", "Trial02.txt",
                                                             "Trial03.txt"};
    EXPECT_EQ(settings_.searchFiles, compacted);

    // The highest valid number is then 9.
    ConsoleRun invalid = Show({"10", "y"});
    // Five fixed items, three files and one empty slot make 9 the last number, so 10 is refused.
    // The answer y then asks for another showing.
    EXPECT_TRUE(again_);
    EXPECT_NE(invalid.output.find(kItemQuestion + "\n Number must be from 1 to 9\n\n"),
              std::string::npos);
}

// Covers leading, single and adjacent gaps and a name in the last slot. The names keep their order
// while they move to the front.
TEST_F(SettingsMenuTest, CompactionMovesEveryGapToTheEnd) {
    settings_.searchFiles = {"", "", "A", "", "B", "", "", "", "", "C"};
    Show({""});
    const std::array<std::string, kSearchSlots> compacted = {"A", "B", "C"};
    EXPECT_EQ(settings_.searchFiles, compacted);
}

// With all ten slots filled there is no empty slot to offer: 5 fixed items and 10 files end at 15.
// Slot k is item 6 + k, so G3 is item 9 and G9 item 15. The numbers are right-aligned, which is
// why two-digit ones have one blank less before them.
TEST_F(SettingsMenuTest, TenFilledSlotsRunToItemFifteen) {
    settings_.searchFiles = {"G0", "G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8", "G9"};
    ConsoleRun run = Show({"16", "y"});
    EXPECT_TRUE(again_);
    EXPECT_NE(run.output.find(k15 + "Search file     9 : G3\n"), std::string::npos);
    EXPECT_NE(run.output.find(k15 + "Search file    15 : G9\n" + kItemQuestion +
                              "\n Number must be from 1 to 15\n\n Try again? y/n > "),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Search file    16"), std::string::npos);
    EXPECT_EQ(run.unread, 0u);
}

TEST_F(SettingsMenuTest, QuitAnswers) {
    for (const char* answer : {"0", "q", "Q"}) {
        // The second line must stay unread: these answers end the program at once, with no
        // question to confirm it.
        ConsoleRun run = Show({answer, "should not be read"});
        ASSERT_TRUE(run.end.has_value()) << answer;
        EXPECT_EQ(run.end->exitCode, 0) << answer;
        EXPECT_EQ(run.end->window, WindowEnd::Closed) << answer;
        EXPECT_EQ(run.unread, 1u) << answer;
    }
}

TEST_F(SettingsMenuTest, InvalidItemNumbers) {
    // Answers looked at as typed: none of these is an item number of this menu (1 to 8).
    for (const char* answer : {"00", "quit", " q", "   ", "9", "-1", "x3", "3x", "99999999999"}) {
        // The y answers the question that follows a refusal, so the menu returns instead of ending
        // the program. Neither "00" nor " q" quits, although "0" and "q" do: quitting needs the
        // exact answer.
        ConsoleRun run = Show({answer, "y"});
        EXPECT_FALSE(run.end.has_value()) << answer;
        EXPECT_TRUE(again_) << answer;
        EXPECT_NE(run.output.find("\n Number must be from 1 to 8\n\n Try again? y/n > "),
                  std::string::npos)
            << answer;
    }
}

// Blanks before the number are accepted as well. The record starts with perspective 2, so the 0
// proves that item 1 was reached and w was read as its answer.
TEST_F(SettingsMenuTest, AnItemNumberFollowedByBlanksIsValid) {
    ConsoleRun run = Show({" 1 ", "w"});
    EXPECT_TRUE(again_);
    EXPECT_EQ(settings_.perspective, 0);
}

// After a refused number, y shows the menu again, while n or Enter leads to the Quit question.
// There n or Enter also returns to the menu, and y leads to the question about clearing KORVA.Ini.
// The program ends whatever the answer to that one, but only y deletes the file. A q at the first
// question quits at once and keeps the file.
TEST_F(SettingsMenuTest, TheOutOfRangeQuestions) {
    TempWorkDir::WriteFile("KORVA.Ini", "old");
    struct Case {
        std::vector<std::string> input;
        bool quits;
        bool fileStays;
        const char* tail;
    };
    // The case that deletes KORVA.Ini has to stay last: the file is written once, before the loop,
    // and the other cases expect to find it.
    const std::vector<Case> cases = {
        {{"20", "y"}, false, true, "\n Number must be from 1 to 8\n\n Try again? y/n > "},
        {{"20", "n", "n"}, false, true, " Try again? y/n > \n Quit? y/n > "},
        {{"20", "", ""}, false, true, " Try again? y/n > \n Quit? y/n > "},
        {{"20", "n", "y", "n"}, true, true, "\n Quit? y/n > \n Clear KORVA.Ini? y/n > "},
        {{"20", "n", "y", ""}, true, true, "\n Quit? y/n > \n Clear KORVA.Ini? y/n > "},
        {{"20", "q"}, true, true, " Try again? y/n > "},
        {{"20", "n", "y", "y"}, true, false, "\n Quit? y/n > \n Clear KORVA.Ini? y/n > "},
    };
    for (const Case& c : cases) {
        ConsoleRun run = Show(c.input);
        EXPECT_EQ(run.end.has_value(), c.quits) << c.input.size();
        if (run.end) {
            EXPECT_EQ(run.end->exitCode, 0);
        } else {
            EXPECT_TRUE(again_);
        }
        EXPECT_EQ(std::filesystem::exists("KORVA.Ini"), c.fileStays) << c.input.size();
        const std::string tail = c.tail;
        // Compares the end of the output, so the last question named must also be the last thing
        // written.
        EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
        EXPECT_EQ(run.unread, 0u);
    }
}

// The first character after any blanks decides, in either case; everything but W and B gives Both.
// Enter also gives Both here and does not keep the present value.
TEST_F(SettingsMenuTest, Perspective) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"w", 0}, {"White", 0}, {"b", 1}, {"B", 1}, {"", 2}, {"2", 2}, {"x", 2}, {" b", 1}};
    for (const auto& [answer, value] : cases) {
        // Starts from a value other than the expected one, so that an answer that changed nothing
        // would fail: 0 and 2 start from 1, and 1 starts from 0.
        settings_.perspective = static_cast<uint8_t>(1 - value % 2);
        ConsoleRun run = Show({"1", answer});
        EXPECT_TRUE(again_);
        EXPECT_EQ(settings_.perspective, value) << answer;
        const std::string tail = kItemQuestion + "\n W=White / B=Black / 2=Both > ";
        EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
    }
}

// Unlike the perspective, the selection is kept on Enter, even a value such as 12 that selects no
// report. An unknown letter gives both reports. For the append question, Enter counts as no.
TEST_F(SettingsMenuTest, Reports) {
    struct Case {
        std::string answer, append;
        int16_t before, reports;
        uint8_t appendReports;
    };
    const std::vector<Case> cases = {
        {"b", "n", 1, 3, 0}, {"B", "y", 2, 3, 1},  {"t", "", 3, 2, 0},  {"Line", "Y", 3, 1, 1},
        {"", "y", 1, 1, 1},  {"", "n", 12, 12, 0}, {"x", "n", 1, 3, 0},
    };
    for (const Case& c : cases) {
        settings_.reports = c.before;
        // The opposite of the expected flag, so each case has to change it.
        settings_.appendReports = 1 - c.appendReports;
        ConsoleRun run = Show({"2", c.answer, c.append});
        EXPECT_TRUE(again_);
        EXPECT_EQ(settings_.reports, c.reports) << c.answer;
        EXPECT_EQ(settings_.appendReports, c.appendReports) << c.answer;
        const std::string tail =
            kItemQuestion + "\n L=Line / T=Tabbed / B=Both > \n Append? y/n > ";
        EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail) << c.answer;
        EXPECT_EQ(run.unread, 0u) << c.answer;
    }
    // The next showing tells the selection.
    settings_.reports = 2;
    settings_.appendReports = 1;
    ConsoleRun run = Show({""});
    EXPECT_NE(run.output.find(k15 + "Reports         2 : Tabbed (Append)\n"), std::string::npos);
}

TEST_F(SettingsMenuTest, LineFile) {
    // The first line after the item number is typed into the editor, and the empty one accepts the
    // result.
    ConsoleRun run = Show({"3", "Trial01.txt", ""});
    EXPECT_TRUE(again_);
    EXPECT_EQ(settings_.lineKeyFile, "Trial01.txt");
    EXPECT_EQ(run.output.find('\a'), std::string::npos);
    EXPECT_NE(run.output.find(kItemQuestion + "\n" + EditorShows("Line file", "LinesZ8.txt")),
              std::string::npos);
}

TEST_F(SettingsMenuTest, ClearingTheLineFileGivesErrorWithABell) {
    // A single * needs no further Enter to accept it.
    ConsoleRun run = Show({"3", "*"});
    EXPECT_TRUE(again_);
    EXPECT_EQ(settings_.lineKeyFile, "ERROR");
    EXPECT_EQ(run.output.back(), '\a');
    // ERROR is stored as an ordinary name in the record, so the next showing lists it like one.
    ConsoleRun next = Show({""});
    EXPECT_NE(next.output.find(k15 + "Line file       3 : ERROR\n"), std::string::npos);
}

// Blanks in an entry keep the characters above them: seven blanks and a 7 change only the eighth
// character of LineRpt2.txt and give LineRpt7.txt.
TEST_F(SettingsMenuTest, ReportFiles) {
    struct Case {
        std::vector<std::string> input;
        std::string lineReport, tabbedReport;
        bool bell;
        const char* editor;
    };
    const std::vector<Case> cases = {
        // No existence check: a new report file can be named.
        {{"4", "New.txt", ""}, "New.txt", "LineRpt2.txt", false, "Line report"},
        {{"5", "       7", ""}, "LineRpt1.txt", "LineRpt7.txt", false, "Tabbed report"},
        {{"4", "*"}, "ERROR", "LineRpt2.txt", true, "Line report"},
        {{"5", "*"}, "LineRpt1.txt", "ERROR", true, "Tabbed report"},
        {{"4", ""}, "LineRpt1.txt", "LineRpt2.txt", false, "Line report"},
    };
    for (const Case& c : cases) {
        // Each case compares both report names, so a change left from the case before would fail
        // the next one.
        settings_ = SomeSettings();
        ConsoleRun run = Show(c.input);
        EXPECT_TRUE(again_);
        EXPECT_EQ(settings_.lineReportFile, c.lineReport);
        EXPECT_EQ(settings_.tabbedReportFile, c.tabbedReport);
        EXPECT_EQ(run.output.find('\a') != std::string::npos, c.bell);
        EXPECT_EQ(run.output.find("could not be found"), std::string::npos);
        const std::string editor = c.editor;
        const std::string value = editor == "Line report" ? "LineRpt1.txt" : "LineRpt2.txt";
        EXPECT_NE(run.output.find(kItemQuestion + "\n" + EditorShows(editor, value)),
                  std::string::npos);
    }
}

// Enter accepts the empty field, and the result is treated like a typed *: ERROR and a bell. An
// empty search slot, by contrast, may stay empty.
TEST_F(SettingsMenuTest, AnEmptyReportNameCountsAsCleared) {
    settings_.lineReportFile = "";
    ConsoleRun run = Show({"4", ""});
    EXPECT_EQ(settings_.lineReportFile, "ERROR");
    EXPECT_EQ(run.output.back(), '\a');
}

// A search item n changes slot n - 6. A name after the number is put into the editor and still has
// to be accepted with Enter. If the accepted file is missing, y opens the editor again, while n
// and then y leave the slot empty. The same name may stand in two slots.
TEST_F(SettingsMenuTest, SearchFiles) {
    struct Case {
        const char* what;
        std::vector<std::string> input;
        std::array<std::string, kSearchSlots> slots;
    };
    // Clearing item 6 leaves the gap in slot 0, because the slots are compacted when the menu is
    // shown and not after a change.
    const std::vector<Case> cases = {
        {"a slot changed in the editor", {"7", "      3", ""}, {"Trial01.txt", "Trial03.txt"}},
        {"a name offered with the item number",
         {"7 Trial03.txt", ""},
         {"Trial01.txt", "Trial03.txt"}},
        {"the empty slot filled",
         {"8", "Trial03.txt", ""},
         {"Trial01.txt", "Trial02.txt", "Trial03.txt"}},
        {"the empty slot with Enter stays empty", {"8", ""}, {"Trial01.txt", "Trial02.txt"}},
        {"a slot cleared with *", {"6", "*"}, {"", "Trial02.txt"}},
        {"a slot cleared by offering *", {"6 *", ""}, {"", "Trial02.txt"}},
        {"a missing file excluded",
         {"8 Trial04.txt", "", "n", "y"},
         {"Trial01.txt", "Trial02.txt"}},
        {"a missing file tried again",
         {"6 Trial04.txt", "", "y", "      2", ""},
         {"Trial02.txt", "Trial02.txt"}},
    };
    for (const Case& c : cases) {
        settings_ = SomeSettings();
        ConsoleRun run = Show(c.input);
        ASSERT_FALSE(run.end.has_value()) << c.what;
        EXPECT_TRUE(again_) << c.what;
        EXPECT_EQ(settings_.searchFiles, c.slots) << c.what;
        EXPECT_NE(run.output.find(kItemQuestion + "\n\n Underwrite"), std::string::npos) << c.what;
        EXPECT_NE(run.output.find(" Search file > "), std::string::npos) << c.what;
        EXPECT_EQ(run.unread, 0u) << c.what;
    }
}

// The offered name replaces Trial02.txt as the value shown, without the blanks around it.
TEST_F(SettingsMenuTest, TheOfferedNameIsShownInTheEditor) {
    ConsoleRun run = Show({"7   Trial03.txt  ", ""});
    EXPECT_NE(run.output.find(EditorShows("Search file", "Trial03.txt")), std::string::npos);
}

// The item answer keeps 255 characters, its words 63 each; the other answers keep 31.
TEST_F(SettingsMenuTest, AnswersAreCutAtTheirLengths) {
    // Padding that pushes a word up to or past a limit.
    const std::string blanks(300, ' ');
    struct Case {
        const char* what;
        std::vector<std::string> input;
        uint8_t perspective;
        int16_t reports;
        std::array<std::string, kSearchSlots> slots;
        bool invalid;  // the item number was refused
    };
    // The cases come in pairs, one just inside a limit and one just past it. "7", 243 blanks and
    // the 11 characters of Trial03.txt make exactly 255; with 254 blanks the name is cut off whole
    // and Enter keeps Trial02.txt. Of 63 zeros and a 1 only the zeros remain, which is refused as
    // a number and does not quit as a single 0 would. A letter after 31 blanks is lost, so the
    // answer counts as blank.
    const std::vector<Case> cases = {
        {"a name offered within 255 characters",
         {"7" + blanks.substr(0, 243) + "Trial03.txt", ""},
         2,
         3,
         {"Trial01.txt", "Trial03.txt"},
         false},
        {"a name offered beyond them",
         {"7" + blanks.substr(0, 254) + "Trial03.txt", ""},
         2,
         3,
         {"Trial01.txt", "Trial02.txt"},
         false},
        {"an item number of 63 characters",
         {std::string(62, '0') + "1", "w"},
         0,
         3,
         {"Trial01.txt", "Trial02.txt"},
         false},
        {"an item number of 64 characters",
         {std::string(63, '0') + "1", "y"},
         2,
         3,
         {"Trial01.txt", "Trial02.txt"},
         true},
        {"a perspective within 31 characters",
         {"1", blanks.substr(0, 30) + "w"},
         0,
         3,
         {"Trial01.txt", "Trial02.txt"},
         false},
        {"a perspective beyond them",
         {"1", blanks.substr(0, 31) + "w"},
         2,
         3,
         {"Trial01.txt", "Trial02.txt"},
         false},
        {"reports within 31 characters",
         {"2", blanks.substr(0, 30) + "t", "n"},
         2,
         2,
         {"Trial01.txt", "Trial02.txt"},
         false},
        {"reports beyond them",
         {"2", blanks.substr(0, 31) + "t", "n"},
         2,
         3,
         {"Trial01.txt", "Trial02.txt"},
         false},
    };
    for (const Case& c : cases) {
        settings_ = SomeSettings();
        ConsoleRun run = Show(c.input);
        ASSERT_FALSE(run.end.has_value()) << c.what;
        EXPECT_TRUE(again_) << c.what;
        EXPECT_EQ(run.unread, 0u) << c.what;
        EXPECT_EQ(settings_.perspective, c.perspective) << c.what;
        EXPECT_EQ(settings_.reports, c.reports) << c.what;
        EXPECT_EQ(settings_.searchFiles, c.slots) << c.what;
        EXPECT_EQ(run.output.find(" Number must be from 1 to ") != std::string::npos, c.invalid)
            << c.what;
    }

    // A second word is offered with its first 63 characters.
    ConsoleRun run = Show({"7 " + std::string(70, 'T'), "", "n", "y"});
    // The cut name belongs to no file, so after the accepting Enter the answers n and y are needed
    // to exclude it.
    EXPECT_NE(run.output.find(EditorShows("Search file", std::string(63, 'T'))), std::string::npos);
    EXPECT_EQ(run.unread, 0u);
}

// A lone * clears a slot, but a * with more text after it is an error that ends the program with
// exit code 1, where quitting gives 0.
TEST_F(SettingsMenuTest, AMalformedOfferedNameEndsTheRun) {
    ConsoleRun run = Show({"7 *bad", "", ""});
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(run.end->exitCode, 1);
    EXPECT_NE(run.output.find("\nTerminating Error: ***bad file name\n"), std::string::npos);
}

// The whole settings step, with KORVA.Ini read back after it.
class SettingsStepTest : public testing::ExampleFolderTest {
  protected:
    // Stands for one start of the program. The record is emptied first, so what a test finds in it
    // afterwards comes from KORVA.Ini, the setup or the menu, and not from an earlier call. The
    // folder stays the same throughout a test.
    ConsoleRun Step(std::vector<std::string> input) {
        settings_ = SettingsRecord{};
        return RunOnConsole(std::move(input),
                            [this] { LoadOrBuildSettings(CurrentConsole(), settings_); });
    }
    // KORVA.Ini decoded into a fresh record.
    static SettingsRecord Saved() {
        SettingsRecord saved;
        // An ASSERT cannot be used here, since it returns without a value and this function has to
        // return a record.
        EXPECT_TRUE(LoadSettings(saved));
        return saved;
    }
    SettingsRecord settings_;
};

// The eleven answers that take the setup to its end in the example folder. The Enter that accepts
// the menu is not among them; the tests add it.
const std::vector<std::string> kSetupAcceptingDefaults = {"",  "",  "", "", "", "",
                                                          "n", "y", "", "", ""};

TEST_F(SettingsStepTest, FirstStartRunsTheSetupShowsTheMenuAndSaves) {
    std::vector<std::string> input = kSetupAcceptingDefaults;
    input.push_back("");  // accept the menu
    ConsoleRun run = Step(input);
    ASSERT_FALSE(run.end.has_value()) << run.output;
    EXPECT_EQ(run.unread, 0u);
    const std::string opening = "\n KORVA.Ini is missing or obsolete. This will be a one-time\n";
    EXPECT_EQ(run.output.substr(0, opening.size()), opening);
    const std::string menu =
        kMenuHead + k15 + "Perspective     1 : Both\n" + k15 + "Reports         2 : Line/Tabbed\n" +
        k15 + "Line file       3 : LinesZ8.txt\n" + k15 + "Line report     4 : LineRpt1.txt\n" +
        k15 + "Tabbed report   5 : LineRpt2.txt\n\n" + k15 + "Search file     6 : LinesZ8.txt\n" +
        k15 + "Search file     7 : Trial01.txt\n" + k15 + "Search file     8 : Trial02.txt\n" +
        k15 + "Search file     9 :\n" + kItemQuestion;
    // With a shorter output the unsigned subtraction below would wrap around and substr would
    // throw.
    ASSERT_GE(run.output.size(), menu.size());
    EXPECT_EQ(run.output.substr(run.output.size() - menu.size()), menu);

    // The size is checked apart from the contents, because reading the file back would still
    // succeed if the writing and the reading of the format changed together.
    EXPECT_EQ(ReadFile("KORVA.Ini").size(), 130u);
    ExpectSameSettings(Saved(), ExampleSettings());
    ExpectSameSettings(settings_, ExampleSettings());
}

TEST_F(SettingsStepTest, QuittingDuringTheSetupWritesNothing) {
    // Enter in place of the n and y of the accepting answers leads to the end of the program,
    // before anything is saved.
    ConsoleRun run = Step({"", "", "", "", "", "", "", ""});
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(run.end->exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists("KORVA.Ini"));
}

TEST_F(SettingsStepTest, LaterStartsGoStraightToTheMenuAndSaveTheChanges) {
    std::vector<std::string> input = kSetupAcceptingDefaults;
    input.push_back("");
    // Only prepares the file for the starts that follow.
    Step(input);

    // Second start: change the perspective, the reports and a slot, then accept.
    ConsoleRun run = Step({"1", "w", "2", "t", "y", "8 *", "", ""});
    ASSERT_FALSE(run.end.has_value()) << run.output;
    EXPECT_EQ(run.unread, 0u);
    EXPECT_EQ(run.output.find("missing or obsolete"), std::string::npos);
    EXPECT_EQ(run.output.substr(0, kMenuHead.size()), kMenuHead);
    EXPECT_NE(run.output.find(k15 + "Reports         2 : Tabbed (Append)\n"), std::string::npos);
    SettingsRecord changed = ExampleSettings();
    changed.perspective = 0;
    changed.reports = 2;
    changed.appendReports = 1;
    // Item 8 is slot 2, the last filled one, so clearing it leaves no gap and the other names keep
    // their slots.
    changed.searchFiles[2].clear();
    ExpectSameSettings(Saved(), changed);

    // Third start: accepted at once, saved unchanged.
    const std::string before = ReadFile("KORVA.Ini");
    ConsoleRun third = Step({""});
    ASSERT_FALSE(third.end.has_value());
    // Loading and saving without a change must give the same bytes.
    EXPECT_EQ(ReadFile("KORVA.Ini"), before);
    ExpectSameSettings(settings_, changed);
}

TEST_F(SettingsStepTest, QuittingAtTheMenuKeepsTheOldFile) {
    std::vector<std::string> input = kSetupAcceptingDefaults;
    input.push_back("");
    Step(input);
    const std::string before = ReadFile("KORVA.Ini");
    // The w changes only the record in memory. The file is written when the menu is accepted, and
    // q ends the program before that.
    ConsoleRun run = Step({"1", "w", "q"});
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(ReadFile("KORVA.Ini"), before);
    EXPECT_EQ(Saved().perspective, 2);
}

TEST_F(SettingsStepTest, ClearingKorvaIniLeadsToTheSetupNextTime) {
    std::vector<std::string> input = kSetupAcceptingDefaults;
    input.push_back("");
    Step(input);
    // The menu ends at 9 here, so 77 is refused. The answers then decline another try, quit, and
    // clear the file.
    ConsoleRun run = Step({"77", "n", "y", "y"});
    ASSERT_TRUE(run.end.has_value());
    EXPECT_FALSE(std::filesystem::exists("KORVA.Ini"));
    // Runs with no input at all; only the opening text matters, not how this run ends.
    ConsoleRun next = Step({});
    EXPECT_NE(next.output.find("missing or obsolete"), std::string::npos);
}

TEST_F(SettingsStepTest, AnObsoleteFileLeadsToTheSetupFromTheDefaults) {
    // The old text carries the tag @1.4.0, while the example record has @1.5.1. The file exists
    // but is not accepted, so the setup runs as if it were missing and then replaces it.
    TempWorkDir::WriteFile("KORVA.Ini", "\x01\x02\x03\x04\x05\x06@1.4.0 old settings\r\n");
    std::vector<std::string> input = kSetupAcceptingDefaults;
    input.push_back("");
    ConsoleRun run = Step(input);
    ASSERT_FALSE(run.end.has_value()) << run.output;
    EXPECT_NE(run.output.find("missing or obsolete"), std::string::npos);
    EXPECT_EQ(ReadFile("KORVA.Ini").size(), 130u);
}

// A save that fails (a folder named KORVA.Ini, which also reads as a missing file) is told on
// its own line, and the settings step goes on with the settings in memory.
TEST_F(SettingsStepTest, ASaveThatFailsSaysSoAndGoesOn) {
    std::filesystem::create_directory("KORVA.Ini");
    std::vector<std::string> input = kSetupAcceptingDefaults;
    input.push_back("");
    ConsoleRun run = Step(input);
    ASSERT_FALSE(run.end.has_value()) << run.output;
    EXPECT_NE(run.output.find("missing or obsolete"), std::string::npos);
    // The message follows the question without a line break because the typed Enter is not part of
    // the scripted output.
    EXPECT_TRUE(
        run.output.ends_with(kItemQuestion + " KORVA.Ini could not be saved: I/O Result : 021\n"))
        << run.output;
    ExpectSameSettings(settings_, ExampleSettings());
    // The failed save must leave what stands under that name untouched.
    EXPECT_TRUE(std::filesystem::is_directory("KORVA.Ini"));
}

}  // namespace
}  // namespace korva
