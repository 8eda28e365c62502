#pragma once
// The key line: the first game of the Line Key file, replayed once. It leaves its moves
// (keyText), its length (lastHalfmoves) and its final position (snapshot 1) in the table.

#include "run/game_table.h"
#include "run/run_errors.h"
#include "settings/settings.h"

namespace korva {

class Position;

// True when the key line was read and replayed; false with errors set for TerminateRun.
bool LoadKeyLine(const Settings& settings, GameTable& table, Position& position, RunErrors& errors);

}  // namespace korva
