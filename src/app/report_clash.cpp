/*
 * Gathers the names the run would write and those it would read, and leaves the comparison of the
 * two lists to OutputClashing.
 */
#include "app/report_clash.h"

#include "console/same_file.h"
#include "settings/settings.h"

namespace korva {

std::optional<std::string> ClashingReport(const Settings& settings,
                                          const std::optional<std::string>& settingsFile,
                                          const std::vector<std::string>& extraOutputs) {
    std::vector<std::string> outputs;
    if (settings.reports.line && !settings.lineReportToStandardOutput) {
        outputs.push_back(settings.lineReportFile);
    }
    if (settings.reports.tabbed && !settings.tabbedReportToStandardOutput) {
        outputs.push_back(settings.tabbedReportFile);
    }
    outputs.insert(outputs.end(), extraOutputs.begin(), extraOutputs.end());
    std::vector<std::string> inputs;
    if (settingsFile) inputs.push_back(*settingsFile);
    if (!settings.keyText) inputs.push_back(settings.lineKeyFile);
    for (const std::string& name : settings.searchFiles) {
        // The run stops at the first empty slot too, so names after it are never read and cannot
        // clash.
        if (name.empty()) break;
        // With the key line given as text, this name is only a label for that text, so a slot
        // bearing it reads no file.
        if (settings.keyText && name == settings.lineKeyFile) continue;
        inputs.push_back(name);
    }
    return OutputClashing(outputs, inputs);
}

std::string ReportClashText(const std::string& name) {
    return "Report file " + name + " is also an input or the other report";
}

}  // namespace korva
