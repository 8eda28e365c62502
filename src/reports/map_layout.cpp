/*
 * Places the key line and the variations on a grid with a column for each halfmove and merges
 * equal placements at the same halfmove into one node. The key line fills row 0 first; the
 * variations to be drawn follow, largest first, reusing nodes already there and putting new
 * stretches on free rows. The remaining variations are then grouped by the node they join at, and
 * summary departures become stubs. This order matters, because a lookup finds only nodes added
 * earlier. Nodes, edges and groups refer to each other by index, so their vectors may grow but
 * must not be reordered.
 */
#include "reports/map_layout.h"

#include <algorithm>
#include <map>
#include <utility>

namespace korva {

// A text without a blank is returned whole. The result is a view into fen and must not outlive it.
std::string_view Placement(std::string_view fen) {
    return fen.substr(0, fen.find(' '));
}

namespace {

using NodeKey = std::pair<int, std::string>;

// nodes_ and edges_ map positions and node pairs to indexes in the layout, and occupied_ holds the
// taken cells by row, then column.
class LayoutBuilder {
  public:
    explicit LayoutBuilder(MapLayout& layout) : layout_(layout) {}

    int find(int halfmove, std::string_view fen) const {
        auto it = nodes_.find(NodeKey(halfmove, std::string(Placement(fen))));
        return it == nodes_.end() ? -1 : it->second;
    }

    // The lookup keeps the first id stored for a key, so callers must make sure that the halfmove
    // and placement have no node yet. A spineIndex of -1 marks a node off the key line.
    int addNode(int halfmove, int row, const std::string& fen, int spineIndex) {
        const int id = static_cast<int>(layout_.nodes.size());
        MapNode& node = layout_.nodes.emplace_back();
        node.halfmove = halfmove;
        node.row = row;
        node.fen = fen;
        node.spineIndex = spineIndex;
        nodes_.emplace(NodeKey(halfmove, std::string(Placement(fen))), id);
        return id;
    }

    // The row nearest the spine that is free over columns first..last; taken from now on.
    int freeRow(int first, int last) {
        std::size_t r = 1;
        for (;; ++r) {
            // A new empty row ends the search at the latest. It is added before cells refers into
            // occupied_, since growing would leave that reference dangling. If row 1 is taken in
            // columns 3 to 5, a stretch over 5 to 7 goes to row 2, but one over 6 to 7 still fits
            // row 1.
            if (r == occupied_.size()) occupied_.emplace_back(layout_.columns, false);
            const std::vector<bool>& cells = occupied_[r];
            bool free = true;
            for (int c = first; c <= last && free; ++c) free = !cells[static_cast<std::size_t>(c)];
            if (free) break;
        }
        for (int c = first; c <= last; ++c) occupied_[r][static_cast<std::size_t>(c)] = true;
        return static_cast<int>(r);
    }

    // The first call for a pair of nodes settles the token and the spine mark. A variation that
    // follows the key line gets the existing edge back, still marked as spine although it passes
    // false.
    int edge(int from, int to, const std::string& token, bool spine) {
        auto [it, added] = edges_.emplace(std::make_pair(from, to), 0);
        if (added) {
            it->second = static_cast<int>(layout_.edges.size());
            layout_.edges.push_back(MapEdge{from, to, token, {}, 0, spine});
        }
        return it->second;
    }

    void spine(const AnalysisModel& m) {
        // Row 0 is full from the start, so no stretch is placed on it, even in columns where it
        // has no node.
        occupied_.emplace_back(layout_.columns, true);
        for (std::size_t h = 0; h < m.positions.size(); ++h) {
            const int id = addNode(static_cast<int>(h), 0, m.positions[h].fen, static_cast<int>(h));
            if (h == 0) continue;
            const std::string token = h < m.keyHalfmoveTokens.size() ? m.keyHalfmoveTokens[h] : "";
            // The spine's nodes are added one after another, so id - 1 is the node of the halfmove
            // before.
            edge(id - 1, id, token, true);
        }
    }

    void path(const AnalysisModel::Variation& v, int index) {
        // The path stops at the last FEN there is: joinsAt 6 with four FENs gives last 3. fens
        // must not be empty.
        const int last = std::min<int>(v.joinsAt, static_cast<int>(v.fens.size()) - 1);
        std::vector<int> ids(static_cast<std::size_t>(last) + 1, -1);
        for (int h = 0; h <= last; ++h)
            ids[static_cast<std::size_t>(h)] = find(h, v.fens[static_cast<std::size_t>(h)]);
        // Each stretch of positions no path had before goes on one row.
        for (int h = 0; h <= last;) {
            if (ids[static_cast<std::size_t>(h)] >= 0) {
                ++h;
                continue;
            }
            int end = h;
            while (end + 1 <= last && ids[static_cast<std::size_t>(end) + 1] < 0) ++end;
            // If halfmoves 0 to 2 and 5 have nodes but 3 and 4 do not, those two share one row,
            // and the path leaves the known nodes and returns to them.
            const int row = freeRow(h, end);
            for (int k = h; k <= end; ++k) {
                ids[static_cast<std::size_t>(k)] =
                    addNode(k, row, v.fens[static_cast<std::size_t>(k)], -1);
            }
            h = end + 1;
        }
        for (int h = 0; h <= last; ++h) {
            MapNode& node =
                layout_.nodes[static_cast<std::size_t>(ids[static_cast<std::size_t>(h)])];
            node.variations.push_back(index);
            // A path has one node per halfmove, so a variation's games count once at each node it
            // passes.
            node.games += v.total;
            if (h == 0) continue;
            const std::string token = static_cast<std::size_t>(h) < v.halfmoveTokens.size()
                                          ? v.halfmoveTokens[static_cast<std::size_t>(h)]
                                          : "";
            // The reference is taken after edge() may have appended and is used before the next
            // call, which could move the edges in memory.
            MapEdge& e = layout_.edges[static_cast<std::size_t>(
                edge(ids[static_cast<std::size_t>(h) - 1], ids[static_cast<std::size_t>(h)], token,
                     false))];
            e.variations.push_back(index);
            e.games += v.total;
        }
    }

    // The node a variation not drawn joins at; made on a free row when no path has it.
    int joinNode(const AnalysisModel::Variation& v) {
        const std::size_t at =
            std::min<std::size_t>(static_cast<std::size_t>(v.joinsAt), v.fens.size() - 1);
        // Runs after every drawn path is placed, so a group attaches to a drawn node where one
        // matches. A node made here gets no edge and no games; the group carries the games.
        const int id = find(static_cast<int>(at), v.fens[at]);
        if (id >= 0) return id;
        const int h = static_cast<int>(at);
        return addNode(h, freeRow(h, h), v.fens[at], -1);
    }

    int rows() const { return static_cast<int>(occupied_.size()); }

  private:
    MapLayout& layout_;
    std::map<NodeKey, int> nodes_;
    std::map<std::pair<int, int>, int> edges_;
    std::vector<std::vector<bool>> occupied_;
};

// Names the same halfmove and placement that joinNode looks up, so distinct keys count the groups
// before any node is made.
std::string JoinKey(const AnalysisModel::Variation& v) {
    const std::size_t at =
        std::min<std::size_t>(static_cast<std::size_t>(v.joinsAt), v.fens.size() - 1);
    return std::to_string(at) + " " + std::string(Placement(v.fens[at]));
}

}  // namespace

MapLayout LayOutMap(const AnalysisModel& m, std::size_t maxPaths) {
    MapLayout layout;
    layout.columns = static_cast<int>(m.positions.size());
    // One column at least, so that a start position has a cell.
    if (layout.columns == 0) layout.columns = 1;
    LayoutBuilder builder(layout);
    builder.spine(m);

    // The most games first; equal totals keep the Line report's order.
    std::vector<int> order;
    for (std::size_t i = 0; i < m.variations.size(); ++i) {
        // Variations without FENs are left out, since the later steps take the last index as
        // size() - 1.
        if (!m.variations[i].fens.empty()) order.push_back(static_cast<int>(i));
    }
    std::stable_sort(order.begin(), order.end(), [&m](int a, int b) {
        return m.variations[static_cast<std::size_t>(a)].total >
               m.variations[static_cast<std::size_t>(b)].total;
    });
    // With more than maxPaths variations the smallest are drawn as one edge at each of their
    // joins: as many are drawn as leave room for those edges within maxPaths.
    std::size_t kept = order.size();
    if (order.size() > maxPaths) {
        std::size_t groups = 0;
        std::map<std::string, int> seen;
        // Dropping a variation helps only if it shares a join already seen; otherwise a new group
        // takes its place in the sum. With five variations, maxPaths 3 and the smallest three
        // joining at one node, kept + groups goes 5, 5, 4, 3 and two are drawn.
        while (kept > 0 && kept + groups > maxPaths) {
            --kept;
            if (seen.emplace(JoinKey(m.variations[static_cast<std::size_t>(order[kept])]), 0)
                    .second)
                ++groups;
        }
    }
    for (std::size_t k = 0; k < kept; ++k) {
        const int v = order[k];
        builder.path(m.variations[static_cast<std::size_t>(v)], v);
        layout.drawn.push_back(v);
    }
    std::map<int, std::size_t> groupOf;
    for (std::size_t k = kept; k < order.size(); ++k) {
        const int v = order[k];
        const AnalysisModel::Variation& variation = m.variations[static_cast<std::size_t>(v)];
        const int node = builder.joinNode(variation);
        auto [it, added] = groupOf.emplace(node, layout.groups.size());
        // The order still runs from most games to fewest, so a group is created by its largest
        // member.
        if (added) layout.groups.push_back(MapGroup{node, {}, 0});
        MapGroup& group = layout.groups[it->second];
        group.variations.push_back(v);
        group.games += variation.total;
    }

    for (std::size_t i = 0; i < m.summary.size(); ++i) {
        const AnalysisModel::SummaryEntry& line = m.summary[i];
        // The stub belongs to the position before the departing halfmove, hence the - 1. When no
        // node has that position the stub carries -1.
        const int node = builder.find(line.halfmove - 1, line.fen);
        for (std::size_t j = 0; j < line.departures.size(); ++j) {
            layout.stubs.push_back(MapStub{node, static_cast<int>(i), static_cast<int>(j)});
        }
    }
    // Read last, because joinNode may have added rows.
    layout.rows = builder.rows();
    return layout;
}

}  // namespace korva
