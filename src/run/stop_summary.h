#pragma once
// Stop records (each matched game's departure from the key line, seen from the chosen side)
// and the stop summary (departures grouped by the position they left from), computed as a
// value that the Tabbed report formats.

#include <cstdint>
#include <string>
#include <vector>

#include "console/result.h"
#include "gametext/game_set.h"
#include "run/game_table.h"
#include "settings/settings.h"

namespace korva {

// Each game of the table leaves the key line at most once.
inline constexpr int kMaxStopRecords = kMaxGames;
inline constexpr int kMaxSummaryLines = 61;

// A matched game's departure from the key line.
struct StopRecord {
    int16_t depth = 0;
    uint16_t keyAtDepth = 0;
    uint16_t keyAfterDeparture = 0;
    std::string departureMove;  // at most 8 characters
    int32_t game = 0;           // the game's number in the table when the record was made
    GameResult result = GameResult::kUnknown;
};

struct StopSlot {
    std::string departure;  // at most 8 characters; empty when the slot is unused
    int16_t played = 0;
    ResultCounts results;  // of the games that left by this departure
};

// One position from which games left the key line, with its departing moves.
struct SummaryLine {
    int16_t depth = 0;
    uint16_t keyAtDepth = 0;
    std::string lineText;  // at most 255 characters
    std::vector<StopSlot> slots;
    int32_t firstGame = 0;  // the game of the line's first record (see StopRecord::game)
};

// The summary of one run: the records it was built from (sorted) and its lines in order.
struct StopSummary {
    std::vector<StopRecord> records;
    std::vector<SummaryLine> lines;
};

// The stop records of the matched games, in table order. Fails with the message the run
// ends with when there are more than kMaxStopRecords.
Result<std::vector<StopRecord>, std::string> BuildStopRecords(const GameTable& table,
                                                              const GameSet& set,
                                                              const Settings& settings);
// Sorts the records and groups them into summary lines. Fails with the message the run ends
// with when they need more than kMaxSummaryLines lines.
Result<StopSummary, std::string> BuildStopSummary(std::vector<StopRecord> records);

// Marks the lines of the positions the key line's entry passes through: " - " becomes " * ".
void MarkKeyLineSummary(StopSummary& summary, const GameTable& table);
// The summary line of the position that entry reached after halfmove k, as an index into
// the lines; -1 when there is none.
int FindSummaryLine(const StopSummary& summary, const GameEntry& entry, int k);

bool StopLess(const StopRecord& a, const StopRecord& b);
std::string HalfmoveNumberText(int m);

}  // namespace korva
