// Placeholder until the reports are built.
#include "reports/stop_summary.h"

namespace korva {

void BuildStopRecords(GameTable&, const GameSet&, const Settings&) {}
void BuildStopSummary(GameTable&) {}
bool StopLess(const StopRecord&, const StopRecord&) { return false; }
std::string HalfmoveNumberText(int) { return {}; }

}  // namespace korva
