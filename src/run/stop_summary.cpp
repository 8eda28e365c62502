#include "run/stop_summary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess/position.h"
#include "console/text_util.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"
#include "run/halfmove_text.h"
#include "run/matching.h"
#include "run/packed_image.h"
#include "run/quicksort.h"
#include "run/variation_table.h"

namespace korva {

namespace {

bool SameBoard(const PackedBoard& a, const PackedBoard& b) {
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Packed boards in the order of their 192-byte images. Packing loses nothing, so equal packed
// boards are equal images; only different ones are unpacked to be ordered.
int CompareBoards(const PackedBoard& a, const PackedBoard& b) {
    if (SameBoard(a, b)) return 0;
    BoardImage left;
    BoardImage right;
    UnpackBoardImage(a.data(), left);
    UnpackBoardImage(b.data(), right);
    return CompareBoardImages(left, right);
}

bool SamePosition(const StopRecord& a, const StopRecord& b) {
    return a.depth == b.depth && a.keyAtDepth == b.keyAtDepth &&
           SameBoard(a.boardAtDepth, b.boardAtDepth);
}

bool SameRecord(const StopRecord& a, const StopRecord& b) {
    return SamePosition(a, b) && a.keyAfterDeparture == b.keyAfterDeparture &&
           SameBoard(a.boardAfterDeparture, b.boardAfterDeparture);
}

void PackBoard(const Position& position, PackedBoard& board) {
    BoardImage image;
    position.copyImage(image, true);
    if (!PackBoardImage(image, board.data())) board.fill(0);
}

// Replays a move text from the initial position and keeps the packed board after each of the
// halfmoves first to last, as the indexing played them (a token the position refuses that
// looks like an en-passant remark is no halfmove). The boards of the halfmoves reached; fewer
// when the text does not replay that far.
std::vector<PackedBoard> BoardsAfter(std::string_view text, int first, int last) {
    std::vector<PackedBoard> boards;
    Position position;
    int i = 0;
    MoveTokenCursor tokens(text);
    while (i < last && tokens.next()) {
        if (ApplyMoveToken(position, tokens.token()) != kNoMoveError) {
            if (tokens.remarkLike()) continue;
            break;
        }
        ++i;
        if (i >= first) PackBoard(position, boards.emplace_back());
    }
    return boards;
}

// Opens the next summary line for the position record r left from.
void OpenSummaryLine(std::vector<SummaryLine>& lines, const StopRecord& r) {
    SummaryLine& line = lines.emplace_back();
    line.depth = r.depth;
    line.keyAtDepth = r.keyAtDepth;
    line.boardAtDepth = r.boardAtDepth;
    line.firstGame = r.game;
    line.lineText = SummaryLineLabel(static_cast<int64_t>(lines.size()));
    line.lineText += " - ";
    line.lineText += HalfmoveNumberText(r.depth + 1);
    line.slots.push_back(StopSlot{r.departureMove, 0, {}});
}

// Appends the departures, most played first, to the line's text: "Nc6 {5}, e6 {2}".
// With cut (the classic limits) the text is built within 255 characters; without, whole.
void FormatSummaryLine(SummaryLine& line, bool cut) {
    std::size_t m = 0;
    while (m < line.slots.size() && !line.slots[m].departure.empty()) ++m;
    // Most played first; departures played equally often keep the order they were met in.
    std::stable_sort(line.slots.begin(), line.slots.begin() + static_cast<long>(m),
                     [](const StopSlot& a, const StopSlot& b) { return a.played > b.played; });
    const auto append = [&line, cut](std::string_view text) {
        if (cut) {
            AppendText(line.lineText, text);
        } else {
            line.lineText += text;
        }
    };
    for (std::size_t j = 0; j < m; ++j) {
        append(line.slots[j].departure);
        append(" {");
        append(std::to_string(line.slots[j].played));
        append("}, ");
    }
    if (m > 0) line.lineText.resize(line.lineText.size() >= 2 ? line.lineText.size() - 2 : 0);
}

}  // namespace

Result<std::vector<StopRecord>, std::string> BuildStopRecords(const IndexedGames& games,
                                                              const Matches& matches,
                                                              Perspective perspective,
                                                              const Limits& limits,
                                                              WorkerPool* pool) {
    std::vector<StopRecord> records;
    records.reserve(static_cast<std::size_t>(std::min<int64_t>(limits.games, games.count())));
    WorkerPool serial(0);
    WorkerPool& threads = pool != nullptr ? *pool : serial;
    constexpr int64_t kChunk = 8192;
    const int64_t count = games.count();
    const std::size_t chunks = static_cast<std::size_t>((count + kChunk - 1) / kChunk);
    // Each chunk's records in the order of its games, on the pool; taken in the games' order.
    std::vector<std::vector<StopRecord>> made(chunks);
    bool tooMany = false;
    threads.run(
        chunks,
        [&](std::size_t c, unsigned) {
            const int64_t first = static_cast<int64_t>(c) * kChunk + 1;
            for (int64_t i = first; i <= std::min(count, first + kChunk - 1); ++i) {
                if (!matches.matched(i)) continue;
                const GameView entry = games.game(i);
                const int32_t h = matches.depthOf(i);
                // Only a game replayed past the point where it matched has left the line there.
                if (h >= entry.halfmoves) continue;
                // White's perspective looks at Black's departures (halfmove h + 1 even),
                // Black's at White's.
                const bool taken = perspective == kPerspectiveBoth ||
                                   (perspective == kPerspectiveWhite && h % 2 == 1) ||
                                   (perspective == kPerspectiveBlack && h % 2 == 0);
                if (!taken) continue;
                StopRecord& record = made[c].emplace_back();
                record.depth = h;
                record.keyAtDepth = entry.keyAt(h);
                record.keyAfterDeparture = entry.keyAt(h + 1);
                // The token the replay played as halfmove h + 1, cut to 8 characters;
                // en-passant remarks are skipped as the replay skipped them.
                record.departureMove = HalfmoveToken(entry.moveText, h + 1, entry.remarkLikeMoves);
                // The boards tell apart positions that share a key. A text that does not
                // replay this far (never in a run: the indexing replayed it) keeps empty
                // boards and is told apart by its keys alone.
                const std::vector<PackedBoard> boards = BoardsAfter(entry.moveText, h, h + 1);
                if (boards.size() == 2) {
                    record.boardAtDepth = boards[0];
                    record.boardAfterDeparture = boards[1];
                }
                record.game = i;
                record.result = entry.result;
            }
        },
        [&](std::size_t c) {
            if (tooMany) return;
            if (records.size() + made[c].size() > static_cast<std::size_t>(limits.games)) {
                tooMany = true;
                return;
            }
            std::move(made[c].begin(), made[c].end(), std::back_inserter(records));
            std::vector<StopRecord>().swap(made[c]);
        });
    if (tooMany) return Fail(std::string("Remote alt stop moves exceed max"));
    return records;
}

bool StopLess(const StopRecord& a, const StopRecord& b) {
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.keyAtDepth != b.keyAtDepth) return a.keyAtDepth < b.keyAtDepth;
    if (const int c = CompareBoards(a.boardAtDepth, b.boardAtDepth); c != 0) return c < 0;
    if (a.keyAfterDeparture != b.keyAfterDeparture) {
        return a.keyAfterDeparture < b.keyAfterDeparture;
    }
    return CompareBoards(a.boardAfterDeparture, b.boardAfterDeparture) < 0;
}

Result<StopSummary, std::string> BuildStopSummary(std::vector<StopRecord> records,
                                                  SummaryTexts texts, WorkerPool* pool) {
    StopSummary summary;
    summary.records = std::move(records);
    const std::vector<StopRecord>& sorted = summary.records;
    std::vector<SummaryLine>& lines = summary.lines;
    const int count = static_cast<int>(sorted.size());
    if (count == 0) return summary;
    // Among equal records the one the sort puts first gives the slot its move text.
    const auto less = [](const StopRecord& a, const StopRecord& b) { return StopLess(a, b); };
    if (pool != nullptr) {
        ParallelQuicksort(summary.records, 1, count, less, *pool);
    } else {
        Quicksort(summary.records, 1, count, less);
    }

    // One summary line per position left from (depth, key and board), one slot per distinct
    // departure from it, counting the records of each.
    auto at = [&sorted](int n) -> const StopRecord& {
        return sorted[static_cast<std::size_t>(n - 1)];
    };
    int i = 1;
    const StopRecord* r = &at(1);
    int64_t n = 0;
    OpenSummaryLine(lines, *r);
    // The current slot is always the last one of the last line.
    auto setPlayed = [&lines](int64_t played) { lines.back().slots.back().played = played; };
    while (i <= count) {
        while (i <= count && SameRecord(at(i), *r)) {
            lines.back().slots.back().results.add(at(i).result);
            ++n;
            ++i;
        }
        setPlayed(n);
        if (i > count) break;
        if (SamePosition(at(i), *r)) {
            // The same position, another departure: a new slot, its first record counted.
            lines.back().slots.push_back(StopSlot{at(i).departureMove, 0, {}});
            lines.back().slots.back().results.add(at(i).result);
            r = &at(i);
            n = 1;
            ++i;
        } else {
            // A new position: a new line; the record is counted in the next round.
            r = &at(i);
            n = 0;
            OpenSummaryLine(lines, *r);
        }
    }
    // When the final record opened a slot of its own, the loop ended before counting it.
    setPlayed(n);

    const bool cutTexts = texts == SummaryTexts::kCut;
    for (SummaryLine& line : lines) FormatSummaryLine(line, cutTexts);
    return summary;
}

int64_t FindSummaryLine(const StopSummary& summary, const GameView& entry, int32_t k) {
    // The lines are in the records' order, by depth and key first: those of this depth and
    // key stand together, found by halving.
    const uint16_t key = entry.keyAt(k);
    const auto first = std::lower_bound(
        summary.lines.begin(), summary.lines.end(), std::pair{k, key},
        [](const SummaryLine& line, const std::pair<int32_t, uint16_t>& at) {
            return line.depth != at.first ? line.depth < at.first : line.keyAtDepth < at.second;
        });
    auto last = first;
    while (last != summary.lines.end() && last->depth == k && last->keyAtDepth == key) ++last;
    if (first == last) return -1;
    // The entry's board after halfmove k picks the line; the boards of one entry are found by
    // one replay, kept for the next k asked of the same entry.
    thread_local std::string boardsText;
    thread_local std::vector<PackedBoard> boards;
    if (boardsText != entry.moveText || boards.size() < std::size_t(k)) {
        boardsText = entry.moveText;
        boards = BoardsAfter(entry.moveText, 1, std::max<int32_t>(k, entry.halfmoves));
    }
    // A text that does not replay (never in a run) has an unknown board, and a line built from
    // records of unknown boards knows none: the key alone then decides.
    const PackedBoard unknown{};
    const PackedBoard& board = boards.size() >= static_cast<std::size_t>(k)
                                   ? boards[static_cast<std::size_t>(k - 1)]
                                   : unknown;
    for (auto line = first; line != last; ++line) {
        if (SameBoard(line->boardAtDepth, board) || SameBoard(line->boardAtDepth, unknown) ||
            SameBoard(board, unknown)) {
            return static_cast<int64_t>(line - summary.lines.begin());
        }
    }
    return -1;
}

StopSummary MarkKeyLineSummary(StopSummary summary, const IndexedGames& games,
                               const Variations& variations) {
    if (!variations.keyEntry) return summary;
    const Variation& own = variations.entries[*variations.keyEntry];
    const GameView entry = games.game(own.game);
    for (int32_t k = 1; k <= own.joinsAt; ++k) {
        const int64_t j = FindSummaryLine(summary, entry, k);
        if (j < 0) continue;
        // " - " after the label becomes " * ": the position lies on the key line.
        std::string& text = summary.lines[static_cast<std::size_t>(j)].lineText;
        const std::size_t dash = text.find(' ') + 1;
        if (dash > 0 && dash < text.size()) text[dash] = '*';
    }
    return summary;
}

std::string SummaryLineLabel(int64_t n) {
    static constexpr std::string_view kLabels =
        "abcdefghijklmnopqrstuvwxyz123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr auto kBase = static_cast<int64_t>(kLabels.size());
    // The labels of one length number kBase to the power of the length: skip whole lengths,
    // then write what is left in base 61 with that many digits.
    int64_t rest = n - 1;
    int length = 1;
    for (int64_t block = kBase; rest >= block; block *= kBase) {
        rest -= block;
        ++length;
        if (block > INT64_MAX / kBase) break;
    }
    std::string label(static_cast<std::size_t>(length), kLabels[0]);
    for (std::size_t i = label.size(); i-- > 0 && rest > 0; rest /= kBase) {
        label[i] = kLabels[static_cast<std::size_t>(rest % kBase)];
    }
    return label;
}

std::string HalfmoveNumberText(int32_t m) {
    std::string text = std::to_string((m - 1) / 2 + 1);
    text += m % 2 == 1 ? "." : "...";
    return text;
}

}  // namespace korva
