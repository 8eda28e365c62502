#include "run/result_positions.h"

#include "chess/fen.h"

namespace korva {

std::vector<KeyLinePosition> CountKeyLinePositions(const KeyLine& key, const IndexedGames& games,
                                                   Position& position) {
    const int32_t length = key.halfmoves;
    std::vector<KeyLinePosition> line(static_cast<std::size_t>(length) + 1);
    std::vector<PositionSnapshot> snapshots(line.size());
    position.reset();
    line[0].fen = FenOf(position);
    snapshots[0].key = position.positionKey();
    position.copyImage(snapshots[0].image, true);
    WalkHalfmoves(key.moveText, position, length,
                  [&](int32_t h, const Position& p, std::string_view) {
                      const auto k = static_cast<std::size_t>(h);
                      line[k].halfmove = h;
                      line[k].fen = FenOf(p);
                      snapshots[k].key = p.positionKey();
                      p.copyImage(snapshots[k].image, true);
                  });
    line[0].games = games.count();

    BoardImage image{};
    for (int64_t n = 1; n <= games.count(); ++n) {
        const GameView game = games.game(n);
        // Only a game whose key equals the line's at some halfmove can stand where the line
        // stood; it is replayed once, as far as the last such halfmove.
        int32_t last = 0;
        for (int32_t h = 1; h <= game.halfmoves && h <= length; ++h) {
            if (game.keyAt(h) == snapshots[static_cast<std::size_t>(h)].key) last = h;
        }
        if (last == 0) continue;
        position.reset();
        WalkHalfmoves(game.moveText, position, last,
                      [&](int32_t h, const Position& p, std::string_view) {
                          const auto k = static_cast<std::size_t>(h);
                          if (game.keyAt(h) != snapshots[k].key) return;
                          p.copyImage(image, true);
                          if (image == snapshots[k].image) ++line[k].games;
                      });
    }
    return line;
}

std::vector<std::string> SummaryLineFens(const StopSummary& summary, const IndexedGames& games,
                                         Position& position) {
    std::vector<std::string> fens;
    fens.reserve(summary.lines.size());
    for (const SummaryLine& line : summary.lines) {
        position.reset();
        if (line.firstGame >= 1 && line.firstGame <= games.count()) {
            WalkHalfmoves(games.game(line.firstGame).moveText, position, line.depth,
                          [](int32_t, const Position&, std::string_view) {});
        }
        fens.push_back(FenOf(position));
    }
    return fens;
}

}  // namespace korva
