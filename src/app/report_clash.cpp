#include "app/report_clash.h"

#include <vector>

#include "console/same_file.h"
#include "settings/settings.h"

namespace korva {

std::optional<std::string> ClashingReport(const Settings& settings) {
    std::vector<std::string> reports;
    if ((settings.reports & kLineReportBit) != 0) reports.push_back(settings.lineReportFile);
    if ((settings.reports & kTabbedReportBit) != 0) reports.push_back(settings.tabbedReportFile);
    std::vector<std::string> inputs = {kSettingsFileName, settings.lineKeyFile};
    for (const std::string& name : settings.searchFiles) {
        if (name.empty()) break;
        inputs.push_back(name);
    }
    return OutputClashing(reports, inputs);
}

std::string ReportClashText(const std::string& name) {
    return "Report file " + name + " is also an input or the other report";
}

}  // namespace korva
