#pragma once
// What a run has found once its phases are done, the one value the writers read: each part
// is made by one phase from the parts before it, in the order of the fields.
//
//     KeyLine key = LoadKeyLine(...)                        the key line
//     IndexedGames games = IndexGames(key, ...) file by file the indexing
//     Matches matches = MatchHalfmoves(key, games, ...)     the matching
//     StopSummary summary = BuildStopSummary(BuildStopRecords(games, matches, ...))
//     Variations variations = BuildVariations(key, games, matches)
//     MarkKeyLineSummary(summary, games, variations)        the key line's summary lines

#include "gametext/game_filter.h"
#include "run/indexed_games.h"
#include "run/key_line.h"
#include "run/limits.h"
#include "run/matching.h"
#include "run/stop_summary.h"
#include "run/variation_table.h"

namespace korva {

struct RunResult {
    KeyLine keyLine;
    IndexedGames games;
    Matches matches;
    StopSummary summary;  // empty when it was not asked for or no game left the line
    Variations variations;
};

// How a run treats what it meets: its limits, what a search-file game with a bad move does
// to it, and which games of the search files it looks at.
struct RunRules {
    Limits limits = Limits::Classic();
    BadGamePolicy badGames = BadGamePolicy::EndRun;
    GameFilter filter;  // none: every game
    // The threads the run may keep busy: 0 for the machine's cores. The result never
    // depends on it.
    unsigned jobs = 0;
    // The variations of fewer games are left out of the Line report, the JSON and the map.
    int64_t minGames = 1;
};

}  // namespace korva
