#pragma once
// Stop records (each matched game's departure from the key line, seen from the chosen side)
// and the stop summary (departures grouped by the position they left from), computed as a
// value that the Tabbed report formats.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "gametext/game_result.h"
#include "run/indexed_games.h"
#include "run/limits.h"
#include "run/matching.h"
#include "run/packed_image.h"
#include "run/worker_pool.h"
#include "settings/settings.h"

namespace korva {

struct Variations;

// The label of summary line n (from 1): "a" to "z", "1" to "9", "A" to "Z" for lines 1 to
// 61; past them two characters over the same 61 ("aa" for 62, "az", "a1", "aZ", then "ba"),
// then three, and so on: the labels of one length are counted through in that order, the
// first character slowest, before the next length begins.
std::string SummaryLineLabel(int64_t n);

// A board with its marks cleared, packed as PackBoardImage packs it; all zero when unknown.
using PackedBoard = std::array<uint8_t, kPackedImageSize>;

// A matched game's departure from the key line. Positions are told apart by their boards:
// two records with equal keys but different boards are different departures.
struct StopRecord {
    int32_t depth = 0;
    uint16_t keyAtDepth = 0;
    uint16_t keyAfterDeparture = 0;
    std::string departureMove;  // at most 8 characters
    PackedBoard boardAtDepth{};
    PackedBoard boardAfterDeparture{};
    int64_t game = 0;  // the indexed game that left
    GameResult result = GameResult::kUnknown;
};

struct StopSlot {
    std::string departure;  // at most 8 characters; empty when the slot is unused
    int64_t played = 0;
    ResultCounts results;  // of the games that left by this departure
};

// One position from which games left the key line, with its departing moves.
struct SummaryLine {
    int32_t depth = 0;
    uint16_t keyAtDepth = 0;
    std::string lineText;  // at most 255 characters
    std::vector<StopSlot> slots;
    PackedBoard boardAtDepth{};  // all zero when unknown: the key alone then tells the line
    int64_t firstGame = 0;       // the game of the line's first record (StopRecord::game)
};

// The summary of one run: the records it was built from (sorted) and its lines in order.
struct StopSummary {
    std::vector<StopRecord> records;
    std::vector<SummaryLine> lines;
};

// The stop records of the matched games, in the order of the games, seen from the
// perspective. Fails with the message the run ends with when there are more than the
// limits' games (each game leaves the key line at most once, so it never fails).
Result<std::vector<StopRecord>, std::string> BuildStopRecords(const IndexedGames& games,
                                                              const Matches& matches,
                                                              Perspective perspective,
                                                              const Limits& limits,
                                                              WorkerPool* pool = nullptr);
// Sorts the records and groups them into summary lines, as many as the positions left from
enum class SummaryTexts {
    kCut,    // each line's text within 255 characters (the classic limits)
    kWhole,  // no cut
};
// (no limit bounds them, so it never fails). With SummaryTexts::kCut each line's
// text is built within 255 characters; without, it is whole. The games' work and the sort
// are done on the pool's threads (none: on the calling thread), with the same result.
Result<StopSummary, std::string> BuildStopSummary(std::vector<StopRecord> records,
                                                  SummaryTexts texts = SummaryTexts::kCut,
                                                  WorkerPool* pool = nullptr);

// The summary with the lines of the positions the key line's own variation passes through
// marked: " - " becomes " * ".
StopSummary MarkKeyLineSummary(StopSummary summary, const IndexedGames& games,
                               const Variations& variations);
// The summary line of the position that entry reached after halfmove k, as an index into
// the lines (which are in the records' order); -1 when there is none. Where lines share the
// entry's key, its board after halfmove k decides.
int64_t FindSummaryLine(const StopSummary& summary, const GameView& entry, int32_t k);

// By depth, key at depth, board at depth, key after the departure, board after it (boards
// compared as their 192-byte images are).
bool StopLess(const StopRecord& a, const StopRecord& b);
std::string HalfmoveNumberText(int32_t m);

}  // namespace korva
