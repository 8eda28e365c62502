#pragma once
// The key line: the first game of the Line Key file, replayed once. Every later phase takes
// it: its moves, its length in halfmoves (where every replay of a game stops) and its final
// position (the first target of the matching).

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "chess/types.h"
#include "gametext/byte_source.h"
#include "run/run_failure.h"
#include "settings/settings.h"

namespace korva {

class Position;

struct KeyLine {
    std::string moveText;  // tokens each followed by one blank
    int32_t halfmoves = 0;
    PositionSnapshot finalPosition;
};

// Replays every token of the key line's move text on the position, which the caller has
// reset. A bad move stops the replay; the failure is its message ("(2...Nf6) bad move : ...").
Result<KeyLine, std::string> ReplayKeyLine(std::string_view moveText, Position& position);

// The Line Key file opened for reading: the key line's text when the settings give it as
// text, else the file of that name.
OpenedText OpenLineKeyText(const Settings& settings);

// Reads the first game of the named file (or of the text opened for it) and replays it; the
// failure when it cannot be read or replayed.
Result<KeyLine, RunFailure> LoadKeyLine(const std::string& fileName, Position& position);
Result<KeyLine, RunFailure> LoadKeyLine(const std::string& fileName, OpenedText opened,
                                        Position& position);

}  // namespace korva
