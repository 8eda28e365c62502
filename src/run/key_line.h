#pragma once
// The key line: the first game of the Line Key file, replayed once. It leaves its moves
// (keyText), its length (keyHalfmoves) and its final position (snapshot 1) in the table.

#include <optional>

#include "gametext/byte_source.h"
#include "run/game_table.h"
#include "run/run_failure.h"
#include "settings/settings.h"

namespace korva {

class Position;

// The Line Key file opened for reading: the key line's text when the settings give it as
// text, else the file of that name.
OpenedText OpenLineKeyText(const Settings& settings);

// Reads and replays the key line; the failure when it cannot be read or replayed.
std::optional<RunFailure> LoadKeyLine(const Settings& settings, GameTable& table,
                                      Position& position);

}  // namespace korva
