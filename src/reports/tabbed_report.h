#pragma once
// The Tabbed report: the stop summary, a header of move numbers, and three lines per
// variation (number, tab-separated moves with the counter, stop-summary labels).

#include <string>

#include "console/files.h"
#include "reports/report_file.h"
#include "run/game_table.h"
#include "settings/settings.h"

namespace korva {

void MarkKeyLineSummary(GameTable& table);
// "(b)" for summary line b, or empty when the position of entry i after halfmove k has none.
std::string SummaryLabel(const GameTable& table, int i, int k);
void WriteTabbedHeader(const GameTable& table, ReportFile& file);
// Writes the whole report file; a file that cannot be opened or written ends the run through
// TerminatingError (see ReportFile). wrap, when given, takes the file's writes (tests).
void WriteTabbedReport(GameTable& table, const Settings& settings, const SinkWrapper& wrap = {});

}  // namespace korva
