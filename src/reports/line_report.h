#pragma once
// The Line report: one line per surviving variation with its counts and moves.

#include "run/game_table.h"
#include "run/variation_table.h"
#include "settings/settings.h"

namespace korva {

// Writes the whole report file; a file that cannot be opened ends the run through
// TerminatingError with its name.
void WriteLineReport(const GameTable& table, const VariationResults& results,
                     const Settings& settings);

}  // namespace korva
