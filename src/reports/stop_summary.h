#pragma once
// Stop records (each matched game's departure from the key line, seen from the chosen side)
// and the stop summary (departures grouped by the position they left from).

#include <string>

#include "gametext/game_set.h"
#include "run/game_table.h"
#include "settings/settings.h"

namespace korva {

void BuildStopRecords(GameTable& table, const GameSet& set, const Settings& settings);
void BuildStopSummary(GameTable& table);
bool StopLess(const StopRecord& a, const StopRecord& b);
std::string HalfmoveNumberText(int m);

}  // namespace korva
