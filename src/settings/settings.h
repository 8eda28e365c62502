#pragma once
// The Settings record: everything a run needs to know about its inputs and outputs. Its
// 916-byte image is what KORVA.Ini encodes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "settings/version.h"

namespace korva {

inline constexpr std::size_t kSettingsImageSize = 916;
inline constexpr int kSearchSlots = 10;
inline constexpr const char* kSettingsFileName = "KORVA.Ini";

enum Perspective : uint8_t { kPerspectiveWhite = 0, kPerspectiveBlack = 1, kPerspectiveBoth = 2 };
inline constexpr int16_t kLineReportBit = 1;
inline constexpr int16_t kTabbedReportBit = 2;

struct Settings {
    std::string versionTag;          // at most 7 characters
    uint8_t includeKeyInSearch = 0;  // 0 or 1
    uint8_t appendReports = 0;       // 0 or 1
    uint8_t perspective = 0;         // 0 White, 1 Black, 2 Both
    int16_t reports = 0;             // bit 1 Line report, bit 2 Tabbed report
    std::string lineKeyFile;         // names: at most 63 characters
    std::string lineReportFile;
    std::string tabbedReportFile;
    std::string reservedFile;
    std::array<std::string, kSearchSlots> searchFiles;

    // What only a run from the command line sets; the dialogue leaves each as it is here.
    // A report written to standard output (named "-"), in place.
    bool lineReportToStandardOutput = false;
    bool tabbedReportToStandardOutput = false;
    // The key line given as text: read as the Line Key file lineKeyFile would be, wherever
    // that file is read (the key line, and a search slot of the same name).
    std::optional<std::string> keyText;
};

}  // namespace korva
