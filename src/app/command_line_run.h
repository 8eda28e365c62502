#pragma once
// One run from the command line: the options made into a Settings record, the run on a
// console that writes its text to standard error and waits for nobody, and the exit code
// (0 the run reached its end, 1 it was ended, 2 a usage error).

#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/result.h"
#include "gametext/game_filter.h"
#include "settings/settings.h"

namespace korva {

class Console;

inline constexpr int kExitUsage = 2;
// The name the key line given as text goes by in the console text.
inline constexpr const char* kMovesKeyName = "--moves";
// What a file named "-" is opened as.
inline constexpr const char* kStandardInputPath = "/dev/stdin";

// The settings of the run the options ask for; the reason of the usage error when they do not
// go together, or when the settings file --ini names cannot be read. Reads no file but that.
Result<Settings, std::string> SettingsFromCommandLine(const CommandLine& options);

// The filter the filter options ask for; the reason of the usage error when a value is not one
// (a date that does not exist) or the values do not go together.
Result<GameFilter, std::string> FilterFromCommandLine(const GameFilters& given);

// Runs the program for the arguments (after the program's name): --help and --version on the
// console's output, a usage error on its error channel, and the run's console text on its
// error channel. Gives the exit code.
int RunCommandLine(Console& console, const std::vector<std::string>& args);

}  // namespace korva
