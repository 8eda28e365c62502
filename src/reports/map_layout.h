#pragma once
// The map's layout, computed before anything is drawn: one column per halfmove, the key
// line's positions as the spine in row 0, and every drawn variation as a path of nodes, one
// node per distinct position at a halfmove (boards compared by their placement), so that
// move orders that transpose meet in one node.
//
// Rows: the variations are laid out from the most games down, each new stretch of nodes (the
// positions no path drawn before it had) on the row nearest the spine that is free over the
// stretch's columns. Heavy move orders thus run next to the spine and each other, light ones
// further out, and a path leaves and rejoins the rows above it only where its positions
// really differ, which keeps crossings few.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reports/analysis_model.h"

namespace korva {

inline constexpr std::size_t kMaxDrawnPaths = 200;

struct MapNode {
    int halfmove = 0;
    int row = 0;
    std::string fen;
    int spineIndex = -1;          // the key line's position it is, or -1
    std::vector<int> variations;  // the drawn variations through it
    int64_t games = 0;            // their totals
};

struct MapEdge {
    int from = 0;
    int to = 0;
    std::string token;            // the move, as the first path through it wrote it
    std::vector<int> variations;  // the drawn variations through it
    int64_t games = 0;            // their totals
    bool spine = false;
};

// A departure of the summary, drawn as a stub off its node.
struct MapStub {
    int node = -1;  // -1 when no drawn node is its position
    int line = 0;   // index into the summary
    int departure = 0;
};

// Variations not drawn as paths, joining at one node: "other move orders (N games)".
struct MapGroup {
    int node = 0;
    std::vector<int> variations;
    int64_t games = 0;
};

struct MapLayout {
    int columns = 1;  // halfmoves 0 to the key line's length
    int rows = 1;
    std::vector<MapNode> nodes;
    std::vector<MapEdge> edges;
    std::vector<MapStub> stubs;
    std::vector<MapGroup> groups;
    std::vector<int> drawn;  // the variations drawn as paths, in the order they were laid out
};

MapLayout LayOutMap(const AnalysisModel& model, std::size_t maxPaths = kMaxDrawnPaths);

// The placement field of a FEN line: what tells two positions of one halfmove apart.
std::string_view Placement(std::string_view fen);

}  // namespace korva
