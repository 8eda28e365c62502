// The command line, row by row: the arguments, standard input, and what the built program
// gives for them: its exit code, standard output and standard error exactly, and the files
// it leaves (and those it must not leave) in a fresh working directory.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "run/run_cases.h"
#include "settings/settings.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::FileList;
using namespace testing::text;

// One run of the program and what it must leave behind. Rows builds the table and CommandLineTest
// plays each entry in a fresh directory. A file name found there after the run must come from
// files or from outputs, so a row that expects a new file has to list it in outputs.
struct Row {
    std::string name;
    FileList files;
    std::vector<std::string> args;
    std::string input;  // standard input
    int exitCode = 0;
    std::string output;  // standard output
    std::string errors;  // standard error
    // An input may be listed here again to pin its bytes after the run, as the rows with L.txt and
    // KORVA.Ini do. An input that is not listed is checked by name only.
    FileList outputs;    // files left, with their bytes
};

// Leaving outputs out means that the run must add no file to the directory, not that new files go
// unchecked.
Row Make(std::string name, FileList files, std::vector<std::string> args, std::string input,
         int exitCode, std::string output, std::string errors, FileList outputs = {}) {
    return Row{std::move(name), std::move(files),  std::move(args),   std::move(input),
               exitCode,        std::move(output), std::move(errors), std::move(outputs)};
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Failure messages then show the row's name and not a dump of its bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Four halfmoves long, which is the 4 that RunText passes to Working. A longer or shorter line
// would change that text and both expected reports as well.
const std::string kKeyText = "1. e4 c5 2. Nf3 d6 *\n";
// Two games reach the key line's end, one by another move order; one leaves it at move 2.
const std::string kGames =
    "1. e4 c5 2. Nf3 d6 3. d4 *\n\n1. e4 c5 2. Nf3 Nc6 *\n\n1. Nf3 c5 2. e4 d6 3. d4 *\n";
// Copies the two strings above when it is initialised, so it has to stay below them: objects at
// namespace scope in one source file are initialised in the order they are defined.
const FileList kFiles = {{"Key.txt", kKeyText}, {"Games.txt", kGames}};
// The third game, with Nf3 first, is the entry {1/1}. The first two games share 1.e4 c5 2.Nf3 and
// only the first goes on to d6, giving {2*1}. When the key line is searched too, it follows that
// order to its end and both numbers rise by one, to {3*2}.
const std::string kLineReport = "\n 1 {1/1} 1.Nf3 c5 e4 d6 *\n 2 {2*1} 1.e4 c5 Nf3 d6 *\n";
// The summary line "a" is the second game leaving with 2...Nc6 instead of 2...d6. The mark (a)
// follows three tabs, so it stands under the fourth column, d6. It appears under both move orders
// because they reach the same position after three halfmoves.
const std::string kTabbedReport =
    "\na * 2...Nc6 {1}\n\n1.\t\t2.\n-------- \t-------- \n 1\nNf3\tc5\te4\td6\t{1/1}\n"
    "\t\t\t(a)\t\n 2\ne4*\tc5\tNf3\td6\t{2/1}\n\t\t\t(a)\t\n";

std::string DoneLine() {
    return "\n Done...\n";
}

// Standard error of a run of the key line over Games.txt (and more files before it).
std::string RunText(const std::string& files, int games, const std::string& reports) {
    // Games.txt is loaded last and holds 3 games whatever comes before it, while the games
    // argument is the total over all files: 4 when the key line is searched as well.
    return files + Loading("Games.txt", 3) + Indexed(games) + Working(4) + reports + DoneLine();
}
// For runs that write a Line report alone. Rows with a Tabbed report add the Stops text before
// Truncating and so build their text from RunText directly. The default "-" is how the run's text
// names standard output.
std::string LineReportRun(const std::string& name = "-") {
    return RunText("", 3, Truncating() + LineReport(name));
}

// A refused command line: exit code 2, nothing on standard output and two lines on standard error.
// The input files are there and no outputs are given, so the row also fails if a report is created
// before the arguments are refused.
Row Usage(std::string name, std::vector<std::string> args, const std::string& reason) {
    return Make(std::move(name), kFiles, std::move(args), "", 2, "",
                "korva: " + reason + "\nTry 'korva --help' for more information.\n");
}

// Builds the whole table. The names become test names, so they must be unique and made of letters,
// digits and underscores.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    const std::vector<std::string> run = {"-k", "Key.txt", "Games.txt"};
    // The extra arguments go after Games.txt, so rows built this way also rely on options being
    // recognised after a file name.
    auto with = [&run](std::vector<std::string> more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };

    // Where the reports go.
    rows.push_back(Make("LineReportOnStandardOutputWhenNoOutputIsNamed", kFiles, run, "", 0,
                        kLineReport, LineReportRun()));
    // Only the progress text on standard error goes away; the report on standard output is the
    // same as in the row before.
    rows.push_back(
        Make("QuietWritesNothingOnAGoodRun", kFiles, with({"-q"}), "", 0, kLineReport, ""));
    // The options are spelled in three ways here: a long one joined by "=", a short one with its
    // value attached, and a long one with its value as the next argument. With both reports sent
    // to files, standard output stays empty.
    rows.push_back(Make(
        "BothReportsToFiles", kFiles,
        {"--key=Key.txt", "-lL.txt", "--tabbed-report", "T.txt", "Games.txt"}, "", 0, "",
        RunText("", 3, Stops(1, 1) + Truncating() + LineReport("L.txt") + TabbedReport("T.txt")),
        {{"L.txt", kLineReport}, {"T.txt", kTabbedReport}}));
    // --min-games leaves the smaller variations out of the Line report, not the Tabbed one.
    rows.push_back(Make("MinGamesLeavesTheSmallerVariationsOutOfTheLineReport", kFiles,
                        with({"--min-games", "2", "-l", "-", "-t", "T.txt"}), "", 0,
                        "\n 1 {2*1} 1.e4 c5 Nf3 d6 *\n",
                        RunText("", 3,
                                Stops(1, 1) + Truncating() +
                                    " Variations of fewer than 2 games left out: 1 (1 games)\n" +
                                    LineReport("-") + TabbedReport("T.txt")),
                        {{"T.txt", kTabbedReport}}));
    // The Line report has to be sent to a file here, since only one output may go to standard
    // output.
    rows.push_back(Make("TabbedReportOnStandardOutputLineReportToAFile", kFiles,
                        with({"-t", "-", "-l", "L.txt", "-q"}), "", 0, kTabbedReport, "",
                        {{"L.txt", kLineReport}}));
    // L.txt is both an input and an output: its old bytes must still stand in front of the new
    // report.
    rows.push_back(Make(
        "AppendAddsToTheReport", {{"Key.txt", kKeyText}, {"Games.txt", kGames}, {"L.txt", "old\n"}},
        with({"-a", "-l", "L.txt", "-q"}), "", 0, "", "", {{"L.txt", "old\n" + kLineReport}}));
    // A name longer than the 63 characters KORVA.Ini's fields hold is used whole.
    const std::string longName = std::string(90, 'k') + ".txt";
    // The key file's name has 94 characters and the report's has 80, both past the 63. A name cut
    // short would fail to open the key file or leave a report under another name.
    rows.push_back(Make("LongNamesAreUsedWhole", {{longName, kKeyText}, {"Games.txt", kGames}},
                        {"-q", "-k", longName, "-l", std::string(80, 'r'), "Games.txt"}, "", 0, "",
                        "", {{std::string(80, 'r'), kLineReport}}));

    // Inputs.
    rows.push_back(Make("SearchFileFromStandardInput", {{"Key.txt", kKeyText}},
                        {"-k", "Key.txt", "-"}, kGames, 0, kLineReport,
                        "\n Loading games from /dev/stdin\n Indexing 3 games\n" + Indexed(3) +
                            Working(4) + Truncating() + LineReport("-") + DoneLine()));
    rows.push_back(Make("KeyFromStandardInput", {{"Games.txt", kGames}},
                        {"-q", "-k", "-", "Games.txt"}, kKeyText, 0, kLineReport, ""));
    rows.push_back(Make("MovesWithoutAResultToken", {{"Games.txt", kGames}},
                        {"-q", "--moves", "1. e4 c5 2. Nf3 d6", "Games.txt"}, "", 0, kLineReport,
                        ""));
    // Move numbers joined to their moves and a real result are accepted too. The report still ends
    // the line with "*", whatever result the text gave.
    rows.push_back(Make("MovesWithAResultToken", {{"Games.txt", kGames}},
                        {"-q", "--moves=1.e4 c5 2.Nf3 d6 1-0", "Games.txt"}, "", 0, kLineReport,
                        ""));
    // The text of --moves counts as a game of its own, loaded before Games.txt under the name
    // "--moves". That makes 4 games in all and turns {2*1} into {3*2}.
    rows.push_back(Make("MovesSearchedToo", {{"Games.txt", kGames}},
                        {"--moves", "1. e4 c5 2. Nf3 d6", "--search-key", "Games.txt"}, "", 0,
                        "\n 1 {1/1} 1.Nf3 c5 e4 d6 *\n 2 {3*2} 1.e4 c5 Nf3 d6 *\n",
                        RunText(Loading("--moves", 1), 4, Truncating() + LineReport("-"))));
    rows.push_back(Make("KeyFileSearchedFirst", kFiles, with({"--search-key"}), "", 0,
                        "\n 1 {1/1} 1.Nf3 c5 e4 d6 *\n 2 {3*2} 1.e4 c5 Nf3 d6 *\n",
                        RunText(Loading("Key.txt", 1), 4, Truncating() + LineReport("-"))));
    // Without "--" the name would be read as a group of short options beginning with -g.
    rows.push_back(Make("AFileNamedLikeAnOptionAfterTheEndOfOptions",
                        {{"Key.txt", kKeyText}, {"-g.txt", kGames}},
                        {"-q", "-k", "Key.txt", "--", "-g.txt"}, "", 0, kLineReport, ""));
    // In "-qk" the first letter is a flag and the second takes the next argument, Key.txt, as its
    // value.
    rows.push_back(Make("GnuOrderOptionsAmongTheFiles", kFiles, {"Games.txt", "-qk", "Key.txt"}, "",
                        0, kLineReport, ""));
    // KORVA.Ini is neither read nor written without --ini.
    rows.push_back(Make("KorvaIniIsLeftAlone",
                        {{"Key.txt", kKeyText}, {"Games.txt", kGames}, {kSettingsFileName, "x"}},
                        with({"-q"}), "", 0, kLineReport, "", {{kSettingsFileName, "x"}}));
    // --limits none behaves as classic until runs without limits are built.
    rows.push_back(
        Make("LimitsNone", kFiles, with({"-q", "--limits", "none"}), "", 0, kLineReport, ""));
    // Three games in one file come nowhere near the ten-file limit, and the report is the same as
    // without these options.
    rows.push_back(Make("LimitsClassicStrict", kFiles, with({"-q", "--limits=classic", "--strict"}),
                        "", 0, kLineReport, ""));

    // --ini: every setting from the file, which is only read; options beside it win, and
    // search files named replace its list.
    const std::string ini = e2e::SettingsFileBytes(e2e::MakeSettings("Key.txt", {"Games.txt"}, 1));
    // One.txt holds the key line as its only game, so a search of it alone can be told from a
    // search of Games.txt by the counts.
    FileList withIni = kFiles;
    withIni.insert(withIni.end(), {{kSettingsFileName, ini}, {"One.txt", kKeyText}});
    // The settings name LineRpt1.txt as the Line report, so standard output is empty. KORVA.Ini is
    // listed among the outputs to prove that its bytes are unchanged.
    rows.push_back(Make("IniGivesEverySetting", withIni, {"-q", "--ini", kSettingsFileName}, "", 0,
                        "", "", {{"LineRpt1.txt", kLineReport}, {kSettingsFileName, ini}}));
    // LineRpt1.txt is not among the outputs, so the row fails if the report also goes to the file
    // that the settings name.
    rows.push_back(Make("IniWithAnOptionThatWins", withIni,
                        {"-q", "--ini", kSettingsFileName, "-l", "-"}, "", 0, kLineReport, "",
                        {{kSettingsFileName, ini}}));
    // The entry {1*1} shows that One.txt was searched alone. Had it been added to the list in
    // KORVA.Ini, the three games of Games.txt would count as well and the entry would read {3*2}.
    rows.push_back(Make("IniWithSearchFilesNamed", withIni,
                        {"-q", "--ini", kSettingsFileName, "One.txt"}, "", 0, "", "",
                        {{"LineRpt1.txt", "\n 1 {1*1} 1.e4 c5 Nf3 d6 *\n"}}));

    // Runs that end: exit code 1, the message, and no prompt.
    rows.push_back(
        Make("SearchFileMissing", kFiles, with({"Nope.txt"}), "", 1, "",
             Loading("Games.txt", 3) + LoadingFails("Nope.txt") +
                 "\n I/O Result : 002 Could not open Nope.txt\n\n Program Terminating.\n"));
    // The same run as the row before with -q: the loading lines are gone, but the reason for the
    // end still shows.
    rows.push_back(Make("QuietKeepsTheMessageThatEndsTheRun", kFiles, with({"-q", "Nope.txt"}), "",
                        1, "",
                        "\n I/O Result : 002 Could not open Nope.txt\n\n Program Terminating.\n"));
    // The directory "no" does not exist, so the report cannot be created. This is found during the
    // run, hence exit code 1 and not the 2 of a usage error.
    rows.push_back(Make("ReportThatCannotBeWritten", kFiles, with({"-q", "-l", "no/L.txt"}), "", 1,
                        "", "\nTerminating Error: no/L.txt\n"));
    // The added first game has no move number, which brings a notice but does not end the run: the
    // exit code is 0 and the report is that of the other three games.
    rows.push_back(
        Make("QuietKeepsNotices",
             {{"Key.txt", kKeyText}, {"Games.txt", "[Event \"x\"]\n\ne4 e5 *\n\n" + kGames}},
             with({"-q"}), "", 0, kLineReport,
             "\nError in game text at or about Line 3, Game 0 or 1\n\nMove 1 not found\n"));

    // Usage errors: exit code 2, before any file is read or written.
    rows.push_back(Usage("UnknownLongOption", with({"--bogus"}), "unrecognized option '--bogus'"));
    rows.push_back(Usage("UnknownShortOption", with({"-x"}), "invalid option -- 'x'"));
    // The option stands last, so no argument is left to serve as its value.
    rows.push_back(
        Usage("MissingValueLong", {"Games.txt", "--key"}, "option '--key' requires an argument"));
    rows.push_back(
        Usage("MissingValueShort", {"Games.txt", "-k"}, "option requires an argument -- 'k'"));
    rows.push_back(Usage("ValueForAFlag", with({"--append=yes"}),
                         "option '--append' doesn't allow an argument"));
    // An abbreviation is accepted only when it fits one long option. "--m" fits several, among
    // them --moves, --map and --min-games.
    rows.push_back(Usage("AmbiguousAbbreviation", with({"--m=3"}), "option '--m' is ambiguous"));
    // Values are matched with their case: "white" is accepted, "White" is not.
    rows.push_back(Usage("BadPerspective", with({"-p", "White"}),
                         "invalid value 'White' for --perspective (white, black or both)"));
    rows.push_back(Usage("BadLimits", with({"--limits", "some"}),
                         "invalid value 'some' for --limits (none or classic)"));
    rows.push_back(Usage("EmptyFileName", {"-k", "", "Games.txt"}, "empty file name for --key"));
    rows.push_back(Usage("NoKeyLine", {"Games.txt"},
                         "no key line: give --key FILE, --moves TEXT or --ini FILE"));
    rows.push_back(
        Usage("KeyAndMoves", with({"--moves", "1. e4"}), "--key and --moves cannot both be given"));
    // "--" lets the name through as a file, but the run's text already calls the key line
    // "--moves", so the two could not be told apart. "./--moves" reaches the same file under
    // another name.
    rows.push_back(Usage("ASearchFileNamedLikeTheKeyLineText",
                         {"--moves", "1. e4", "--", "Games.txt", "--moves"},
                         "a search file named '--moves' cannot be told from the key line of "
                         "--moves: name it './--moves'"));
    rows.push_back(Usage("NoSearchFile", {"-k", "Key.txt"}, "no search file given"));
    rows.push_back(Usage("StandardInputTwice", {"-k", "-", "-"},
                         "standard input ('-') can be read only once"));
    // One "-" is enough to be refused here, because the key would be read once as the key line and
    // once more as a search file.
    rows.push_back(Usage("StandardInputKeySearchedToo", {"-k", "-", "--search-key", "Games.txt"},
                         "standard input ('-') can be read only once"));
    rows.push_back(Usage("TwoOutputsOnStandardOutput", with({"-l", "-", "-t", "-"}),
                         "only one output can be standard output ('-')"));
    // None of the eleven files exists. Exit code 2 shows that they are counted before any is
    // opened, since a missing file ends a run with 1.
    rows.push_back(Usage("ElevenFilesClassic",
                         {"-k", "Key.txt", "--limits", "classic", "1", "2", "3", "4", "5", "6", "7",
                          "8", "9", "10", "11"},
                         "--limits classic takes at most 10 search files"));
    // Games.txt exists and can be read, but it does not hold settings. This is a usage error and
    // not a run that ends with 1.
    rows.push_back(Usage("IniThatIsNoSettingsFile", {"--ini", "Games.txt"},
                         "--ini 'Games.txt' is not a readable settings file of version 1.5.1"));
    rows.push_back(
        Usage("ColorWithoutPlayer", with({"--color", "white"}), "--color needs --player"));
    rows.push_back(Usage("EloBoundsCrossed", with({"--min-elo", "2500", "--max-elo", "2000"}),
                         "--min-elo is above --max-elo"));
    rows.push_back(Usage("BadMinGames", with({"--min-games", "0"}),
                         "invalid value '0' for --min-games (a whole number from 1)"));
    rows.push_back(Usage("BadJobs", with({"-j", "two"}),
                         "invalid value 'two' for --jobs (a whole number from 1 to 4096)"));
    // The value has the form YYYY-MM, but there is no month 13, so the form alone is not enough.
    rows.push_back(Usage("BadDate", with({"--since", "2020-13"}),
                         "invalid value '2020-13' for --since (YYYY, YYYY-MM or YYYY-MM-DD)"));
    // One unknown name refuses the whole list, and the message shows the value as it was given,
    // with the good name in it.
    rows.push_back(Usage("BadSpeed", with({"--speed", "blitz,fast"}),
                         "invalid value 'blitz,fast' for --speed (a comma-separated list of "
                         "ultrabullet, bullet, blitz, rapid, classical, correspondence)"));
    // 2023 is not a leap year, so February ends on the 28th.
    rows.push_back(Usage("DayThatDoesNotExist", with({"--until", "2023-02-29"}),
                         "invalid value '2023-02-29' for --until (YYYY, YYYY-MM or YYYY-MM-DD)"));
    // The bounds cross by a single day: a month alone as --since begins on its first day, 1 March
    // 2024, and --until is 29 February.
    rows.push_back(Usage("SinceAfterUntil", with({"--since", "2024-03", "--until", "2024-02-29"}),
                         "--since is after --until"));
    // No output may overwrite an input or another output: the same file by name or by inode.
    const auto clash = [](const std::string& name) {
        // The name appears as it was typed, so "./Games.txt" keeps its "./" in the message.
        return "Report file " + name + " is also an input or the other report";
    };
    // The two names differ as text, so comparing the arguments alone would miss that they are one
    // file.
    rows.push_back(
        Usage("ReportNamedLikeASearchFile", with({"-l", "./Games.txt"}), clash("./Games.txt")));
    rows.push_back(Usage("ReportNamedLikeTheKeyFile",
                         {"-k", "Key.txt", "-t", "Key.txt", "Games.txt"}, clash("Key.txt")));
    // r.txt does not exist before the run, so there is no inode to compare and the names have to
    // decide.
    rows.push_back(
        Usage("BothReportsOneNewFile", with({"-l", "r.txt", "-t", "r.txt"}), clash("r.txt")));
    // A control byte of a name or a value shows as "?", as in the run's text.
    rows.push_back(Usage("ControlBytesOfAReportNameShownAsQuestionMarks",
                         {"-k", "Key.txt", "-l", "G\x1b]0;x\x07", "G\x1b]0;x\x07"},
                         clash("G?]0;x?")));
    // A line end printed as it stands would split the message and give standard error a third
    // line.
    rows.push_back(Usage("ALineEndInAValueKeepsTheErrorToTwoLines", with({"-p", "white\nblack"}),
                         "invalid value 'white?black' for --perspective (white, black or both)"));

    // --help wins over everything, --version over everything else.
    rows.push_back(Make("HelpWinsOverErrors", kFiles,
                        {"--bogus", "-k", "Key.txt", "--help", "-V", "Games.txt"}, "", 0,
                        UsageText(), ""));
    // The other arguments make a good run, yet only the usage text is written and no report.
    rows.push_back(Make("HelpShort", kFiles, with({"-h"}), "", 0, UsageText(), ""));
    rows.push_back(Make("Version", kFiles, {"--version", "--bogus"}, "", 0, "korva 1.5.1\n", ""));
    return rows;
}

// Names only, without going into subdirectories. A set makes two listings comparable, since a
// directory is walked in no particular order.
std::set<std::string> Listing(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class CommandLineTest : public ::testing::TestWithParam<Row> {};

// Plays one row: writes its inputs, runs the program with the row's arguments and standard input,
// then compares the exit code, both streams, the listed files and the directory's contents. The
// checks do not stop at the first failure, so one run shows every difference.
TEST_P(CommandLineTest, ExitCodeOutputAndErrors) {
    const Row& row = GetParam();
    e2e::TempDir dir;
    for (const auto& [name, bytes] : row.files) dir.write(name, bytes);
    // Taken after the inputs are written and before the run. A listing made later would already
    // hold whatever the run left, and the last check could not fail on a stray file.
    std::set<std::string> expectedFiles = Listing(dir.path());
    // A name that is both an input and an output enters the set once, so such rows need no special
    // case.
    for (const auto& [name, bytes] : row.outputs) expectedFiles.insert(name);

    const e2e::RunResult result = e2e::RunCommandIn(dir, row.args, row.input);
    EXPECT_EQ(result.exitCode, row.exitCode);
    EXPECT_EQ(result.output, row.output);
    EXPECT_EQ(result.errors, row.errors);
    for (const auto& [name, bytes] : row.outputs) EXPECT_EQ(dir.read(name), bytes) << name;
    // Nothing else is left: no KORVA.Ini, no temporary file, no report not asked for.
    EXPECT_EQ(Listing(dir.path()), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineTest, ::testing::ValuesIn(Rows()),
                         [](const auto& row) { return row.param.name; });

// Every option the command line takes has one line of the usage text, under its group.
TEST(CommandLineHelp, ListsEveryOptionOnALineOfItsOwn) {
    const std::string help = UsageText();
    // A new option has to be added here by hand, with its text as the usage shows it. The next
    // test reads the options from the usage text itself and needs no such list.
    for (const char* option : {"-k, --key FILE",
                               "--moves TEXT",
                               "--search-key",
                               "-p, --perspective",
                               "-l, --line-report FILE",
                               "-t, --tabbed-report FILE",
                               "-a, --append",
                               "--ini FILE",
                               "--json FILE",
                               "--map FILE",
                               "--limits none|classic",
                               "--strict",
                               "--min-games N",
                               "--player NAME",
                               "--color white|black",
                               "--min-elo N",
                               "--max-elo N",
                               "--since DATE",
                               "--until DATE",
                               "--speed LIST",
                               "-j, --jobs N",
                               "-q, --quiet",
                               "-h, --help",
                               "-V, --version"}) {
        std::size_t lines = 0;
        std::size_t at = 0;
        // The two spaces in front tie the match to the indented option column, so an option named
        // in running text after a single space is not counted.
        while ((at = help.find(std::string("  ") + option, at)) != std::string::npos) {
            ++lines;
            ++at;
        }
        // Zero means that the option is missing from the help, two that it is listed twice.
        EXPECT_EQ(lines, 1u) << option;
    }
    // Lines are measured without their line end, so a line of exactly 80 characters still passes.
    for (std::size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
        EXPECT_LE(end - at, 80u) << help.substr(at, end - at);
    }
}

// The manual page names every option the usage text lists.
TEST(CommandLineHelp, TheManualPageNamesEveryOption) {
    std::string page = testing::ReadFile(std::string(KORVA_SOURCE_DIR) + "/doc/korva.6.in");
    // A manual page's source writes a hyphen as a backslash and "-". Erasing the backslash leaves
    // the "-" at the same place, and the search goes on from there: "\-\-key" becomes "-\-key" and
    // then "--key", the form used in the usage text.
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
        page.erase(at, 1);
    }
    const std::string help = UsageText();
    int options = 0;
    for (std::size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = help.substr(at, end - at);
        // Only indented lines can hold options; headings and other lines that start at the margin
        // are passed over.
        if (!line.starts_with("  ")) continue;
        // "  -k, --key FILE            ...": the names in the option column.
        std::string column = line.substr(0, 28);
        // Without this the first word of "-k, --key FILE" would be "-k," with its comma, which
        // need not occur in the page.
        std::replace(column.begin(), column.end(), ',', ' ');
        std::istringstream words(column);
        for (std::string word; words >> word;) {
            // Leaves out the words that stand for values, such as FILE.
            if (!word.starts_with("-")) continue;
            ++options;
            EXPECT_NE(page.find(word), std::string::npos) << word;
        }
    }
    // Keeps the test from passing with little or nothing checked if the layout of the usage text
    // changes. The count is of names, not lines: the 24 options listed in the test above give 33,
    // as nine of them have a short form.
    EXPECT_GE(options, 30);
}

}  // namespace
}  // namespace korva
