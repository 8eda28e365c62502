#pragma once
// A report that would overwrite what the run reads or the other report.

#include <optional>
#include <string>

namespace korva {

struct Settings;

// The name of the first report the settings select that is the same file as KORVA.Ini, the
// Line Key file, a search file (up to the first empty slot) or the other selected report;
// nothing when there is none. The interactive run ends on it through TerminateRun with
// ReportClashText; the command line makes it a usage error.
std::optional<std::string> ClashingReport(const Settings& settings);

// "Report file NAME is also an input or the other report"
std::string ReportClashText(const std::string& name);

}  // namespace korva
