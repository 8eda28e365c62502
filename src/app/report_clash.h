#pragma once
// A report that would overwrite what the run reads or the other report.

#include <optional>
#include <string>
#include <vector>

namespace korva {

struct Settings;

// The name of the first output that is the same file as an input of the run (the settings
// file named, the Line Key file, a search file) or as another output; nothing when there is
// none. The outputs are the selected reports written to files and the extra outputs given
// (the command line's JSON and map files); a key line given as text and standard input or
// output are no files. The dialogue ends its run on it through TerminateRun with
// ReportClashText; the command line makes it a usage error.
std::optional<std::string> ClashingReport(const Settings& settings,
                                          const std::optional<std::string>& settingsFile,
                                          const std::vector<std::string>& extraOutputs = {});

// "Report file NAME is also an input or the other report"
std::string ReportClashText(const std::string& name);

}  // namespace korva
