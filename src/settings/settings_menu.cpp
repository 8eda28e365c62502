#include "settings/settings_menu.h"

namespace korva {

// Until the settings dialogue exists: the defaults.
void LoadOrBuildSettings(Settings& settings) {
    settings.versionTag = kVersionTag;
    settings.reports = 3;
    settings.lineKeyFile = "LinesZ8.txt";
    settings.lineReportFile = "LineRpt1.txt";
    settings.tabbedReportFile = "LineRpt2.txt";
    settings.searchFiles[0] = "Trial01.txt";
}

}  // namespace korva
