#pragma once
// The Tabbed report: the stop summary, a header of move numbers, and three lines per
// variation (number, tab-separated moves with the counter, stop-summary labels).

#include <string>

#include "console/files.h"
#include "run/game_table.h"
#include "settings/settings.h"

namespace korva {

void MarkKeyLineSummary(GameTable& table);
// "(b)" for summary line b, or empty when the position of entry i after halfmove k has none.
std::string SummaryLabel(const GameTable& table, int i, int k);
void WriteTabbedHeader(const GameTable& table, OutputFile& file);
void WriteTabbedReport(GameTable& table, const Settings& settings);

}  // namespace korva
