#pragma once
// Every game of a run as one GameEntry, with the run's matching state (the key line's
// length, the target snapshots of the halfmove being matched, the key line's moves) and the
// stop records and summary lines the Tabbed report needs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chess/types.h"

namespace korva {

inline constexpr int kMaxGames = 8000;
inline constexpr int kMaxStopRecords = 2000;
inline constexpr int kMaxSummaryLines = 61;

struct GameEntry {
    std::string moveText;  // tokens each followed by one blank; empty once out of the running
    int16_t halfmoves = 0;   // halfmoves replayed at indexing (at most keyHalfmoves)
    int16_t matchDepth = 0;  // halfmove at which the game matched; 0 while unmatched
    int16_t totalCount = 1;
    int16_t exactCount = 1;
    std::vector<uint16_t> positionKeys;  // element h (from 1) is the key after halfmove h
};

// A matched game's departure from the key line.
struct StopRecord {
    int16_t depth = 0;
    uint16_t keyAtDepth = 0;
    uint16_t keyAfterDeparture = 0;
    std::string departureMove;  // at most 8 characters
};

struct StopSlot {
    std::string departure;  // at most 8 characters; empty when the slot is unused
    int16_t played = 0;
};

// One position from which games left the key line, with its departing moves.
struct SummaryLine {
    int16_t depth = 0;
    uint16_t keyAtDepth = 0;
    std::string lineText;  // at most 255 characters
    std::vector<StopSlot> slots;
};

struct GameTable {
    int16_t keyHalfmoves = 0;
    std::vector<PositionSnapshot> snapshots;  // the targets of the halfmove being matched
    std::vector<std::unique_ptr<GameEntry>> games;  // numbered from 1: games[n - 1]
    std::vector<StopRecord> stopRecords;
    std::vector<SummaryLine> summaryLines;
    bool indexing = false;
    bool headerAtBottom = false;
    std::string currentFile;  // at most 63 characters
    int16_t lastHalfmoves = 0;
    std::string keyText;
    int16_t keyEntry = 0;

    int16_t count() const { return static_cast<int16_t>(games.size()); }
    int16_t snapshotCount() const { return static_cast<int16_t>(snapshots.size()); }
    GameEntry& game(int n) { return *games[static_cast<std::size_t>(n - 1)]; }
    const GameEntry& game(int n) const { return *games[static_cast<std::size_t>(n - 1)]; }
};

}  // namespace korva
