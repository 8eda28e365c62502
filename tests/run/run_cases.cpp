/*
 * Builds a table of whole-program runs as plain data: input files, settings and input lines on one
 * side, the console text, exit code and report contents expected on the other. Small helpers
 * supply file bytes and pack the fields, and RunCases joins the expected console text from pieces
 * in the order in which the program reaches its phases: loading, indexing, matching, stop records,
 * truncating, reports. A run that fails has its text cut short by a Terminate piece and carries
 * exit code 1. Nothing is run here, so a change in the program's wording or phase order has to be
 * followed in these entries.
 */
#include "run/run_cases.h"

#include <fstream>
#include <sstream>

namespace korva::testing {

namespace {

// Returns the whole content of a file under the fixtures' run directory. A file that cannot be
// opened gives an empty string and no error here, so a misspelt name shows up only as a case whose
// input file is empty.
std::string Fixture(const std::string& name) {
    // Binary mode keeps line ends as they are stored, so a case gets the same bytes on every
    // platform.
    std::ifstream in(std::string(KORVA_FIXTURES) + "/run/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Repeats the line n times, each copy with its own newline, so n is also the number of lines in
// the file: Lines(2, "e4") gives "e4\ne4\n". The line-number cases below rely on that.
std::string Lines(int n, const std::string& line) {
    std::string text;
    for (int k = 0; k < n; ++k) text += line + "\n";
    return text;
}

// Serves both as the fixture's name on disk and as the file name inside a run, where it can be the
// Line Key file and a search file at once.
const std::string kKey = "Key4.txt";

// The defaults describe a run that succeeds. The arguments are positional, so a case that lists
// outputs must also write its exit code, even when it is 0. The outputs may name just some of the
// reports a run writes: ReportsAppended writes two and lists one. needsGapInSlots is set for the
// cases whose search list has an empty slot before a filled one.
RunCase Case(std::string name, FileList files, SettingsRecord settings,
             std::vector<std::string> input, std::string expected, int exitCode = 0,
             FileList outputs = {}, bool needsGapInSlots = false) {
    RunCase c;
    c.name = std::move(name);
    c.files = std::move(files);
    c.settings = std::move(settings);
    c.input = std::move(input);
    c.expected = std::move(expected);
    c.exitCode = exitCode;
    c.outputs = std::move(outputs);
    c.needsGapInSlots = needsGapInSlots;
    return c;
}

// Works on its own copy of the settings. It is used where the departure is a White move (2.epf3);
// the departures listed in the other tabbed reports are Black replies such as 1...c5.
SettingsRecord BothSides(SettingsRecord settings) {
    settings.perspective = kPerspectiveBoth;
    return settings;
}

}  // namespace

// In the reports' braces the first number counts the games accounted to a variation and the second
// those that follow it to its end. In NormalRun G1, G3 and G4 belong to the key line but G3 and G4
// leave early, hence {3*1}, while G2 stands alone as {1/1}. The Indexed count is the sum of the
// Loading counts, except where the table fills up: TableLimit loads 8003 games and indexes 8000.
std::vector<RunCase> RunCases() {
    using namespace text;
    std::vector<RunCase> cases;
    // Read once and shared by the cases. Searched as a game file it yields two games, but the
    // second adds to no variation and no stop record, so ReportsAppended expects {1*1}.
    const std::string key = Fixture(kKey);

    // The worked example: G1 and G2 at halfmove 4, G3 at 3, G4 at 1; G3 and G4 leave the line
    // after a White halfmove, so White's perspective gives two stop records.
    cases.push_back(
        Case("NormalRun", {{kKey, key}, {"Worked.txt", Fixture("Worked.txt")}},
             RunSettings(kKey, {"Worked.txt"}), {""},
             Loading("Worked.txt", 5) + Indexed(5) + Working(4) + Stops(2, 2) + Truncating() +
                 LineReport("LineRpt1.txt") + TabbedReport("LineRpt2.txt") + Done(),
             0,
             {{"LineRpt1.txt", "\n 1 {1/1} 1.Nf3 Nc6 e4 e5 *\n 2 {3*1} 1.e4 e5 Nf3 Nc6 *\n"},
              {"LineRpt2.txt",
               "\na * 1...c5 {1}\nb * 2...d6 {1}\n\n1.\t\t2.\n-------- \t-------- \n"
               " 1\nNf3\tNc6\te4\te5\t{1/1}\n\t\t\t\t\n"
               " 2\ne4*\te5\tNf3\tNc6\t{3/1}\n\t(a)\t\t(b)\t\n"}}));

    // The key line is its own only match: no game leaves the line.
    cases.push_back(Case("NoStopRecordsWithTheTabbedReport", {{kKey, key}},
                         RunSettings(kKey, {kKey}, 2), {""},
                         Loading(kKey, 2) + Indexed(2) + Working(4) + Stops(0, 0) + Truncating() +
                             TabbedReport("LineRpt2.txt") + Done()));
    // With 1 as the third settings argument just the line report is written, and the Stops piece
    // drops out of the console text: stop records are counted for the tabbed report alone. The
    // value 2 asks for the tabbed report and 3 for both.
    cases.push_back(Case("NoStopRecordsWithTheLineReportOnly", {{kKey, key}},
                         RunSettings(kKey, {kKey}, 1), {""},
                         Loading(kKey, 2) + Indexed(2) + Working(4) + Truncating() +
                             LineReport("LineRpt1.txt") + Done()));
    // Both reports exist beforehand, and the last settings argument asks for appending, so "old"
    // must still stand in front of the new text.
    cases.push_back(
        Case("ReportsAppended", {{kKey, key}, {"LineRpt1.txt", "old\n"}, {"LineRpt2.txt", "old\n"}},
             RunSettings(kKey, {kKey}, 3, true), {""},
             Loading(kKey, 2) + Indexed(2) + Working(4) + Stops(0, 0) + Truncating() +
                 LineReport("LineRpt1.txt", true) + TabbedReport("LineRpt2.txt", true) + Done(),
             0, {{"LineRpt1.txt", "old\n\n 1 {1*1} 1.e4 e5 Nf3 Nc6 *\n"}}));

    // Worked.txt is there to be read but no slot names it, so the run ends before any loading.
    cases.push_back(Case("SlotOneEmpty", {{kKey, key}, {"Worked.txt", Fixture("Worked.txt")}},
                         RunSettings(kKey, {}), {""}, Terminate("No games to analyze"), 1));
    // A filled second slot does not make up for an empty first one: the outcome is the same as
    // with no slots at all.
    cases.push_back(Case("SlotOneEmptySlotTwoFilled",
                         {{kKey, key}, {"Worked.txt", Fixture("Worked.txt")}},
                         RunSettings(kKey, {"", "Worked.txt"}), {""},
                         Terminate("No games to analyze"), 1, {}, true));
    // The list of search files ends at the first empty slot. Worked.txt in slot three is never
    // loaded, so 2 games are indexed and not 2 + 5 = 7.
    cases.push_back(Case("SlotsOneAndThreeWithTwoEmpty",
                         {{kKey, key}, {"Worked.txt", Fixture("Worked.txt")}},
                         RunSettings(kKey, {kKey, "", "Worked.txt"}, 1), {""},
                         Loading(kKey, 2) + Indexed(2) + Working(4) + Truncating() +
                             LineReport("LineRpt1.txt") + Done(),
                         0, {}, true));

    // The Line Key file.
    cases.push_back(Case("KeyLineCannotBeOpened", {}, RunSettings("Missing.txt", {"Worked.txt"}),
                         {""}, Terminate("Could not open Missing.txt"), 1));
    // One faulty Key.txt and the two varying parts of its error message.
    struct KeyFailure {
        const char* name;
        std::string bytes;
        std::string lineNumber;
        std::string reason;
    } keyFailures[] = {
        {"KeyLineEmpty", "", "01", "Data from terminator to EOF."},
        {"KeyLineOnlyBlankLines", "\n\n  \n", "03", "Data from terminator to EOF."},
        {"KeyLineTooLong", std::string(7001, 'x') + " *\n", "01", "Line too long."},
        {"KeyLineNotTerminated", "1. e4 e5\n2. Nf3\nNc6\n", "03", "Line not terminated."},
        {"KeyLineNotTerminatedAt99", Lines(99, "e4"), "99", "Line not terminated."},
        {"KeyLineNotTerminatedAt100", Lines(100, "e4"), "**", "Line not terminated."},
        {"KeyLineWithoutMoveOne", "[Event \"x\"]\n\ne4 e5 *\n", "03", "Line has no valid move 1."},
        // A game without moves (a forfeit) has no move 1; a header line ends a game without
        // a result, and the line count stops before it.
        {"KeyLineWithoutMoves", "[Event \"x\"]\n[Result \"1-0\"]\n\n{White wins by forfeit} 1-0\n",
         "04", "Line has no valid move 1."},
        {"KeyLineWithoutMoveOneEndedByATag", "[Event \"a\"]\ne4 e5\n[Event \"b\"]\n1. d4 *\n", "02",
         "Line has no valid move 1."},
        // The Line Key file's game is read whatever its start position.
        {"KeyLineFromASetUpPositionWithoutMoveOne",
         "[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 23\"]\n\n23. Kb2 Kg2 *\n", "04",
         "Line has no valid move 1."},
    };
    // Worked.txt is named in the settings but not supplied. That works because the Line Key file
    // is read before the search files, so these runs end without trying to open it.
    for (const KeyFailure& f : keyFailures) {
        cases.push_back(
            Case(f.name, {{"Key.txt", f.bytes}}, RunSettings("Key.txt", {"Worked.txt"}), {""},
                 Terminate("Error (Key.txt line #" + f.lineNumber + "). ", f.reason), 1));
    }
    // The fifth halfmove, e4, cannot be played: White's pawn stands there already.
    cases.push_back(
        Case("KeyLineBadMove", {{"Key.txt", "1. e4 e5 2. Nf3 Nc6 3. e4 d6 *\n"}},
             RunSettings("Key.txt", {"Worked.txt"}), {""},
             Terminate("(3.e4) bad move : square is occupied", "Error occurred in Key.txt"), 1));

    // The set-up board holds nothing but two kings, yet the line report equals that of NormalRun:
    // the key line is played from the usual start position, and the FEN tag has no effect on it.
    cases.push_back(
        Case("KeyLineFromASetUpPositionWithMoveOne",
             {{"Key.txt", "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n" + key},
              {"Worked.txt", Fixture("Worked.txt")}},
             RunSettings("Key.txt", {"Worked.txt"}, 1), {""},
             Loading("Worked.txt", 5) + Indexed(5) + Working(4) + Truncating() +
                 LineReport("LineRpt1.txt") + Done(),
             0, {{"LineRpt1.txt", "\n 1 {1/1} 1.Nf3 Nc6 e4 e5 *\n 2 {3*1} 1.e4 e5 Nf3 Nc6 *\n"}}));

    // Annotation marks are no part of a move: the marked key line and the games marked or
    // not are the same variation, with the key line's "*", and the departures by Nc6?! and
    // Nc6 are one.
    cases.push_back(
        Case("MarkedMoves",
             {{"Key.txt", "1. e4! c5!? 2. Nf3 d6?? *\n"},
              {"Marks.txt",
               "1. e4 c5 2. Nf3 d6 *\n1. e4!? c5 2. Nf3!! d6! *\n1. e4 c5 2. Nf3 Nc6?! *\n"
               "1. e4 c5 2. Nf3 Nc6 *\n1. e4 c5 2. Nf3 !? Nc6 ?? *\n"}},
             RunSettings("Key.txt", {"Marks.txt"}), {""},
             Loading("Marks.txt", 5) + Indexed(5) + Working(4) + Stops(3, 1) + Truncating() +
                 LineReport("LineRpt1.txt") + TabbedReport("LineRpt2.txt") + Done(),
             0,
             {{"LineRpt1.txt", "\n 1 {5*2} 1.e4 c5 Nf3 d6 *\n"},
              {"LineRpt2.txt",
               "\na * 2...Nc6 {3}\n\n1.\t\t2.\n-------- \t-------- \n"
               " 1\ne4*\tc5\tNf3\td6\t{5/2}\n\t\t\t(a)\t\n"}}));

    // The search files.
    cases.push_back(
        Case("SearchFileCannotBeOpened", {{kKey, key}}, RunSettings(kKey, {"Nope.txt", kKey}), {""},
             LoadingFails("Nope.txt") + Terminate("I/O Result : 002 Could not open Nope.txt"), 1));
    // A file of no bytes and a file of blank lines fail with different messages: this one is said
    // to hold no games, while Blank.txt in the next case ends with "No games to get".
    cases.push_back(Case(
        "SearchFileEmpty", {{kKey, key}, {"Empty.txt", ""}}, RunSettings(kKey, {"Empty.txt"}), {""},
        LoadingFails("Empty.txt") + Terminate("File Empty.txt does not hold any games"), 1));
    cases.push_back(Case("SearchFileYieldsNoGame", {{kKey, key}, {"Blank.txt", "\n\n\n"}},
                         RunSettings(kKey, {"Blank.txt"}), {""},
                         LoadingFails("Blank.txt") + Terminate("No games to get"), 1));
    // The three games of BadMove.txt are loaded before the illegal move is reported, and no
    // loading of Worked.txt follows, so a file's moves are checked before the next file is read.
    // White's move 12 is halfmove 2 * 12 - 1 = 23, far beyond the four halfmoves of the usual key
    // line; this case takes its key line from Key23.txt instead.
    cases.push_back(Case("SearchFileBadMove",
                         {{"Key23.txt", Fixture("Key23.txt")},
                          {"BadMove.txt", Fixture("BadMove.txt")},
                          {"Worked.txt", Fixture("Worked.txt")}},
                         RunSettings("Key23.txt", {"BadMove.txt", "Worked.txt"}), {""},
                         Loading("BadMove.txt", 3) + Terminate("(12.Nf3) bad move : self capture",
                                                               "Error occurred in BadMove.txt"),
                         1));

    // Tokens that begin like an en-passant remark but that the repairs play as moves ("epe5"
    // as e5, "epf3" as f3) are halfmoves: the variation is cut after them, and the departure
    // after halfmove 2 is epf3, not the token after it.
    cases.push_back(
        Case("MovesThatBeginLikeARemark",
             {{kKey, key},
              {"Ep.txt", "1. e4 epe5 2. Nf3 Nc6 3. Bb5 a6 *\n1. e4 e5 2. epf3 Nc6 3. Bc4 *\n"}},
             BothSides(RunSettings(kKey, {kKey, "Ep.txt"})), {""},
             Loading(kKey, 2) + Loading("Ep.txt", 2) + Indexed(4) + Working(4) + Stops(1, 1) +
                 Truncating() + LineReport("LineRpt1.txt") + TabbedReport("LineRpt2.txt") + Done(),
             0,
             {{"LineRpt1.txt", "\n 1 {2*1} 1.e4 e5 Nf3 Nc6 *\n 2 {1/1} 1.e4 epe5 Nf3 Nc6 *\n"},
              {"LineRpt2.txt",
               "\na * 2.epf3 {1}\n\n1.\t\t2.\n-------- \t-------- \n"
               " 1\ne4*\te5\tNf3\tNc6\t{2/1}\n\t\t(a)\t\t\n"
               " 2\ne4\tepe5\tNf3\tNc6\t{1/1}\n\t\t(a)\t\t\n"}}));

    // 8000 games fill the table; each further file holding a game repeats the notice.
    cases.push_back(Case("TableLimit",
                         {{kKey, key},
                          {"A.txt", Games(4000, "1.e4 e5 2.Nf3 Nc6 3.Bb5")},
                          {"B.txt", Games(4000, "1.e4 e5 2.Nf3 Nc6 3.Bc4")},
                          {"C.txt", Games(2, "1.e4 c5")},
                          {"D.txt", Games(1, "1.d4")}},
                         RunSettings(kKey, {"A.txt", "B.txt", "C.txt", "D.txt"}, 1), {"", "", ""},
                         Loading("A.txt", 4000, FileLimitNotice()) +
                             Loading("B.txt", 4000, FileLimitNotice()) + Loading("C.txt", 2) +
                             GamesExceed() + Loading("D.txt", 1) + GamesExceed() + Indexed(8000) +
                             Working(4) + Truncating() + LineReport("LineRpt1.txt") + Done(),
                         0,
                         // 8000 equal texts merge into the last one.
                         {{"LineRpt1.txt", "\n 1 {8000*8000} 1.e4 e5 Nf3 Nc6 *\n"}}));
    return cases;
}

}  // namespace korva::testing
