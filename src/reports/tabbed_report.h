#pragma once
// The Tabbed report: the stop summary, a header of move numbers, and three lines per
// variation (number, tab-separated moves with the counter, stop-summary labels).

#include <optional>
#include <string>

#include "console/files.h"
#include "reports/report_file.h"
#include "run/game_table.h"
#include "run/stop_summary.h"
#include "settings/settings.h"

namespace korva {

// "(b)" for summary line b, or empty when the position of entry i after halfmove k has none.
std::string SummaryLabel(const GameTable& table, const StopSummary& summary, int i, int k);

// Writes the report from the table and the summary, which it only reads.
class TabbedReportWriter {
  public:
    TabbedReportWriter(const GameTable& table, const StopSummary& summary)
        : table_(table), summary_(summary) {}

    void write(ReportFile& file);
    // The move numbers over their dashes; below the variations the dashes come first.
    void writeHeader(ReportFile& file) const;
    // Whether the header has been written again below the variations.
    bool headerAtBottom() const { return headerAtBottom_; }

  private:
    const GameTable& table_;
    const StopSummary& summary_;
    bool headerAtBottom_ = false;
};

// Writes the whole report file; the message the run ends with when the file cannot be opened
// or written (see ReportFile). wrap, when given, takes the file's writes (tests).
std::optional<std::string> WriteTabbedReport(const GameTable& table, const StopSummary& summary,
                                             const Settings& settings,
                                             const SinkWrapper& wrap = {});

}  // namespace korva
