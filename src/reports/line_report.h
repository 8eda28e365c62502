#pragma once
// The Line report: one line per surviving variation with its counts and moves.

#include <optional>
#include <string>

#include "console/files.h"
#include "run/game_table.h"
#include "run/variation_table.h"
#include "settings/settings.h"

namespace korva {

// Writes the whole report file; the message the run ends with when the file cannot be opened
// or written (see ReportFile). wrap, when given, takes the file's writes (tests).
std::optional<std::string> WriteLineReport(const GameTable& table, const VariationResults& results,
                                           const Settings& settings, const SinkWrapper& wrap = {});

}  // namespace korva
