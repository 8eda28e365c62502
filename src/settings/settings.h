#pragma once
// The settings of a run as the program thinks of them: which files it reads and writes, the
// perspective and the reports. Names have any length and the search files any number. The
// dialogue makes them from KORVA.Ini's record (settings_file.h), the command line from its
// options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/version.h"

namespace korva {

inline constexpr int kSearchSlots = 10;
inline constexpr const char* kSettingsFileName = "KORVA.Ini";

// Which departures the stop summary takes. The value is the record's byte: one that is none
// of these (from a damaged KORVA.Ini) takes no departure, as it always did.
enum Perspective : uint8_t { kPerspectiveWhite = 0, kPerspectiveBlack = 1, kPerspectiveBoth = 2 };

// The reports a run writes.
struct ReportSet {
    bool line = false;
    bool tabbed = false;
};

struct Settings {
    // The Line Key file; when keyText is given, the key line's text, read as that file would
    // be wherever it is read (the key line, and a search file of the same name).
    std::string lineKeyFile;
    std::optional<std::string> keyText;
    // The search files in order (the Line Key file among them when it is searched too).
    std::vector<std::string> searchFiles;
    bool searchesKeyFile = false;

    Perspective perspective = kPerspectiveWhite;
    ReportSet reports;
    std::string lineReportFile;
    std::string tabbedReportFile;
    bool appendReports = false;
    // A report written to standard output, in place (a command line's "-").
    bool lineReportToStandardOutput = false;
    bool tabbedReportToStandardOutput = false;
};

}  // namespace korva
