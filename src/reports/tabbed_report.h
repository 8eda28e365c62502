#pragma once
// The Tabbed report: the stop summary, a header of move numbers, and three lines per
// variation (number, tab-separated moves with the counter, stop-summary labels).

#include <string>

#include "console/files.h"
#include "reports/report_file.h"
#include "run/run_result.h"

namespace korva {

// "(b)" for summary line b, or empty when the position of the variation after halfmove k
// has none.
std::string SummaryLabel(const RunResult& result, const Variation& variation, int32_t k);

// Writes the report from the run's result, which it only reads.
class TabbedReportWriter {
  public:
    explicit TabbedReportWriter(const RunResult& result) : result_(result) {}

    void write(ReportFile& file);
    // The move numbers over their dashes; below the variations the dashes come first.
    void writeHeader(ReportFile& file) const;
    // Whether the header has been written again below the variations.
    bool headerAtBottom() const { return headerAtBottom_; }

  private:
    const RunResult& result_;
    bool headerAtBottom_ = false;
};

// Writes the whole report file; the message the run ends with when the file cannot be opened
// or written (see ReportFile). wrap, when given, takes the file's writes (tests).
Result<void, std::string> WriteTabbedReport(const RunResult& result, const ReportTarget& target,
                                            const SinkWrapper& wrap = {});

}  // namespace korva
