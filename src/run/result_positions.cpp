/*
 * Replays move texts on a board to describe the positions a result names. The key line is walked
 * once to give a FEN, key and board image for each halfmove; the indexed games are then tested
 * against these, by key first and by image only where keys agree. Summary lines get their FENs by
 * replaying one game each to the line's depth. Both functions use the caller's position as a
 * scratch board and leave it changed.
 */
#include "run/result_positions.h"

#include <algorithm>
#include <memory>

#include "chess/fen.h"

namespace korva {

std::vector<KeyLinePosition> CountKeyLinePositions(const KeyLine& key, const IndexedGames& games,
                                                   Position& position, WorkerPool* pool) {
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
    // Every game starts from the initial position, so entry 0 needs no replay; the counting below
    // starts at halfmove 1.
    line[0].games = games.count();

    // Each chunk's counts, added up in any order: a sum is the same whichever adds first.
    WorkerPool serial(0);
    WorkerPool& threads = pool != nullptr ? *pool : serial;
    std::vector<std::unique_ptr<Position>> positions(threads.threads());
    constexpr int64_t kChunk = 8192;
    const int64_t count = games.count();
    // Rounds up so that a partial last chunk is kept: 8193 games give 2 chunks, the second holding
    // only game 8193.
    const auto chunks = static_cast<std::size_t>((count + kChunk - 1) / kChunk);
    std::vector<std::vector<int64_t>> counted(chunks);
    threads.run(
        chunks,
        [&](std::size_t c, unsigned thread) {
            std::unique_ptr<Position>& own = positions[thread];
            // A position is replayed in place, so no two threads may share one. Thread 0 borrows
            // the caller's; the others make theirs on their first chunk and reuse it.
            if (thread > 0 && !own) own = std::make_unique<Position>();
            Position& at = thread == 0 ? position : *own;
            std::vector<int64_t>& counts = counted[c];
            counts.assign(line.size(), 0);
            BoardImage image{};
            const int64_t first = static_cast<int64_t>(c) * kChunk + 1;
            for (int64_t n = first; n <= std::min(count, first + kChunk - 1); ++n) {
                const GameView game = games.game(n);
                // Only a game whose key equals the line's at some halfmove can stand where
                // the line stood; it is replayed once, as far as the last such halfmove.
                int32_t last = 0;
                for (int32_t h = 1; h <= game.halfmoves && h <= length; ++h) {
                    if (game.keyAt(h) == snapshots[static_cast<std::size_t>(h)].key) last = h;
                }
                if (last == 0) continue;
                at.reset();
                WalkHalfmoves(game.moveText, at, last,
                              [&](int32_t h, const Position& p, std::string_view) {
                                  const auto k = static_cast<std::size_t>(h);
                                  // With keys equal at halfmoves 1, 2 and 5, last is 5 and the
                                  // replay passes 3 and 4, which are dropped here. Keys have only
                                  // 16 bits, so different boards can share one; the image decides.
                                  if (game.keyAt(h) != snapshots[k].key) return;
                                  p.copyImage(image, true);
                                  if (image == snapshots[k].image) ++counts[k];
                              });
            }
        },
        [&](std::size_t c) {
            // The shared totals are changed only in this step, not by the counting threads, which
            // write to their own chunk's vector.
            for (std::size_t k = 1; k < line.size(); ++k) line[k].games += counted[c][k];
            std::vector<int64_t>().swap(counted[c]);
        });
    return line;
}

std::vector<std::string> SummaryLineFens(const StopSummary& summary, const IndexedGames& games,
                                         Position& position) {
    std::vector<std::string> fens;
    fens.reserve(summary.lines.size());
    for (const SummaryLine& line : summary.lines) {
        position.reset();
        // A line whose game number is out of range still gets an entry, the initial position's
        // FEN, so the result's indexes keep matching the summary's lines.
        if (line.firstGame >= 1 && line.firstGame <= games.count()) {
            WalkHalfmoves(games.game(line.firstGame).moveText, position, line.depth,
                          [](int32_t, const Position&, std::string_view) {});
        }
        fens.push_back(FenOf(position));
    }
    return fens;
}

}  // namespace korva
