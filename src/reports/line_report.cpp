// Placeholder until the reports are built.
#include "reports/line_report.h"

namespace korva {

void WriteLineReport(const GameTable&, const VariationResults&, const Settings&) {}

}  // namespace korva
