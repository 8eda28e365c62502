#pragma once
// Whole runs after the settings step, each with its files, its settings, what the user types
// during the run, and the exact console text and exit code. The same cases drive the run in
// process (tests/run) and the built program end to end (tests/e2e).

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_file.h"

namespace korva::testing {

using FileList = std::vector<std::pair<std::string, std::string>>;

struct RunCase {
    std::string name;
    FileList files;
    SettingsRecord settings;
    std::vector<std::string> input;  // lines typed during the run
    std::string expected;            // the console text of the run
    int exitCode = 0;
    FileList outputs;              // files the run must leave, with their bytes
    bool needsGapInSlots = false;  // the settings step would close the gap before the run
};

inline void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

// The pieces the run writes.
namespace text {

inline std::string Loading(const std::string& file, int games, const std::string& notices = "") {
    return "\n Loading games from " + file + "\n" + notices + " Indexing " + std::to_string(games) +
           " games\n";
}
inline std::string LoadingFails(const std::string& file) {
    return "\n Loading games from " + file + "\n";
}
inline std::string Indexed(int count) {
    return "\n " + std::to_string(count) + " games indexed\n\n";
}
inline std::string Working(int keyHalfmoves) {
    std::string text;
    for (int h = keyHalfmoves; h >= 1; --h)
        text += " Working on Halfmove " + std::to_string(h) + "\n";
    return text;
}
inline std::string Stops(int records, int summaryLines) {
    std::string text = " Stop recs = " + std::to_string(records) + "\n";
    if (records == 0) {
        text +=
            "\a\n There were no games found matching the line. To have at least one hit,\n"
            " include the Line file as one of the entries in the list of search files.\n";
    } else {
        text += " Stop summary recs = " + std::to_string(summaryLines) + "\n";
    }
    return text;
}
inline std::string Truncating() {
    return "\n Truncating and sorting\n";
}
inline std::string LineReport(const std::string& file, bool appended = false) {
    return "\n Report file " + file + (appended ? " appended\n" : " created\n");
}
inline std::string TabbedReport(const std::string& file, bool appended = false) {
    return "\n Analysis file " + file + (appended ? " appended\n" : " created\n");
}
inline std::string Done() {
    return "\n Done... ";
}
inline std::string Terminate(const std::string& errorText, const std::string& errorDetail = "") {
    std::string text = "\n " + errorText + "\n";
    if (!errorDetail.empty()) text += " " + errorDetail + "\n";
    return text + "\n Program Terminating. Press Enter... ";
}
inline std::string GamesExceed() {
    return "\a\n Games exceed 8000. Balance ignored.\n";
}
inline std::string FileLimitNotice() {
    return "\nGames in file exceed 4000. Balance ignored.\n\n Press Enter to continue... ";
}

}  // namespace text

// SettingsRecord with the version tag: the Line Key file, the search slots as given (an empty name
// leaves a slot empty), reports 1 Line, 2 Tabbed, 3 both.
inline SettingsRecord RunSettings(const std::string& lineKeyFile, std::vector<std::string> slots,
                                  int16_t reports = 3, bool append = false) {
    SettingsRecord settings;
    settings.versionTag = kVersionTag;
    settings.reports = reports;
    settings.appendReports = append ? 1 : 0;
    settings.lineKeyFile = lineKeyFile;
    settings.lineReportFile = "LineRpt1.txt";
    settings.tabbedReportFile = "LineRpt2.txt";
    for (std::size_t k = 0; k < slots.size() && k < settings.searchFiles.size(); ++k) {
        settings.searchFiles[k] = slots[k];
    }
    return settings;
}

// n games of the given moves (written with move numbers), each ended by "*".
inline std::string Games(int n, const std::string& moves) {
    std::string text;
    for (int k = 0; k < n; ++k) text += moves + " *\n";
    return text;
}

// The cases. Bigger collections (the 8000-game limit) are generated here, not kept as files.
std::vector<RunCase> RunCases();

}  // namespace korva::testing
