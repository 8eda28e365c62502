// Placeholder until the reports are built.
#include "reports/tabbed_report.h"

namespace korva {

void MarkKeyLineSummary(GameTable&) {}
std::string SummaryLabel(const GameTable&, int, int) { return {}; }
void WriteTabbedHeader(const GameTable&, OutputFile&) {}
void WriteTabbedReport(GameTable&, const Settings&) {}

}  // namespace korva
