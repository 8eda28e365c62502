// KORVA on a real terminal. Each way of ending the program is driven three times: on a
// pseudo-terminal (the exact bytes: the window title sequences first and last, the exit
// code), through a pipe (no escape sequence at all, the same exit code) and in tmux (the
// screen a person sees, the window title, the exit code). The tmux cases are skipped where
// tmux is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/pty_session.h"
#include "e2e/tmux_session.h"
#include "support/temp_work_dir.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = KORVA_FIXTURES;

// Typed as an answer: Ctrl-D, end of input (the user closes the window).
const std::string kCtrlD = "\x04";

// The window title sequences.
std::string ProgramPath() {
    return fs::canonical(KORVA_BINARY).string();
}
std::string SetUpSequences() {
    return "\x1b[22;0t\x1b]0;" + ProgramPath() + "\x07\x1b[3;0;0t\x1b[4;415;639t";
}
const std::string kRestoreTitle = "\x1b[23;0t";
std::string InactiveTitle() {
    return "(Inactive " + ProgramPath() + ")";
}

enum class Window { Closes, StaysInactive };

struct Step {
    std::string prompt;  // the text that ends what the program writes before it reads
    std::string answer;  // typed and Enter; kCtrlD ends the input
};

struct Scenario {
    std::string name;
    void (*prepare)(const e2e::TempDir&);
    std::vector<Step> steps;
    int exitCode;
    Window window;
    // The last lines on the screen, with what the user typed as the terminal echoes it.
    std::vector<std::string> lastLines;
};

void CopyFixtures(const e2e::TempDir& dir, const fs::path& folder,
                  std::initializer_list<const char*> names) {
    for (const char* name : names) dir.write(name, korva::testing::ReadFile(folder / name));
}

// Game files and no KORVA.Ini: the first-time setup. Trial03.txt, which the setup proposes
// after Trial02.txt, is missing.
void SetupFolder(const e2e::TempDir& dir) {
    CopyFixtures(dir, kFixtures / "settings" / "e2e",
                 {"LinesZ8.txt", "Trial01.txt", "Trial02.txt"});
}

// The same files with KORVA.Ini: the change menu.
void MenuFolder(const e2e::TempDir& dir) {
    SetupFolder(dir);
    e2e::WriteSettingsFile(
        dir, e2e::MakeSettings("LinesZ8.txt", {"LinesZ8.txt", "Trial01.txt", "Trial02.txt"}));
}

void RunFolder(const e2e::TempDir& dir, const SettingsRecord& settings) {
    CopyFixtures(dir, kFixtures / "run", {"Key4.txt", "Key23.txt", "Worked.txt", "BadMove.txt"});
    e2e::WriteSettingsFile(dir, settings);
}

void WorkedRun(const e2e::TempDir& dir) {
    RunFolder(dir, e2e::MakeSettings("Key4.txt", {"Worked.txt"}));
}

void BadMoveRun(const e2e::TempDir& dir) {
    RunFolder(dir, e2e::MakeSettings("Key23.txt", {"BadMove.txt", "Worked.txt"}));
}

// The Line report is to go into a folder that does not exist.
void UnopenableReport(const e2e::TempDir& dir) {
    SettingsRecord settings = e2e::MakeSettings("Key4.txt", {"Worked.txt"});
    settings.lineReportFile = "no-such-folder/Line.txt";
    RunFolder(dir, settings);
}

// The editor's prompt below a value: a blank, one blank per character of the label, " > ".
std::string EditorPrompt(const std::string& label) {
    return "\n" + std::string(label.size() + 2, ' ') + "> ";
}

const std::string kMenuPrompt = "Change item number? > ";
const std::string kHalt = "Press Enter to Halt...";
const std::string kBoxBottom = "+" + std::string(66, '-') + "+\n";

// clang-format off
const std::vector<Step> kSetupToPerspective = {
    {EditorPrompt("Line Key file"), ""},
    {" Include the line file in the search? y/n > ", ""},
};
const std::vector<Step> kSetupToTrial03 = {
    {EditorPrompt("Line Key file"), ""},
    {" Include the line file in the search? y/n > ", ""},
    {" Perspective? W/B > ", ""},
    {EditorPrompt("File 1"), ""},
    {EditorPrompt("File 2"), ""},
    {EditorPrompt("File 3"), ""},  // Trial03.txt is missing
};
// clang-format on

std::vector<Step> Then(std::vector<Step> steps, std::initializer_list<Step> more) {
    steps.insert(steps.end(), more);
    return steps;
}

// clang-format off
const std::vector<std::string> kTerminationScreen = {
    "",
    " (12.Nf3) bad move : self capture",
    " Error occurred in BadMove.txt",
    "",
    " Program Terminating. Press Enter... ",
};

const std::vector<std::string> kDoneScreen = {
    " Report file LineRpt1.txt created",
    "",
    " Analysis file LineRpt2.txt created",
    "",
    " Done... ",
};
// clang-format on

const std::vector<std::string> kFatalBox = {
    "+----------------------------- FATALD -----------------------------+",
    "|                                                                  |",
    "| no-such-folder/Line.txt                                          |",
    "|                                                                  |",
    "|                       Press Enter to close                       |",
    "+------------------------------------------------------------------+",
};

// The fatal-error window after "x" was typed at "Press Enter to Halt...".
std::vector<std::string> FatalScreen() {
    std::vector<std::string> lines = {kHalt + "x", ""};
    lines.insert(lines.end(), kFatalBox.begin(), kFatalBox.end());
    return lines;
}

std::vector<Scenario> Scenarios() {
    const std::vector<Step> toHalt = {{kMenuPrompt, ""}, {kHalt, "x"}};
    const std::vector<std::string> halt = {" Truncating and sorting", "",
                                           "Terminating Error: no-such-folder/Line.txt", kHalt};
    const std::string terminating = " Program Terminating. Press Enter... ";
    // clang-format off
    return {
        {"EndOfInputInTheSetup", SetupFolder,
         Then(kSetupToPerspective, {{" Perspective? W/B > ", kCtrlD}}),
         0, Window::Closes,
         {" The default (press Enter) is both, else enter color...", "", " Perspective? W/B > "}},
        {"QuitAtAQuestionOfTheSetup", SetupFolder,
         Then(kSetupToTrial03, {{" Try again? y/n > ", "q"}}),
         0, Window::Closes,
         {"        > ", "", " File Trial03.txt could not be found. Try again? y/n > q"}},
        {"EndOfInputAtTheChangeMenu", MenuFolder,
         {{kMenuPrompt, kCtrlD}},
         0, Window::Closes,
         {"               Search file     9 :", "", "         Change item number? > "}},
        {"QuitAtAQuestionOfTheChangeMenu", MenuFolder,
         {{kMenuPrompt, "2"}, {" L=Line / T=Tabbed / B=Both > ", ""}, {" Append? y/n > ", "q"}},
         0, Window::Closes,
         {"", " L=Line / T=Tabbed / B=Both > ", "", " Append? y/n > q"}},
        {"EnterAtDone", WorkedRun,
         {{kMenuPrompt, ""}, {" Done... ", ""}},
         0, Window::Closes, kDoneScreen},
        {"EndOfInputAtDone", WorkedRun,
         {{kMenuPrompt, ""}, {" Done... ", kCtrlD}},
         0, Window::Closes, kDoneScreen},
        {"EnterAtTheTerminationScreen", BadMoveRun,
         {{kMenuPrompt, ""}, {terminating, ""}},
         1, Window::Closes, kTerminationScreen},
        {"EndOfInputAtTheTerminationScreen", BadMoveRun,
         {{kMenuPrompt, ""}, {terminating, kCtrlD}},
         1, Window::Closes, kTerminationScreen},
        {"EnterAtHalt", UnopenableReport,
         {{kMenuPrompt, ""}, {kHalt, ""}},
         1, Window::StaysInactive, halt},
        {"EndOfInputAtHalt", UnopenableReport,
         {{kMenuPrompt, ""}, {kHalt, kCtrlD}},
         1, Window::Closes, halt},
        {"EndOfInputAtHaltInTheSettingsStep", MenuFolder,
         {{kMenuPrompt, "6 *x"}, {EditorPrompt("Search file"), ""}, {kHalt, kCtrlD}},
         1, Window::Closes,
         {" Search file > *x", "             > ", "", "Terminating Error: ***bad file name", kHalt}},
        {"TextAtHaltShowsTheFatalWindow", UnopenableReport,
         Then(toHalt, {{kBoxBottom, ""}}),
         231, Window::StaysInactive, FatalScreen()},
        {"EndOfInputClosesTheFatalWindow", UnopenableReport,
         Then(toHalt, {{kBoxBottom, kCtrlD}}),
         231, Window::StaysInactive, FatalScreen()},
    };
    // clang-format on
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The last lines of a screen's text (empty lines at its end dropped).
void ExpectLastLines(const std::string& text, const std::vector<std::string>& expected) {
    std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), expected.size()) << text;
    std::vector<std::string> last(lines.end() - static_cast<std::ptrdiff_t>(expected.size()),
                                  lines.end());
    EXPECT_EQ(last, expected) << text;
}

// What a session shows, each line followed by a line end, up to the last line that is not
// empty: tmux's screen, or the pseudo-terminal's text after the set-up sequences.
std::string Screen(TmuxSession& session) {
    return session.screen();
}
std::string Screen(PtySession& session) {
    std::string text = session.text();
    if (text.starts_with(SetUpSequences())) text.erase(0, SetUpSequences().size());
    std::string screen;
    for (const std::string& line : Lines(text)) screen += line + "\n";
    return screen;
}

// Waits for each prompt and types its answer.
template <typename Session>
void Drive(Session& session, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        ASSERT_TRUE(session.waitFor(step.prompt)) << step.prompt << "\n" << Screen(session);
        if (step.answer == kCtrlD) {
            session.endInput();
        } else {
            session.type(step.answer);
        }
    }
}

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class TerminalEndings : public ::testing::TestWithParam<Scenario> {};

TEST_P(TerminalEndings, OnAPseudoTerminal) {
    const Scenario& s = GetParam();
    e2e::TempDir dir;
    s.prepare(dir);
    PtySession session(KORVA_BINARY, dir.path().string());
    Drive(session, s.steps);
    EXPECT_EQ(session.wait(), s.exitCode) << session.output();

    // The title sequences come first and last; in between there is only text.
    const std::string& out = session.output();
    const std::string first = SetUpSequences();
    const std::string last =
        s.window == Window::Closes ? kRestoreTitle : "\x1b]0;" + InactiveTitle() + "\x07";
    ASSERT_TRUE(out.starts_with(first)) << out;
    ASSERT_TRUE(out.ends_with(last)) << out;
    ASSERT_GE(out.size(), first.size() + last.size());
    std::string text = out.substr(first.size(), out.size() - first.size() - last.size());
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    std::erase(text, '\r');
    ExpectLastLines(text, s.lastLines);
}

TEST_P(TerminalEndings, ThroughAPipe) {
    const Scenario& s = GetParam();
    e2e::TempDir dir;
    s.prepare(dir);
    std::string input;
    for (const Step& step : s.steps) {
        if (step.answer == kCtrlD) break;
        input += step.answer + "\n";
    }
    e2e::RunResult result = e2e::RunProgramIn(dir, input);
    EXPECT_EQ(result.exitCode, s.exitCode) << result.output;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
    EXPECT_TRUE(result.output.starts_with(e2e::BannerText())) << result.output;
    // Nothing follows the last prompt: the program ended where it read the last answer.
    EXPECT_TRUE(result.output.ends_with(s.steps.back().prompt)) << result.output;
}

TEST_P(TerminalEndings, OnTheScreen) {
    const std::string missing = TmuxSession::Unavailable();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const Scenario& s = GetParam();
    e2e::TempDir dir;
    s.prepare(dir);
    TmuxSession session(KORVA_BINARY, dir.path().string());
    // The title is set before the banner is written.
    ASSERT_TRUE(session.waitFor("Repertoire Analyis")) << session.screen();
    EXPECT_EQ(session.title(), ProgramPath());
    Drive(session, s.steps);
    EXPECT_EQ(session.wait(), s.exitCode) << session.screen();
    EXPECT_EQ(session.title(),
              s.window == Window::Closes ? TmuxSession::kTitleBefore : InactiveTitle());
    ExpectLastLines(session.screen(), s.lastLines);
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalEndings, ::testing::ValuesIn(Scenarios()),
                         [](const auto& row) { return row.param.name; });

// The piped transcript with the answers as the terminal echoes them: each read follows a
// prompt ending in "> " that the piped text continues with a line end.
std::string WithEchoes(const std::string& piped, const std::vector<std::string>& answers) {
    std::string text = piped;
    std::size_t at = 0;
    for (const std::string& answer : answers) {
        at = text.find("> \n", at);
        if (at == std::string::npos) {
            ADD_FAILURE() << "fewer prompts than answers";
            break;
        }
        text.insert(at + 2, answer + "\n");
        at += 3 + answer.size() + 1;
    }
    return text;
}

// The dialogues as a person sees them, on a pseudo-terminal and in tmux.
template <typename Session>
class TerminalDialogue : public ::testing::Test {
  protected:
    void SetUp() override {
        if constexpr (std::is_same_v<Session, TmuxSession>) {
            const std::string missing = TmuxSession::Unavailable();
            if (!missing.empty()) GTEST_SKIP() << missing;
        }
    }
};

using Sessions = ::testing::Types<PtySession, TmuxSession>;
struct SessionNames {
    template <typename T>
    static std::string GetName(int) {
        return std::is_same_v<T, TmuxSession> ? "Tmux" : "Pty";
    }
};
TYPED_TEST_SUITE(TerminalDialogue, Sessions, SessionNames);

// The first-time setup and the change menu of the next start: the dialogue's text with the
// answers where the user typed them.
TYPED_TEST(TerminalDialogue, FirstTimeSetupAndTheNextStart) {
    e2e::TempDir dir;
    SetupFolder(dir);
    const fs::path dialogue = kFixtures / "settings" / "e2e";
    const std::vector<Step> setup =
        Then(kSetupToTrial03, {
                                  {" Try again? y/n > ", "n"},
                                  {" Exclude this file? y/n > ", "y"},
                                  {" Type 1 or 2 or press Enter for both > ", ""},
                                  {EditorPrompt("Line report file name"), ""},
                                  {EditorPrompt("Tabbed report file name"), ""},
                              });
    {
        TypeParam session(KORVA_BINARY, dir.path().string());
        Drive(session, Then(setup, {{kMenuPrompt, ""}}));
        ASSERT_TRUE(session.waitFor(" Done... ")) << Screen(session);
        std::vector<std::string> answers;
        for (const Step& step : setup) answers.push_back(step.answer);
        const std::string expected =
            WithEchoes(korva::testing::ReadFile(dialogue / "first_start.out"), answers);
        EXPECT_TRUE(Screen(session).starts_with(expected + "\n")) << Screen(session);
        session.type("");
        EXPECT_EQ(session.wait(), 0);
    }
    ASSERT_TRUE(dir.exists("KORVA.Ini"));
    TypeParam session(KORVA_BINARY, dir.path().string());
    ASSERT_TRUE(session.waitFor(kMenuPrompt)) << Screen(session);
    EXPECT_EQ(Screen(session), korva::testing::ReadFile(dialogue / "second_start.out") + "\n");
    session.endInput();
    EXPECT_EQ(session.wait(), 0);
}

// What the user types into the field editor starts right under the value's first character,
// so blanks keep the characters above them and others replace them.
TYPED_TEST(TerminalDialogue, TypingInTheFieldEditorStandsUnderTheValue) {
    e2e::TempDir dir;
    MenuFolder(dir);
    TypeParam session(KORVA_BINARY, dir.path().string());
    Drive(session, {{kMenuPrompt, "4"}, {EditorPrompt("Line report"), "       5"}});
    ASSERT_TRUE(session.waitFor(EditorPrompt("Line report"))) << Screen(session);
    ExpectLastLines(Screen(session),
                    {" Line report > LineRpt1.txt", "             >        5", "",
                     " Line report > LineRpt5.txt (press Enter if ok)", "             > "});
    session.type("");
    ASSERT_TRUE(session.waitFor(kMenuPrompt)) << Screen(session);
    EXPECT_NE(Screen(session).find("               Line report     4 : LineRpt5.txt\n"),
              std::string::npos)
        << Screen(session);
    session.endInput();
    EXPECT_EQ(session.wait(), 0);
}

}  // namespace
}  // namespace korva::test
