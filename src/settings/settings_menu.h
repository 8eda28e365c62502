#pragma once
// The settings step of every run: load KORVA.Ini or build it with the first-time setup,
// show the change menu until the user accepts, save KORVA.Ini.

#include <cstdint>
#include <string>

#include "settings/settings_file.h"

namespace korva {

class Console;

// The settings step: returns with the record final and saved, or ends the program when the
// user quits (KORVA.Ini is then left as it was, or deleted when the user asked for that).
void LoadOrBuildSettings(Console& console, SettingsRecord& settings);

// Shows the change menu once and handles one answer. False when the user pressed Enter
// alone (the settings are accepted), true when the menu is to be shown again.
bool SettingsMenu(Console& console, SettingsRecord& settings);

// "White", "Black" or "Both".
std::string PerspectiveName(uint8_t perspective);
// The selected reports as shown in the menu, such as "Line/Tabbed" or "Tabbed (Append)".
std::string ReportsText(const SettingsRecord& settings);

}  // namespace korva
