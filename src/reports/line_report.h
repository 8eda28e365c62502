#pragma once
// The Line report: one line per surviving variation with its counts and moves.

#include "console/files.h"
#include "run/game_table.h"
#include "run/variation_table.h"
#include "settings/settings.h"

namespace korva {

// Writes the whole report file; a file that cannot be opened or written ends the run through
// TerminatingError (see ReportFile). wrap, when given, takes the file's writes (tests).
void WriteLineReport(const GameTable& table, const VariationResults& results,
                     const Settings& settings, const SinkWrapper& wrap = {});

}  // namespace korva
