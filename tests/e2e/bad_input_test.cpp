// The bad-input table: whatever the game files, the Line Key file and KORVA.Ini hold, the
// built program either runs or ends with the message and exit code meant for that case; it
// never crashes, hangs or reads out of bounds. Each row is one working directory and the
// outcome: the console text after the settings menu (or after the banner when KORVA.Ini is
// not current), the exit code and what the run leaves in the report files and KORVA.Ini.
// Big inputs are generated here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/text_util.h"
#include "e2e/e2e_support.h"
#include "e2e/unprivileged_run.h"
#include "run/run_cases.h"
#include "settings/settings_file.h"
#include "support/archive_writer.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::FileList;
using namespace testing::text;
using namespace std::string_literals;

struct Row {
    std::string name;
    FileList files;
    // Big files, made only when the row runs (every test process registers every row).
    std::function<FileList()> bigFiles;
    std::vector<std::string> dirs;        // directories made in the working directory
    std::vector<std::string> unreadable;  // files whose permissions are all taken away
    std::vector<std::string> locked;      // directories that take no new file (made read-only)
    std::string ini;                      // KORVA.Ini as it lies in the directory
    std::vector<std::string> input;       // every line typed, the menu's answer included
    // The console text after the menu's last prompt; when menu is false (KORVA.Ini is not
    // current), everything after the banner.
    std::string expected;
    bool menu = true;
    int exitCode = 0;
    FileList outputs;       // files the run leaves, with their bytes
    FileList outputStarts;  // files the run leaves, with their first bytes
    std::optional<std::string> iniAfter;
    std::string fatalMessage;  // not empty: the fatal-error window follows, showing it
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// ---------------------------------------------------------------------------------------
// The files of the rows

const std::string kKey = "Key.txt";
const std::string kKeyText = "1.e4 e5 2.Nf3 Nc6 *\n";
// Two games: the first follows the key line to its end, the second leaves it after 2.Nf3
// and matches at halfmove 3 through the first one's position.
const std::string kGoodText = "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *\n1.e4 e5 2.Nf3 Nf6 *\n";
// Those two games as their variations: the second one merges into the first.
const std::string kGoodLineReport = "\n 1 {2*1} 1.e4 e5 Nf3 Nc6 *\n";
// The key line's own moves as the only variation.
const std::string kKeyLineReport = "\n 1 {1*1} 1.e4 e5 Nf3 Nc6 *\n";

SettingsRecord RowSettings(std::initializer_list<std::string> search, int16_t reports = 1,
                           const std::string& key = kKey) {
    return e2e::MakeSettings(key, search, reports);
}

// The run's text from " X games indexed" on, for a key line of four halfmoves and the Line
// report only.
std::string LineReportRun(int games) {
    return Indexed(games) + Working(4) + Truncating() + LineReport("LineRpt1.txt") + Done();
}

std::string Repeat(int n, const std::string& text) {
    std::string all;
    all.reserve(text.size() * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) all += text;
    return all;
}

// Halfmoves written as a game with move numbers and "*": 1.a3 a6 2.b3 *
std::string Game(const std::vector<std::string>& halfmoves) {
    std::string text;
    for (std::size_t i = 0; i < halfmoves.size(); ++i) {
        if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ".";
        text += halfmoves[i] + " ";
    }
    return text + "*\n";
}

// Bytes no game file is made of: every value but NUL, tab, line ends, Ctrl-Z and the blank,
// in lines of 60 with CR LF ends. No line has a blank, so none can end with a result token.
std::string BinaryBytes(int lines) {
    std::string bytes;
    uint32_t state = 12345;
    for (int line = 0; line < lines; ++line) {
        for (int k = 0; k < 60;) {
            state = state * 1103515245u + 12345u;
            const auto b = static_cast<unsigned char>(state >> 16);
            if (b == 0 || b == '\t' || b == '\n' || b == '\r' || b == 26 || b == ' ') continue;
            bytes.push_back(static_cast<char>(b));
            ++k;
        }
        bytes += "\r\n";
    }
    return bytes;
}

// A game of exactly n characters outside brackets, as the reader counts them: a long tag line
// (only its CR counts), the key line's moves, a line full of "a. " (whose blanks the
// normalisation removes only after the count) and a long comment (only its CR counts), each
// with its CR, and "*". Beyond the key line's four halfmoves nothing is played.
std::string GameOfLength(std::size_t n) {
    const std::string tag = "[Event \"" + std::string(8000, 't') + "\"]";
    const std::string moves = "1.e4 e5 2.Nf3 Nc6";
    const std::string comment = "{" + std::string(8000, 'c') + "}";
    const std::size_t pad = n - 1 - (moves.size() + 1) - 1 - 1 - 1;
    std::string text = Repeat(static_cast<int>(pad / 3 + 1), "a. ");
    text.resize(pad);
    if (text.back() == ' ') text.back() = 'a';
    return tag + "\n" + moves + "\n" + text + "\n" + comment + "\n*\n";
}

// The same two games in the shape of tagged collections, with the given line ends.
std::string TaggedGames(const std::vector<std::string>& ends) {
    const std::vector<std::string> lines = {
        "[Event \"A\"]", "[Result \"1-0\"]", "", "1. e4 e5 2. Nf3 Nc6", "3. Bb5 1-0", "",
        "1. e4 e5",      "2. Nf3 Nf6 *",
    };
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
    return text;
}

std::string Notice(int line, int games, const std::string& what) {
    return "\nError in game text at or about Line " + std::to_string(line) + ", Game " +
           std::to_string(games) + " or " + std::to_string(games + 1) + "\n\n" + what +
           "\n\n Press Enter to continue... ";
}
const std::string kNotTerminatedNotice =
    "\nNon-blank text follows last game\n\n Press Enter to continue... ";

std::string TerminatingErrorText(const std::string& message) {
    return "\nTerminating Error: " + message + "\nPress Enter to Halt...";
}

// The first-time setup up to its first prompt, where the input ends.
std::string SetupStart() {
    return "\n KORVA.Ini is missing or obsolete. This will be a one-time\n"
           " initialization to build the file.\n\n"
           " Defaults will be presented with the opportunity to keep them (press\n"
           " Enter) or underwrite with changes. Once changed, they will be\n"
           " presented again for verification. If correct, press Enter. Full path\n"
           " names for files can be used at any time.\n\n"
           " If unsure of certain choices, take the default. You will have the\n"
           " opportunity to make corrections later.\n\n"
           " Line Key file : a string of chess notation to establish the search.\n"
           "                 Only the first variation in the file will be used.\n\n"
           "\n Underwrite with changes or press Enter to accept.\n"
           "\n Line Key file > LinesZ8.txt\n"
           "               > ";
}

Row MakeRow(std::string name, FileList files, const SettingsRecord& settings,
            std::vector<std::string> input, std::string expected, int exitCode = 0) {
    Row row;
    row.name = std::move(name);
    row.files = std::move(files);
    row.ini = e2e::SettingsFileBytes(settings);
    row.input = std::move(input);
    row.expected = std::move(expected);
    row.exitCode = exitCode;
    return row;
}

// ---------------------------------------------------------------------------------------
// Game files and the Line Key file

void AddGameFileRows(std::vector<Row>& rows) {
    const FileList key = {{kKey, kKeyText}};
    auto with = [&key](FileList more) {
        FileList all = key;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::string blankLines = "  \r\n\t\t\n \r\r\n\n";  // five lines, every kind of end

    rows.push_back(MakeRow("EmptyFileAfterAGoodOne",
                           with({{"Good.txt", kGoodText}, {"Empty.txt", ""}}),
                           RowSettings({"Good.txt", "Empty.txt"}), {"", ""},
                           Loading("Good.txt", 2) + LoadingFails("Empty.txt") +
                               Terminate("File Empty.txt does not hold any games"),
                           1));
    rows.push_back(MakeRow("OnlyBlankLinesAsSearchFile", with({{"Blank.txt", blankLines}}),
                           RowSettings({"Blank.txt"}), {"", ""},
                           LoadingFails("Blank.txt") + Terminate("No games to get"), 1));
    rows.push_back(
        MakeRow("OnlyBlankLinesAsLineKeyFile", {{kKey, blankLines}}, RowSettings({kKey}), {"", ""},
                Terminate("Error (Key.txt line #05). ", "Data from terminator to EOF."), 1));

    rows.push_back(
        MakeRow("BinaryFileAsSearchFile", with({{"Bin.dat", BinaryBytes(50)}}),
                RowSettings({"Bin.dat"}), {"", "", ""},
                LoadingFails("Bin.dat") + kNotTerminatedNotice + Terminate("No games to get"), 1));
    rows.push_back(MakeRow("BinaryFileAsLineKeyFile", {{"Bin.dat", BinaryBytes(50)}},
                           RowSettings({kKey}, 1, "Bin.dat"), {"", ""},
                           Terminate("Error (Bin.dat line #50). ", "Line not terminated."), 1));

    // A line ends at its first NUL byte: the tag's rest, and the "2.Nf3 *" that would end
    // the game after 1...e5, are not read.
    rows.push_back(
        MakeRow("NulBytesInAGame",
                with({{"Nul.txt", "[Event \"a\0b\"]\n1.e4 e5\0 2.Nf3 *\n2.Nf3 Nc6 *\n"s}}),
                RowSettings({"Nul.txt"}), {"", ""}, Loading("Nul.txt", 1) + LineReportRun(1)));
    rows.back().outputs = {{"LineRpt1.txt", kKeyLineReport}};
    rows.push_back(MakeRow("NulByteBeforeTheLineKeyTerminator",
                           {{kKey, "1.e4 e5 2.Nf3 Nc6\0 *\n"s}}, RowSettings({kKey}), {"", ""},
                           Terminate("Error (Key.txt line #01). ", "Line not terminated."), 1));

    // Of a line of 70,000 characters the reader keeps 65,533, far more than a game may hold;
    // the rest of the line, " *", is skipped and does not start a game of its own.
    rows.push_back(
        MakeRow("LineOf70000Characters",
                with({{"Long.txt", "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *\n" + std::string(70000, 'x') +
                                       " *\n1.e4 e5 2.Nf3 Nf6 *\n"}}),
                RowSettings({"Long.txt"}), {"", "", ""},
                Loading("Long.txt", 2, Notice(2, 1, "Too much game text preceding terminator")) +
                    LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};
    // The terminator stands beyond the kept part of the line.
    rows.push_back(MakeRow("LineOf70000BlanksHidesTheLineKeyTerminator",
                           {{kKey, "1.e4 e5 2.Nf3 Nc6" + std::string(70000, ' ') + "*\n"}},
                           RowSettings({kKey}), {"", ""},
                           Terminate("Error (Key.txt line #01). ", "Line not terminated."), 1));

    // 7000 characters outside brackets pass, however long the tags and comments; 7001 do
    // not, and reading goes on after the game.
    rows.push_back(MakeRow(
        "GamesOf7000And7001Characters",
        with({{"Big.txt", GameOfLength(7000) + GameOfLength(7001) + "1.e4 e5 2.Nf3 Nf6 *\n"}}),
        RowSettings({"Big.txt"}), {"", "", ""},
        Loading("Big.txt", 2, Notice(10, 1, "Too much game text preceding terminator")) +
            LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};

    // Ctrl-Z ends the file: the game it cuts is not terminated, the game after it never read.
    rows.push_back(
        MakeRow("CtrlZInTheMiddle",
                with({{"CtrlZ.txt", "1.e4 e5 2.Nf3 Nc6 *\n1.e4 e5 2.Nf3 \x1A Nf6 *\n1.d4 d5 *\n"}}),
                RowSettings({"CtrlZ.txt"}), {"", "", ""},
                Loading("CtrlZ.txt", 1, kNotTerminatedNotice) + LineReportRun(1)));
    rows.back().outputs = {{"LineRpt1.txt", kKeyLineReport}};
    rows.push_back(MakeRow(
        "CtrlZFirst",
        with({{"CtrlZ.txt",
               "\x1A"
               "1.e4 e5 2.Nf3 Nc6 *\n"}}),
        RowSettings({"CtrlZ.txt"}), {"", ""},
        LoadingFails("CtrlZ.txt") + Terminate("File CtrlZ.txt does not hold any games"), 1));

    // CR, LF and CR LF each end a line; LF CR is two line ends with a blank line between.
    struct Ends {
        const char* name;
        std::vector<std::string> ends;
        std::string key;
    } lineEnds[] = {
        {"LfLineEnds", {"\n"}, "1. e4 e5\n2. Nf3 Nc6 *\n"},
        {"CrLineEnds", {"\r"}, "1. e4 e5\r2. Nf3 Nc6 *\r"},
        {"CrLfLineEnds", {"\r\n"}, "1. e4 e5\r\n2. Nf3 Nc6 *\r\n"},
        {"MixedLineEnds", {"\n", "\r", "\r\n", "\n\r"}, "1. e4\re5\n2. Nf3\r\nNc6 *\n\r"},
    };
    for (const Ends& e : lineEnds) {
        rows.push_back(MakeRow(e.name, {{kKey, e.key}, {"Pgn.txt", TaggedGames(e.ends)}},
                               RowSettings({"Pgn.txt"}), {"", ""},
                               Loading("Pgn.txt", 2) + LineReportRun(2)));
        rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};
    }

    // A byte-order mark at the very start of a file is no part of its text: before the first
    // tag, or directly before "1.", which is then move 1. Anywhere else it is text.
    const std::string bom = "\xEF\xBB\xBF";
    rows.push_back(MakeRow("ByteOrderMarkBeforeTheFirstTag",
                           {{kKey, bom + "[Event \"Key\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n"},
                            {"Pgn.txt", bom + TaggedGames({"\n"})}},
                           RowSettings({"Pgn.txt"}), {"", ""},
                           Loading("Pgn.txt", 2) + LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};
    rows.push_back(
        MakeRow("ByteOrderMarkBeforeMoveOne",
                with({{"Bom.txt", bom + "1. e4 e5 *\n" + bom + "1. e4 e5 2. Nf3 Nc6 *\n"}}),
                RowSettings({"Bom.txt"}), {"", "", ""},
                Loading("Bom.txt", 1, Notice(2, 1, "Move 1 not found")) + LineReportRun(1)));

    // A server's export: abandoned and forfeited games, which have no moves, and games from a
    // set-up position are skipped without a wait, with a line for each kind, the set-up games
    // first; a check mark that a move does not bear out (2...Nf6+) is dropped.
    {
        auto tags = [](const std::string& result, const std::string& more = "") {
            return "[Event \"Rated blitz game\"]\n[Result \"" + result + "\"]\n" + more + "\n";
        };
        const std::string setUp =
            tags("1-0", "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n") + "1. Kb2 1-0\n\n";
        const std::string abandoned = tags("0-1", "[Termination \"Abandoned\"]\n") + "0-1\n\n";
        const std::string forfeited =
            tags("1-0", "[Termination \"Time forfeit\"]\n") + "{ White wins on time. } 1-0\n\n";
        const std::string games = tags("*") +
                                  "1. e4 { [%clk 0:03:00] } 1... e5 2. Nf3 Nc6 3. Bb5 a6 *\n\n" +
                                  abandoned + tags("*") + "1. e4 e5 2. Nf3 Nf6+ *\n\n";
        for (const bool withSetUp : {false, true}) {
            rows.push_back(
                MakeRow(withSetUp ? "ServerExportWithSetUpGames" : "ServerExportWithoutSetUpGames",
                        with({{"Export.pgn", (withSetUp ? setUp : "") + games + forfeited}}),
                        RowSettings({"Export.pgn"}), {"", ""},
                        Loading("Export.pgn", 2,
                                (withSetUp ? "\n Games from a set-up position skipped: 1\n" : "") +
                                    std::string("\n Games without moves skipped: 2\n")) +
                            LineReportRun(2)));
            rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};
        }
    }

    // Files that cannot be opened.
    rows.push_back(MakeRow("LineKeyFileIsADirectory", {}, RowSettings({kKey}, 1, "KeyDir"),
                           {"", ""}, Terminate("Could not open KeyDir"), 1));
    rows.back().dirs = {"KeyDir"};
    rows.push_back(
        MakeRow("SearchFileIsADirectory", key, RowSettings({"Games"}), {"", ""},
                LoadingFails("Games") + Terminate("I/O Result : 021 Could not open Games"), 1));
    rows.back().dirs = {"Games"};
    rows.push_back(MakeRow("UnreadableLineKeyFile", key, RowSettings({kKey}), {"", ""},
                           Terminate("Could not open Key.txt"), 1));
    rows.back().unreadable = {kKey};
    rows.push_back(MakeRow(
        "UnreadableSearchFile", with({{"Good.txt", kGoodText}}), RowSettings({"Good.txt"}),
        {"", ""}, LoadingFails("Good.txt") + Terminate("I/O Result : 013 Could not open Good.txt"),
        1));
    rows.back().unreadable = {"Good.txt"};
    rows.push_back(MakeRow("SearchFileMissingAfterAGoodOne", with({{"Good.txt", kGoodText}}),
                           RowSettings({"Good.txt", "Missing.txt"}), {"", ""},
                           Loading("Good.txt", 2) + LoadingFails("Missing.txt") +
                               Terminate("I/O Result : 002 Could not open Missing.txt"),
                           1));

    // Report files in a folder that does not exist. Enter at the prompt ends with 1; any
    // other answer opens the fatal-error window, which ends with 999 (231 in 8 bits).
    SettingsRecord lineReport = RowSettings({"Good.txt"});
    lineReport.lineReportFile = "NoDir/Rpt1.txt";
    rows.push_back(MakeRow("LineReportFolderMissing", with({{"Good.txt", kGoodText}}), lineReport,
                           {"", ""},
                           Loading("Good.txt", 2) + Indexed(2) + Working(4) + Truncating() +
                               TerminatingErrorText("NoDir/Rpt1.txt"),
                           1));
    SettingsRecord tabbedReport = RowSettings({"Good.txt"}, 3);
    tabbedReport.tabbedReportFile = "NoDir/Rpt2.txt";
    rows.push_back(MakeRow("TabbedReportFolderMissingAndTheFatalWindow",
                           with({{"Good.txt", kGoodText}}), tabbedReport, {"", "x", ""},
                           Loading("Good.txt", 2) + Indexed(2) + Working(4) + Stops(1, 1) +
                               Truncating() + LineReport("LineRpt1.txt") +
                               TerminatingErrorText("NoDir/Rpt2.txt"),
                           231));
    rows.back().fatalMessage = "NoDir/Rpt2.txt";
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};

    // Report files that cannot be written: on /dev/full every write fails with "no space
    // left" (028). The run ends before the report's confirmation line; a report written
    // before stays written. (Both reports on /dev/full would be one file: see the clashes.)
    SettingsRecord full = RowSettings({"Good.txt"}, 3);
    full.lineReportFile = "/dev/full";
    rows.push_back(
        MakeRow("LineReportOnAFullDevice", with({{"Good.txt", kGoodText}}), full, {"", ""},
                Loading("Good.txt", 2) + Indexed(2) + Working(4) + Stops(1, 1) + Truncating() +
                    TerminatingErrorText("I/O Result : 028 Could not write /dev/full"),
                1));
    full.tabbedReportFile = "/dev/full";
    full.lineReportFile = "LineRpt1.txt";
    rows.push_back(MakeRow("TabbedReportOnAFullDeviceAfterTheLineReport",
                           with({{"Good.txt", kGoodText}}), full, {"", ""},
                           Loading("Good.txt", 2) + Indexed(2) + Working(4) + Stops(1, 1) +
                               Truncating() + LineReport("LineRpt1.txt") +
                               TerminatingErrorText("I/O Result : 028 Could not write /dev/full"),
                           1));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};

    // A folder that takes no new file, so no temporary file beside the report: the old
    // report, still writable, is written in place.
    SettingsRecord locked = RowSettings({"Good.txt"});
    locked.lineReportFile = "Locked/Rpt1.txt";
    rows.push_back(MakeRow("ReportInAFolderThatTakesNoNewFile",
                           with({{"Good.txt", kGoodText}, {"Locked/Rpt1.txt", "old report\n"}}),
                           locked, {"", ""},
                           Loading("Good.txt", 2) + Indexed(2) + Working(4) + Truncating() +
                               LineReport("Locked/Rpt1.txt") + Done()));
    rows.back().dirs = {"Locked"};
    rows.back().locked = {"Locked"};
    rows.back().outputs = {{"Locked/Rpt1.txt", kGoodLineReport}};

    // An illegal move within the key line's four halfmoves ends the run; after them it is
    // never played.
    rows.push_back(
        MakeRow("IllegalMoveInTheKeyLinePart",
                with({{"Bad.txt", "1.e4 e5 2.Nf3 Nc6 *\n1.e4 e5 2.Nd2 Nc6 *\n1.d4 d5 *\n"}}),
                RowSettings({"Bad.txt"}), {"", ""},
                Loading("Bad.txt", 3) +
                    Terminate("(2.Nd2) bad move : self capture", "Error occurred in Bad.txt"),
                1));
    rows.push_back(MakeRow(
        "IllegalMoveAfterTheKeyLinePart", with({{"Bad.txt", "1.e4 e5 2.Nf3 Nc6 3.Nd2 Nd4 *\n"}}),
        RowSettings({"Bad.txt"}), {"", ""}, Loading("Bad.txt", 1) + LineReportRun(1)));
    rows.back().outputs = {{"LineRpt1.txt", kKeyLineReport}};
}

// ---------------------------------------------------------------------------------------
// The fixed limits, at and just past each bound

// More than 1000 targets in one halfmove. Seven pawn moves of each side, played in 1225
// orders: the first three of White's and of Black's make every pair of 3-element subsets
// once, so after six halfmoves there are 35 x 35 distinct positions, all on the way to the
// key line's final position. A last game leaves after the six halfmoves of the last order,
// at the 1225th target: it matches at halfmove 6 only if no target was dropped.
const std::vector<std::string> kWhitePawnMoves = {"a3", "b3", "c3", "d3", "e3", "g3", "h3"};
const std::vector<std::string> kBlackPawnMoves = {"a6", "b6", "c6", "d6", "e6", "g6", "h6"};

std::string PawnOrders() {
    std::vector<std::vector<int>> triples;
    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            for (int c = b + 1; c < 7; ++c) triples.push_back({a, b, c});
    auto order = [](const std::vector<int>& first) {
        std::vector<int> all = first;
        for (int k = 0; k < 7; ++k) {
            if (std::find(first.begin(), first.end(), k) == first.end()) all.push_back(k);
        }
        return all;
    };
    std::string games;
    std::vector<std::string> last;
    for (const auto& w : triples) {
        for (const auto& b : triples) {
            const std::vector<int> wo = order(w);
            const std::vector<int> bo = order(b);
            std::vector<std::string> moves;
            for (std::size_t k = 0; k < 7; ++k) {
                moves.push_back(kWhitePawnMoves[static_cast<std::size_t>(wo[k])]);
                moves.push_back(kBlackPawnMoves[static_cast<std::size_t>(bo[k])]);
            }
            games += Game(moves);
            last = moves;
        }
    }
    last.resize(6);
    last.push_back("f3");
    return games + Game(last);
}

void AddLimitRows(std::vector<Row>& rows) {
    const std::string onLine = "1.e4 e5 2.Nf3 Nc6 3.Bb5 *\n";
    const std::string offLine = "1.e4 e5 2.Nf3 Nf6 *\n";

    // 8000 games fill the table: 4000 (the limit of a file), 3999 and 1. One more game, in
    // the middle of the last file, is dropped with the table's notice before it is played
    // (it could not be). Either way the report counts 8000 games.
    for (int last : {1, 2}) {
        const bool past = last == 2;
        rows.push_back(MakeRow(
            past ? "GamesInTablePastTheLimit" : "GamesInTableAtTheLimitAndFileAtItsLimit",
            {{kKey, kKeyText}}, RowSettings({"A.txt", "B.txt", "C.txt"}), {"", "", ""},
            Loading("A.txt", 4000, FileLimitNotice()) + Loading("B.txt", 3999) +
                Loading("C.txt", last) + (past ? GamesExceed() : "") + LineReportRun(8000)));
        rows.back().bigFiles = [=] {
            return FileList{{"A.txt", Repeat(4000, onLine)},
                            {"B.txt", Repeat(3999, onLine)},
                            {"C.txt", offLine + (past ? "1.e4 e5 2.Nd2 Nc6 *\n" : "")}};
        };
        rows.back().outputs = {{"LineRpt1.txt", "\n 1 {8000*7999} 1.e4 e5 Nf3 Nc6 *\n"}};
    }
    // The 4001st game of a file is never read, though it could not be played.
    rows.push_back(MakeRow("GamesInFilePastTheLimit", {{kKey, kKeyText}}, RowSettings({"A.txt"}),
                           {"", "", ""},
                           Loading("A.txt", 4000, FileLimitNotice()) + LineReportRun(4000)));
    rows.back().bigFiles = [=] {
        return FileList{{"A.txt", Repeat(4000, onLine) + "1.e4 e5 2.Nd2 Nc6 *\n"}};
    };
    rows.back().outputs = {{"LineRpt1.txt", "\n 1 {4000*4000} 1.e4 e5 Nf3 Nc6 *\n"}};

    // Stop records: every game but the key line's own leaves the key line after 2.Nf3 with
    // 2...Nf6, a departure of Black's that White's perspective takes; the key line's game
    // gives the targets. With the table full, that is a record for 7999 of its 8000 games.
    rows.push_back(MakeRow("StopRecordsOfAFullTable", {{kKey, kKeyText}},
                           RowSettings({kKey, "A.txt", "B.txt"}, 2), {"", "", ""},
                           Loading(kKey, 1) + Loading("A.txt", 4000, FileLimitNotice()) +
                               Loading("B.txt", 3999) + Indexed(8000) + Working(4) +
                               Stops(7999, 1) + Truncating() + TabbedReport("LineRpt2.txt") +
                               Done()));
    rows.back().bigFiles = [=] {
        return FileList{{"A.txt", Repeat(4000, offLine)}, {"B.txt", Repeat(3999, offLine)}};
    };
    rows.back().outputStarts = {{"LineRpt2.txt", "\na * 2...Nf6 {7999}\n\n"}};

    // Summary lines: a key line of knights going out and back, and one game leaving it
    // after each of its halfmoves but the last (with e4 or e5), seen from both sides. Each
    // departure is a position of its own: lines 1 to 61 labelled a to z, 1 to 9 and A to Z,
    // the lines after them aa to aZ, then ba and on; the Tabbed report shows them all.
    const std::vector<std::string> shuffle = {"Nf3", "Nf6", "Ng1", "Ng8"};
    const std::string labelChars = "abcdefghijklmnopqrstuvwxyz123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto label = [&](int n) {
        return n <= 61 ? labelChars.substr(static_cast<std::size_t>(n - 1), 1)
                       : std::string{labelChars[static_cast<std::size_t>((n - 62) / 61)],
                                     labelChars[static_cast<std::size_t>((n - 62) % 61)]};
    };
    // The Tabbed report's header of n halfmoves, each line cut at 255 characters.
    auto tabbedHeader = [](int halfmoves) {
        std::string numbers;
        std::string dashes;
        const int moves = (halfmoves + 1) / 2;
        for (int m = 1; m <= moves; ++m) {
            numbers += std::to_string(m) + "." + (m < moves ? "\t\t" : "");
            dashes += std::string("-------- ") + (m < moves ? "\t" : "");
        }
        return numbers.substr(0, 255) + "\n" + dashes.substr(0, 255) + "\n";
    };
    for (int lines : {61, 62, 130}) {
        std::vector<std::string> keyMoves;
        for (int h = 0; h <= lines; ++h)
            keyMoves.push_back(shuffle[static_cast<std::size_t>(h % 4)]);
        std::string departures;
        std::string summary = "\n";
        std::string labelRow;
        for (int h = 1; h <= lines; ++h) {
            std::vector<std::string> moves(keyMoves.begin(), keyMoves.begin() + h);
            const std::string away = h % 2 == 1 ? "e5" : "e4";
            moves.push_back(away);
            departures += Game(moves);
            const int m = h + 1;  // the departing halfmove
            summary += label(h) + " * " + std::to_string((m - 1) / 2 + 1) +
                       (m % 2 == 1 ? "." : "...") + away + " {1}\n";
            labelRow += "\t(" + label(h) + ")";
        }
        SettingsRecord settings = RowSettings({"Shuffle.txt", "Away.txt"}, 2, "Shuffle.txt");
        settings.perspective = kPerspectiveBoth;
        const int keyHalfmoves = lines + 1;
        const std::string expected = Loading("Shuffle.txt", 1) + Loading("Away.txt", lines) +
                                     Indexed(lines + 1) + Working(keyHalfmoves) +
                                     Stops(lines, lines) + Truncating() +
                                     TabbedReport("LineRpt2.txt") + Done();
        rows.push_back(MakeRow("SummaryLines" + std::to_string(lines),
                               {{"Shuffle.txt", Game(keyMoves)}, {"Away.txt", departures}},
                               settings, {"", ""}, expected));
        // The key line's variation comes first (the departures sort after it), its labels
        // under its moves; the label row is cut at 255 characters.
        std::string keyRow;
        for (const std::string& move : keyMoves) keyRow += move + (keyRow.empty() ? "*\t" : "\t");
        rows.back().outputStarts = {{"LineRpt2.txt", summary + "\n" + tabbedHeader(keyHalfmoves) +
                                                         " 1\n" + keyRow + "{" +
                                                         std::to_string(lines + 1) + "/1}\n" +
                                                         (labelRow + "\t").substr(0, 255) + "\n"}};
    }

    // More than 1000 targets in one halfmove (see PawnOrders).
    {
        std::vector<std::string> keyMoves;
        for (std::size_t k = 0; k < 7; ++k) {
            keyMoves.push_back(kWhitePawnMoves[k]);
            keyMoves.push_back(kBlackPawnMoves[k]);
        }
        SettingsRecord settings = RowSettings({"Orders.txt"}, 2, "Pawns.txt");
        settings.perspective = kPerspectiveBoth;
        rows.push_back(MakeRow(
            "MoreThan1000TargetsInOneHalfmove", {{"Pawns.txt", Game(keyMoves)}}, settings, {"", ""},
            Loading("Orders.txt", 1226) + Indexed(1226) + Working(14) + Stops(1, 1) + Truncating() +
                TabbedReport("LineRpt2.txt") + Done()));
        rows.back().bigFiles = [] { return FileList{{"Orders.txt", PawnOrders()}}; };
        rows.back().outputStarts = {{"LineRpt2.txt", "\na - 4.f3 {1}\n\n"}};
    }

    // More than 20 departures from one position: after 1.e4 e5, 28 White moves other than
    // the key line's 2.Nf3, the k-th played k times. The line lists them most played first
    // and is cut at 255 characters before its last two are removed.
    {
        const std::vector<std::string> away = {
            "a3",  "a4",  "b3",  "b4",  "c3",  "c4",  "d3",  "d4",  "f3",  "f4",
            "g3",  "g4",  "h3",  "h4",  "Na3", "Nc3", "Nh3", "Ne2", "Be2", "Bd3",
            "Bc4", "Bb5", "Ba6", "Qe2", "Qf3", "Qg4", "Qh5", "Ke2",
        };
        std::string games;
        std::string line = "a * 2.";
        int count = 0;
        for (int k = 1; k <= static_cast<int>(away.size()); ++k) {
            games += Repeat(k, "1.e4 e5 2." + away[static_cast<std::size_t>(k - 1)] + " *\n");
            count += k;
        }
        for (int k = static_cast<int>(away.size()); k >= 1; --k) {
            line += away[static_cast<std::size_t>(k - 1)] + " {" + std::to_string(k) + "}, ";
        }
        if (line.size() <= 255) throw std::logic_error("the departures fit into one line");
        line.resize(255 - 2);
        SettingsRecord settings = RowSettings({"Key3.txt", "Away.txt"}, 2, "Key3.txt");
        settings.perspective = kPerspectiveBoth;
        rows.push_back(MakeRow(
            "MoreThan20DeparturesFromOnePosition",
            {{"Key3.txt", "1.e4 e5 2.Nf3 *\n"}, {"Away.txt", games}}, settings, {"", ""},
            Loading("Key3.txt", 1) + Loading("Away.txt", count) + Indexed(count + 1) + Working(3) +
                Stops(count, 1) + Truncating() + TabbedReport("LineRpt2.txt") + Done()));
        rows.back().outputStarts = {{"LineRpt2.txt", "\n" + line + "\n\n"}};
    }
}

// ---------------------------------------------------------------------------------------
// KORVA.Ini

// The settings of the KORVA.Ini rows; the run they allow is the one of Good.txt.
SettingsRecord IniSettings() {
    return RowSettings({"Good.txt"});
}

void AddSettingsFileRows(std::vector<Row>& rows) {
    const FileList files = {{kKey, kKeyText}, {"Good.txt", kGoodText}};
    const std::string good = e2e::SettingsFileBytes(IniSettings());

    // Not current: the first-time setup starts; the input ends at its first prompt, and
    // KORVA.Ini stays as it was.
    struct Obsolete {
        const char* name;
        std::string ini;
    } obsolete[] = {
        {"SettingsFileEmpty", ""},
        {"SettingsFileOfOneByte", "\r"},
        {"SettingsFileOfTwoBytes", "\r\n"},
        {"SettingsFileOf2000Bytes", good + std::string(2000 - good.size(), 'x')},
        {"SettingsFileTruncated", good.substr(0, good.size() - 10)},
        {"SettingsFilePadded", good + std::string(40, ' ')},
        {"SettingsFileWithAFlippedVersionTag",
         good.substr(0, 10) + static_cast<char>(good[10] ^ 0x80) + good.substr(11)},
    };
    for (const Obsolete& o : obsolete) {
        Row row = MakeRow(o.name, files, IniSettings(), {}, SetupStart());
        row.ini = o.ini;
        row.menu = false;
        row.iniAfter = o.ini;
        rows.push_back(std::move(row));
    }

    // Current: the line end is never looked at; a flipped letter of a name is a name.
    std::string lineEnd = good;
    lineEnd[good.size() - 2] = '\x8D';
    Row row = MakeRow("SettingsFileWithAFlippedLineEnd", files, IniSettings(), {"", ""},
                      Loading("Good.txt", 2) + LineReportRun(2));
    row.ini = lineEnd;
    row.iniAfter = good;
    rows.push_back(std::move(row));

    SettingsRecord renamed = IniSettings();
    renamed.lineKeyFile = "key.txt";
    const std::string renamedIni = e2e::SettingsFileBytes(renamed);
    std::string name = good;
    const std::size_t at = good.find("Key.txt");
    name[at] = static_cast<char>(name[at] ^ 0x20);
    if (name != renamedIni) throw std::logic_error("a flipped letter is not the renamed file");
    row = MakeRow("SettingsFileWithAFlippedNameLetter", files, IniSettings(), {"", ""},
                  Terminate("Could not open key.txt"), 1);
    row.ini = name;
    row.iniAfter = renamedIni;
    rows.push_back(std::move(row));
}

// ---------------------------------------------------------------------------------------
// Compressed files and archives, made here from the plain texts

std::string DamageNotice(int line, int games) {
    return Notice(line, games, "Compressed data damaged: the rest of the file is not read");
}

void AddCompressedFileRows(std::vector<Row>& rows) {
    using testing::Compressed;
    using testing::Zip;
    const FileList key = {{kKey, kKeyText}};
    auto with = [&key](FileList more) {
        FileList all = key;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::string gzip = Compressed(kGoodText, TextForm::kGzip);
    auto unreadable = [&](const std::string& name, const std::string& file,
                          const std::string& bytes) {
        rows.push_back(
            MakeRow(name, with({{file, bytes}}), RowSettings({file}), {"", "", ""},
                    LoadingFails(file) + DamageNotice(0, 0) + Terminate("No games to get"), 1));
    };
    // Nothing can be read before the damage: the notice at line 0, then no games.
    unreadable("GzipCutInItsHeader", "Cut.gz", gzip.substr(0, 6));
    unreadable("GzipCutInsideItsOnlyBlock", "Cut.gz", gzip.substr(0, gzip.size() / 2));
    unreadable("OnlyTheMagicNumberOfGzip", "Magic.gz", "\x1F\x8B");
    unreadable("OnlyTheMagicNumberOfZstd", "Magic.zst", "\x28\xB5\x2F\xFD");
    unreadable("EncryptedZip", "Games.zip", Zip({{"Good.pgn", kGoodText}}, "secret"));

    // An archive of no member, or of no regular one, is an empty file.
    for (const auto& [name, members] :
         {std::pair<std::string, std::vector<testing::Member>>{"EmptyZip", {}},
          {"ZipOfOnlyAFolder", {{"games/", "", true}}}}) {
        rows.push_back(MakeRow(
            name, with({{"Games.zip", Zip(members)}}), RowSettings({"Games.zip"}), {"", ""},
            LoadingFails("Games.zip") + Terminate("File Games.zip does not hold any games"), 1));
    }

    // The content decides, never the name: "BZh9" alone is no bzip2 stream, and a plain file
    // named .gz is read as text.
    rows.push_back(MakeRow("PlainTextBeginningWithBZh9",
                           with({{"Games.txt", "BZh9 is the start of this file\n" + kGoodText}}),
                           RowSettings({"Games.txt"}), {"", ""},
                           Loading("Games.txt", 2) + LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};
    rows.push_back(MakeRow("PlainTextNamedGz", with({{"Games.pgn.gz", kGoodText}}),
                           RowSettings({"Games.pgn.gz"}), {"", ""},
                           Loading("Games.pgn.gz", 2) + LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};
    // And a compressed file is read whatever its name.
    rows.push_back(MakeRow("GzipNamedTxt", with({{"Games.txt", gzip}}), RowSettings({"Games.txt"}),
                           {"", ""}, Loading("Games.txt", 2) + LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};

    // Of a readme and two collections only the collections are read; the first one's last
    // line, which has no line end, ends with it. (Read too, the readme's game would be a
    // third.)
    const std::string first = "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *";
    rows.push_back(MakeRow("ZipOfAReadmeAndTwoCollections",
                           with({{"Games.zip", Zip({{"README", "1.d4 d5 *\n"},
                                                    {"A.pgn", first},
                                                    {"B.pgn", "1.e4 e5 2.Nf3 Nf6 *\n"}})}}),
                           RowSettings({"Games.zip"}), {"", ""},
                           Loading("Games.zip", 2) + LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};

    // 2 GiB of one line without a line end, from 32 gzip streams of 64 MiB each: the
    // reader keeps 65,533 characters of it and reads past the rest.
    rows.push_back(MakeRow("GzipOf2GiBOfOneLine", key, RowSettings({"Line.gz"}), {"", "", ""},
                           LoadingFails("Line.gz") +
                               Notice(1, 0, "Too much game text preceding terminator") +
                               Terminate("No games to get"),
                           1));
    rows.back().bigFiles = [] {
        return FileList{
            {"Line.gz", Repeat(32, Compressed(std::string(64 << 20, 'x'), TextForm::kGzip, true))}};
    };

    // The Line Key file compressed, and damaged: before its first game is complete the run
    // ends; after it the damage is never reached.
    const std::string keyGzip = Compressed(kKeyText, TextForm::kGzip);
    rows.push_back(MakeRow("CompressedLineKeyFile", {{kKey, keyGzip}, {"Good.txt", kGoodText}},
                           RowSettings({"Good.txt"}), {"", ""},
                           Loading("Good.txt", 2) + LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};
    rows.push_back(MakeRow("LineKeyFileDamagedBeforeItsFirstGame",
                           {{kKey, keyGzip.substr(0, keyGzip.size() - 4)}}, RowSettings({kKey}),
                           {"", ""},
                           Terminate("Error (Key.txt line #00). ", "Compressed data damaged."), 1));
    std::string longKey = kKeyText;
    for (int k = 0; longKey.size() < 400000; ++k) longKey += "{" + std::to_string(k) + "}\n";
    const std::string longKeyGzip = Compressed(longKey, TextForm::kGzip);
    rows.push_back(MakeRow(
        "LineKeyFileDamagedAfterItsFirstGame",
        {{kKey, longKeyGzip.substr(0, longKeyGzip.size() * 9 / 10)}, {"Good.txt", kGoodText}},
        RowSettings({"Good.txt"}), {"", ""}, Loading("Good.txt", 2) + LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};
}

// ---------------------------------------------------------------------------------------
// Files and input under attack: holes, huge answers, reports named like inputs, the end of
// input during the run, terminal control in a game, a Line report line past 255

std::string FixtureBytes(const std::string& name) {
    return testing::ReadFile(std::string(KORVA_FIXTURES) + "/gametext/" + name);
}

// The key line's four halfmoves, then the knights go out and back n times: a legal game of
// 4 + 4n halfmoves.
std::string KnightShuffle(int n) {
    std::vector<std::string> halfmoves = {"e4", "e5", "Nf3", "Nc6"};
    for (int k = 0; k < n; ++k) {
        for (const char* h : {"Ng1", "Nb8", "Nf3", "Nc6"}) halfmoves.push_back(h);
    }
    return Game(halfmoves);
}

void AddAttackRows(std::vector<Row>& rows) {
    const FileList key = {{kKey, kKeyText}};
    auto with = [&key](FileList more) {
        FileList all = key;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };

    // A sparse tar member of 160 bytes declaring a hole of 1 GiB before its two games: the
    // hole is no text, so the games are read at once (a gigabyte of zero bytes would be one
    // line cut at 65,533 characters, and its notice).
    rows.push_back(MakeRow("SparseTarMemberWithAHoleOf1GiB",
                           with({{"Games.tar.gz", FixtureBytes("SparseHole1GiB.tar.gz")}}),
                           RowSettings({"Games.tar.gz"}), {"", ""},
                           Loading("Games.tar.gz", 2) + LineReportRun(2)));
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};

    // A gigabyte of NUL bytes between two games, from 16 gzip streams of 64 MiB each: the
    // line they make is empty (it ends at its first NUL) and the run of them is passed over
    // as a block.
    rows.push_back(MakeRow("GzipOf1GiBOfNulBytesBetweenTwoGames", key, RowSettings({"Nul.gz"}),
                           {"", ""}, Loading("Nul.gz", 2) + LineReportRun(2)));
    rows.back().bigFiles = [] {
        using testing::Compressed;
        return FileList{{"Nul.gz", Compressed("1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *\n", TextForm::kGzip) +
                                       Repeat(16, Compressed(std::string(64 << 20, '\0'),
                                                             TextForm::kGzip, true)) +
                                       Compressed("\n1.e4 e5 2.Nf3 Nf6 *\n", TextForm::kGzip)}};
    };
    rows.back().outputs = {{"LineRpt1.txt", kGoodLineReport}};

    // A 10 MB answer to the field editor: its first 63 characters are the new name; the rest
    // is read past without being held.
    const std::string longName(kMaxFileName, 'R');
    rows.push_back(MakeRow("AnswerLineOf10MB", with({{"Good.txt", kGoodText}}),
                           RowSettings({"Good.txt"}), {"4", std::string(10 << 20, 'R'), "", "", ""},
                           Loading("Good.txt", 2) + Indexed(2) + Working(4) + Truncating() +
                               LineReport(longName) + Done()));
    rows.back().outputs = {{longName, kGoodLineReport}};

    // A report that is an input or the other report ends the run before any file is read,
    // and the file stays as it was: a search file (the same inode), KORVA.Ini under another
    // spelling, the Tabbed report's name when neither exists yet (the same resolved name).
    SettingsRecord search = RowSettings({"Good.txt"});
    search.lineReportFile = "Good.txt";
    rows.push_back(
        MakeRow("ReportNamedLikeASearchFile", with({{"Good.txt", kGoodText}}), search, {"", ""},
                Terminate("Report file Good.txt is also an input or the other report"), 1));
    rows.back().outputs = {{"Good.txt", kGoodText}};
    SettingsRecord ini = RowSettings({"Good.txt"}, 2);
    ini.tabbedReportFile = "./KORVA.Ini";
    rows.push_back(
        MakeRow("ReportNamedLikeTheSettingsFile", with({{"Good.txt", kGoodText}}), ini, {"", ""},
                Terminate("Report file ./KORVA.Ini is also an input or the other report"), 1));
    rows.back().iniAfter = e2e::SettingsFileBytes(ini);
    SettingsRecord other = RowSettings({"Good.txt"}, 3);
    other.lineReportFile = "Reports/../Rpt.txt";
    other.tabbedReportFile = "Rpt.txt";
    rows.push_back(MakeRow(
        "ReportNamedLikeTheOtherReport", with({{"Good.txt", kGoodText}}), other, {"", ""},
        Terminate("Report file Reports/../Rpt.txt is also an input or the other report"), 1));
    rows.back().dirs = {"Reports"};

    // End of input at a notice's "Press Enter" during the run is no success: exit code 1,
    // and no report.
    rows.push_back(MakeRow("EndOfInputAtANoticeDuringTheRun",
                           with({{"NoMoveOne.txt", "e4 e5 *\n1. e4 e5 2. Nf3 Nc6 *\n"}}),
                           RowSettings({"NoMoveOne.txt"}), {""},
                           LoadingFails("NoMoveOne.txt") + Notice(1, 0, "Move 1 not found"), 1));

    // A bad move holding an escape sequence (the terminal's reset) and a bell is shown with
    // "?" for each control character: nothing of it reaches the terminal.
    rows.push_back(MakeRow(
        "BadMoveHoldingAnEscapeSequence",
        with({{"Bad.txt",
               "1.e4 e5 2.N\x1b"
               "c\x07"
               "d2 Nc6 *\n1.d4 d5 *\n"}}),
        RowSettings({"Bad.txt"}), {"", ""},
        Loading("Bad.txt", 2) +
            Terminate("(2.N?c?d2) bad move : unknown notation", "Error occurred in Bad.txt"),
        1));

    // A Line report line past 255 characters (the key line is a long game itself) is cut
    // after its last whole halfmove that leaves room for " *", which ends it.
    const std::string longGame = KnightShuffle(20);
    std::string reportLine = " 1 {1*1} 1.e4 e5 Nf3 Nc6";
    while (reportLine.size() + 16 + 2 <= kMaxText) reportLine += " Ng1 Nb8 Nf3 Nc6";
    for (const char* h : {" Ng1", " Nb8", " Nf3", " Nc6"}) {
        if (reportLine.size() + 4 + 2 <= kMaxText) reportLine += h;
    }
    rows.push_back(MakeRow("LineReportLinePast255Characters", {{kKey, longGame}},
                           RowSettings({kKey}), {"", ""},
                           Loading(kKey, 1) + Indexed(1) + Working(84) + Truncating() +
                               LineReport("LineRpt1.txt") + Done()));
    rows.back().outputs = {{"LineRpt1.txt", "\n" + reportLine + " *\n"}};
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    AddGameFileRows(rows);
    AddCompressedFileRows(rows);
    AddLimitRows(rows);
    AddSettingsFileRows(rows);
    AddAttackRows(rows);
    return rows;
}

class BadInputTest : public ::testing::TestWithParam<Row> {};

// The row's working directory: its folders, files, permissions and KORVA.Ini. The reason to
// skip the row on this machine, if any.
std::optional<std::string> Prepare(const Row& row, const e2e::TempDir& dir) {
    if (row.ini.find("/dev/full") != std::string::npos && !fs::exists("/dev/full")) {
        return "no /dev/full on this system";
    }
    for (const std::string& name : row.dirs) fs::create_directory(dir.path() / name);
    for (const auto& [name, bytes] : row.files) dir.write(name, bytes);
    if (row.bigFiles) {
        for (const auto& [name, bytes] : row.bigFiles()) dir.write(name, bytes);
    }
    for (const std::string& name : row.unreadable) {
        fs::permissions(dir.path() / name, fs::perms::none);
    }
    for (const std::string& name : row.locked) {
        fs::permissions(dir.path() / name, fs::perms::owner_write, fs::perm_options::remove);
    }
    dir.write(kSettingsFileName, row.ini);
    return std::nullopt;
}

// File permissions hold only for an unprivileged user: such rows run the program as one.
bool NeedsPermissions(const Row& row) {
    return !row.unreadable.empty() || !row.locked.empty();
}

void Unlock(const Row& row, const e2e::TempDir& dir) {
    for (const std::string& name : row.locked) {
        fs::permissions(dir.path() / name, fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST_P(BadInputTest, EndsWithTheTextAndExitCodeOfItsCase) {
    const Row& row = GetParam();
    e2e::TempDir dir;
    if (std::optional<std::string> skip = Prepare(row, dir)) GTEST_SKIP() << *skip;
    std::string input;
    for (const std::string& line : row.input) input += line + "\n";

    const e2e::RunResult result = NeedsPermissions(row) ? e2e::RunProgramUnprivilegedIn(dir, input)
                                                        : e2e::RunProgramIn(dir, input);
    Unlock(row, dir);
    const std::string banner = e2e::BannerText();
    ASSERT_TRUE(result.output.starts_with(banner)) << result.output;
    const std::string text =
        row.menu ? e2e::AfterSettingsMenu(result.output) : result.output.substr(banner.size());
    if (row.fatalMessage.empty()) {
        EXPECT_EQ(text, row.expected);
    } else {
        ASSERT_TRUE(text.starts_with(row.expected)) << text;
        const std::string window = text.substr(row.expected.size());
        EXPECT_NE(window.find("FATALD"), std::string::npos) << window;
        EXPECT_NE(window.find(row.fatalMessage), std::string::npos) << window;
        EXPECT_NE(window.find(" Press Enter to close "), std::string::npos) << window;
    }
    EXPECT_EQ(result.exitCode, row.exitCode);
    EXPECT_EQ(result.errors, "");
    for (const auto& [name, bytes] : row.outputs) EXPECT_EQ(dir.read(name), bytes) << name;
    for (const auto& [name, bytes] : row.outputStarts) {
        EXPECT_EQ(dir.read(name).substr(0, bytes.size()), bytes) << name;
    }
    if (row.iniAfter) {
        EXPECT_EQ(dir.read(kSettingsFileName), *row.iniAfter);
    }
}

// The same row from the command line, "--ini KORVA.Ini --limits classic --strict", where the
// dialogue accepts its settings unchanged: the same report files, the same exit code (1 for a
// fatal-error window, which nobody is asked to close) and the console text on standard error
// without prompts.
// KORVA.Ini is never written from the command line.
class BadInputFromTheCommandLine : public ::testing::TestWithParam<Row> {};

TEST_P(BadInputFromTheCommandLine, GivesTheDialoguesReportsWithItsSettingsFile) {
    const Row& row = GetParam();
    const auto reportsAfter = [&row](const std::vector<std::string>& args, const std::string& input,
                                     e2e::RunResult& result) {
        e2e::TempDir dir;
        if (Prepare(row, dir)) return std::vector<std::string>{};
        if (NeedsPermissions(row)) {
            result = e2e::RunProgramUnprivilegedIn(dir, input, args);
        } else {
            result = args.empty() ? e2e::RunProgramIn(dir, input) : e2e::RunCommandIn(dir, args);
        }
        Unlock(row, dir);
        std::vector<std::string> files = {dir.read(kSettingsFileName)};
        for (const auto& [name, bytes] : row.outputs) files.push_back(dir.read(name));
        for (const auto& [name, bytes] : row.outputStarts) files.push_back(dir.read(name));
        for (const char* name : {"LineRpt1.txt", "LineRpt2.txt"}) files.push_back(dir.read(name));
        return files;
    };
    std::string input;
    for (const std::string& line : row.input) input += line + "\n";
    e2e::RunResult dialogue;
    const std::vector<std::string> dialogueFiles = reportsAfter({}, input, dialogue);
    if (dialogueFiles.empty()) GTEST_SKIP() << *Prepare(row, e2e::TempDir());
    e2e::RunResult line;
    const std::vector<std::string> lineFiles =
        reportsAfter({"--ini", kSettingsFileName, "--limits", "classic", "--strict"}, "", line);
    EXPECT_EQ(line.exitCode, dialogue.exitCode == 0 ? 0 : 1);
    EXPECT_EQ(line.output, "");
    EXPECT_EQ(line.errors, e2e::WithoutPrompts(e2e::AfterSettingsMenu(dialogue.output)));
    ASSERT_FALSE(lineFiles.empty());
    EXPECT_EQ(lineFiles.front(), row.ini);
    EXPECT_EQ(std::vector(lineFiles.begin() + 1, lineFiles.end()),
              std::vector(dialogueFiles.begin() + 1, dialogueFiles.end()));
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInputTest, ::testing::ValuesIn(Rows()),
                         [](const auto& row) { return row.param.name; });

// The rows in which the dialogue runs on KORVA.Ini as it lies there (current, and accepted
// unchanged at the menu).
std::vector<Row> RowsOnTheirSettingsFile() {
    std::vector<Row> rows;
    for (Row& row : Rows()) {
        // The command line waits at no notice, so the end of input at one is no case there.
        if (row.name == "EndOfInputAtANoticeDuringTheRun") continue;
        // A report that is also an input is a usage error there (the command line's table).
        if (row.name.starts_with("ReportNamedLike")) continue;
        if (row.menu && !row.input.empty() && row.input.front().empty()) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInputFromTheCommandLine,
                         ::testing::ValuesIn(RowsOnTheirSettingsFile()),
                         [](const auto& row) { return row.param.name; });

// ---------------------------------------------------------------------------------------
// KORVA.Ini damaged at every position, read in process

// Loads the bytes as KORVA.Ini of the working directory: the record, or nothing when the
// file is not current.
std::optional<SettingsImage> LoadBytes(const std::string& bytes) {
    testing::TempWorkDir::WriteFile(kSettingsFileName, bytes);
    SettingsRecord settings;
    if (!LoadSettings(settings)) return std::nullopt;
    return ToImage(settings);
}

SettingsImage Normalised(const SettingsImage& image) {
    SettingsRecord settings;
    FromImage(image, settings);
    return ToImage(settings);
}

TEST(BadSettingsFile, CutPaddedOrOfAWrongSizeIsObsolete) {
    testing::TempWorkDir dir;
    const std::string good = e2e::SettingsFileBytes(IniSettings());
    ASSERT_EQ(LoadBytes(good), ToImage(IniSettings()));
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_EQ(LoadBytes(good.substr(0, n)), std::nullopt) << "cut to " << n;
    }
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{100},
                          kSettingsImageSize - good.size()}) {
        EXPECT_EQ(LoadBytes(good + std::string(n, ' ')), std::nullopt) << n << " blanks";
        EXPECT_EQ(LoadBytes(good + std::string(n, '\0')), std::nullopt) << n << " NULs";
    }
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{917}, std::size_t{2000}}) {
        std::string bytes = good.substr(0, std::min(size, good.size()));
        bytes.resize(size, '\x01');
        EXPECT_EQ(LoadBytes(bytes), std::nullopt) << size << " bytes";
    }
}

// Every byte of the file flipped to a value of 128 or more, which is neither a code nor a
// zero: what the decoding makes of it follows from what stood there.
TEST(BadSettingsFile, EveryByteFlippedLoadsWhatItDecodesToOrIsObsolete) {
    testing::TempWorkDir dir;
    const std::string good = e2e::SettingsFileBytes(IniSettings());
    const std::size_t lineEnd = good.size() - 2;
    const auto byte = [&good](std::size_t i) { return static_cast<uint8_t>(good[i]); };
    for (char c : good) ASSERT_LT(static_cast<uint8_t>(c), 0x80);

    // What each byte of the body stands for in the record's image.
    enum Kind { kZero, kRun, kLiteral };
    struct Spot {
        Kind kind;
        std::size_t imageAt;
    };
    const std::size_t runLength[6] = {1, 256, 33, 8, 4, 2};
    std::vector<Spot> spots(good.size());
    bool codeUsed[6] = {};
    SettingsImage image{};
    std::size_t at = 6;
    for (std::size_t i = 6; i < lineEnd; ++i) {
        int code = -1;
        for (int c = 0; c < 6; ++c) {
            if (byte(i) == byte(static_cast<std::size_t>(c))) code = c;
        }
        spots[i] = {code == 0 ? kZero : code > 0 ? kRun : kLiteral, at};
        if (code >= 0) codeUsed[code] = true;
        if (code < 0) image[at] = byte(i);
        at += code > 0 ? runLength[code] : 1;
    }
    ASSERT_EQ(at, kSettingsImageSize - 1);
    ASSERT_EQ(Normalised(image), ToImage(IniSettings()));

    int loaded = 0;
    int obsolete = 0;
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (const uint8_t mask : {uint8_t{0x80}, uint8_t{0xFF}}) {
            std::string bytes = good;
            bytes[i] = static_cast<char>(byte(i) ^ mask);
            const uint8_t flipped = static_cast<uint8_t>(bytes[i]);
            std::optional<SettingsImage> expected = image;
            if (i >= lineEnd) {
                // The line end is dropped unread.
            } else if (i == 0) {
                // A zero code no byte holds: the runs still expand to zeros, but every zero
                // written alone is now the old code's value.
                for (std::size_t k = 6; k < lineEnd; ++k) {
                    if (spots[k].kind == kZero) (*expected)[spots[k].imageAt] = byte(0);
                }
            } else if (i < 6) {
                // A run code no byte holds: its runs are one character each and too short.
                if (codeUsed[i]) expected.reset();
            } else if (spots[i].kind == kRun) {
                expected.reset();  // a run of zeros became one character
            } else if (spots[i].kind == kLiteral && spots[i].imageAt <= 12) {
                expected.reset();  // the version tag's length or text no longer reads @1.5.1
            } else {
                (*expected)[spots[i].imageAt] = flipped;
            }
            if (expected) expected = Normalised(*expected);
            EXPECT_EQ(LoadBytes(bytes), expected) << "position " << i << " mask " << int(mask);
            ++(expected ? loaded : obsolete);
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(obsolete, 0);
}

}  // namespace
}  // namespace korva
