#include "reports/stop_summary.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/termination.h"
#include "console/text_util.h"

namespace korva {

namespace {

bool SameRecord(const StopRecord& a, const StopRecord& b) {
    return a.depth == b.depth && a.keyAtDepth == b.keyAtDepth &&
           a.keyAfterDeparture == b.keyAfterDeparture;
}

// The quicksort the variation table sorts its entries with, step for step, on the stop
// records (positions lo..hi, from 1). Among equal records the one that ends up first gives
// the summary its move text, so the order of equal records must be exactly this one.
void SortStopRecords(std::vector<StopRecord>& records, int lo, int hi) {
    auto at = [&records](int n) -> StopRecord& { return records[static_cast<std::size_t>(n - 1)]; };
    int i = lo;
    int j = hi;
    // The pivot is the record in the middle when the call begins, even when swaps move it.
    StopRecord pivot = at((lo + hi) / 2);
    do {
        while (StopLess(at(i), pivot)) ++i;
        while (StopLess(pivot, at(j))) --j;
        if (i <= j) {
            std::swap(at(i), at(j));
            ++i;
            --j;
        }
    } while (j > i);
    if (lo < j) SortStopRecords(records, lo, j);
    if (i < hi) SortStopRecords(records, i, hi);
}

char SummaryLabelChar(int n) {
    if (n <= 26) return static_cast<char>('a' + n - 1);
    if (n <= 35) return static_cast<char>('1' + n - 27);
    return static_cast<char>('A' + n - 36);
}

// Opens summary line number summaryCount + 1 for the position record r left from.
void OpenSummaryLine(GameTable& table, const StopRecord& r) {
    if (table.summaryLines.size() + 1 > static_cast<std::size_t>(kMaxSummaryLines)) {
        TerminatingError("Max stop summary lines exceed " + FormatZeroPadded(kMaxSummaryLines, 3));
    }
    SummaryLine& line = table.summaryLines.emplace_back();
    line.depth = r.depth;
    line.keyAtDepth = r.keyAtDepth;
    line.lineText.assign(1, SummaryLabelChar(static_cast<int>(table.summaryLines.size())));
    line.lineText += " - ";
    line.lineText += HalfmoveNumberText(r.depth + 1);
    line.slots.push_back(StopSlot{r.departureMove, 0});
}

// Appends the departures, most played first, to the line's text: "Nc6 {5}, e6 {2}".
void FormatSummaryLine(SummaryLine& line) {
    std::size_t m = 0;
    while (m < line.slots.size() && !line.slots[m].departure.empty()) ++m;
    // Most played first; departures played equally often keep the order they were met in.
    std::stable_sort(line.slots.begin(), line.slots.begin() + static_cast<long>(m),
                     [](const StopSlot& a, const StopSlot& b) { return a.played > b.played; });
    for (std::size_t j = 0; j < m; ++j) {
        AppendText(line.lineText, line.slots[j].departure);
        AppendText(line.lineText, " {");
        AppendText(line.lineText, std::to_string(line.slots[j].played));
        AppendText(line.lineText, "}, ");
    }
    if (m > 0) line.lineText.resize(line.lineText.size() >= 2 ? line.lineText.size() - 2 : 0);
}

}  // namespace

void BuildStopRecords(GameTable& table, const GameSet& set, const Settings& settings) {
    table.stopRecords.clear();
    table.stopRecords.reserve(kMaxStopRecords);
    table.summaryLines.clear();
    table.summaryLines.reserve(kMaxSummaryLines);
    for (int i = 1; i <= table.count(); ++i) {
        if (!InGameSet(set, i)) continue;
        const GameEntry& entry = table.game(i);
        const int h = entry.matchDepth;
        // Only a game replayed past the point where it matched has left the line there.
        if (h < 1 || h >= entry.halfmoves) continue;
        // White's perspective looks at Black's departures (halfmove h + 1 even), Black's at
        // White's.
        const bool taken = settings.perspective == kPerspectiveBoth ||
                           (settings.perspective == kPerspectiveWhite && h % 2 == 1) ||
                           (settings.perspective == kPerspectiveBlack && h % 2 == 0);
        if (!taken) continue;
        if (table.stopRecords.size() + 1 > static_cast<std::size_t>(kMaxStopRecords)) {
            TerminatingError("Remote alt stop moves exceed max");
        }
        StopRecord& record = table.stopRecords.emplace_back();
        record.depth = static_cast<int16_t>(h);
        record.keyAtDepth = entry.keyAt(h);
        record.keyAfterDeparture = entry.keyAt(h + 1);
        // The token the replay played as halfmove h + 1, cut to 8 characters; en-passant
        // remarks are skipped as the replay skipped them.
        record.departureMove = HalfmoveToken(entry.moveText, h + 1, entry.remarkLikeMoves);
    }
}

bool StopLess(const StopRecord& a, const StopRecord& b) {
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.keyAtDepth != b.keyAtDepth) return a.keyAtDepth < b.keyAtDepth;
    return a.keyAfterDeparture < b.keyAfterDeparture;
}

void BuildStopSummary(GameTable& table) {
    std::vector<StopRecord>& records = table.stopRecords;
    const int count = static_cast<int>(records.size());
    if (count == 0) return;
    SortStopRecords(records, 1, count);

    // One summary line per position left from (depth and key), one slot per distinct
    // departure from it, counting the records of each.
    auto at = [&records](int n) -> const StopRecord& {
        return records[static_cast<std::size_t>(n - 1)];
    };
    int i = 1;
    const StopRecord* r = &at(1);
    int n = 0;
    OpenSummaryLine(table, *r);
    // The current slot is always the last one of the last line.
    auto setPlayed = [&table](int played) {
        table.summaryLines.back().slots.back().played = static_cast<int16_t>(played);
    };
    while (i <= count) {
        while (i <= count && SameRecord(at(i), *r)) {
            ++n;
            ++i;
        }
        setPlayed(n);
        if (i > count) break;
        if (at(i).depth == r->depth && at(i).keyAtDepth == r->keyAtDepth) {
            // The same position, another departure: a new slot, its first record counted.
            table.summaryLines.back().slots.push_back(StopSlot{at(i).departureMove, 0});
            r = &at(i);
            n = 1;
            ++i;
        } else {
            // A new position: a new line; the record is counted in the next round.
            r = &at(i);
            n = 0;
            OpenSummaryLine(table, *r);
        }
    }
    // When the final record opened a slot of its own, the loop ended before counting it.
    setPlayed(n);

    for (SummaryLine& summary : table.summaryLines) FormatSummaryLine(summary);

    Console& console = CurrentConsole();
    console.write(" Stop summary recs = ");
    console.write(std::to_string(table.summaryLines.size()));
    console.writeLine();
}

std::string HalfmoveNumberText(int m) {
    std::string text = std::to_string((m - 1) / 2 + 1);
    text += m % 2 == 1 ? "." : "...";
    return text;
}

}  // namespace korva
