#pragma once
// The first-time setup: the explained dialogue that builds the settings when KORVA.Ini is
// missing or obsolete.

#include <string>
#include <string_view>

#include "settings/settings_file.h"

namespace korva {

class Console;

// Fills the record interactively, starting from the defaults. May end the program when the
// user quits at a question or will not exclude a missing file.
void RunFirstTimeSetup(Console& console, SettingsRecord& settings);

// The proposed next name of a numbered series: Trial01.txt gives Trial02.txt, Games9.pgn
// gives Games*.pgn. A name without a digit before its first "." (or with the "." at position
// 3 or earlier) is proposed unchanged.
std::string NextNumberedName(std::string_view name);

}  // namespace korva
