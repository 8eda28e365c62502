#pragma once
// The settings step of every run: load KORVA.Ini or build it with the first-time setup,
// show the change menu until the user accepts, save KORVA.Ini.

#include "settings/settings.h"

namespace korva {

void LoadOrBuildSettings(Settings& settings);

}  // namespace korva
