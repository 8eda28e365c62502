#pragma once
// The command line of a run: `korva [OPTION]... [SEARCH-FILE]...`, GNU style (long and short
// forms, "--opt=value" or "--opt value", "--" ends the options). Parsing checks every value;
// what the options mean together (a key line given twice, standard input named twice, ...)
// is checked where the settings are made from them (command_line_run.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "settings/settings.h"

namespace korva {

enum class LimitsChoice { kNone, kClassic };
enum class PlayerColor { kWhite, kBlack };

// The filters of the games a run indexes.
struct GameFilters {
    std::optional<std::string> player;  // blanks taken off both ends
    std::optional<PlayerColor> color;
    std::optional<int64_t> minElo;
    std::optional<int64_t> maxElo;
    std::optional<std::string> since;  // "YYYY", "YYYY-MM" or "YYYY-MM-DD"
    std::optional<std::string> until;
    std::vector<std::string> speeds;  // none: no speed filter

    bool any() const {
        return player || color || minElo || maxElo || since || until || !speeds.empty();
    }
};

// The name that stands for standard input or standard output.
inline constexpr const char* kStandardStreamName = "-";

struct CommandLine {
    std::optional<std::string> keyFile;
    std::optional<std::string> moves;
    bool searchKey = false;
    std::optional<Perspective> perspective;
    std::optional<std::string> lineReport;
    std::optional<std::string> tabbedReport;
    bool append = false;
    std::optional<std::string> iniFile;
    std::optional<std::string> jsonFile;
    std::optional<std::string> mapFile;
    LimitsChoice limits = LimitsChoice::kNone;
    bool strict = false;
    std::optional<int64_t> minGames;
    GameFilters filters;
    std::optional<int64_t> jobs;
    bool quiet = false;
    std::vector<std::string> searchFiles;
    // The long names of the options given, in the order given (each once).
    std::vector<std::string> given;
};

struct ParsedCommandLine {
    enum class Action { kRun, kShowHelp, kShowVersion };
    Action action = Action::kRun;
    CommandLine options;
};

// The arguments after the program's name. The failure is the reason of the usage error
// ("unrecognized option '--foo'"). --help wins over everything else, errors included, and
// --version over everything but --help.
Result<ParsedCommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args);

// The usage text of --help and the text of --version, each ending with a line end.
std::string UsageText();
std::string VersionText();

}  // namespace korva
