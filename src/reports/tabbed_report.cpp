#include "reports/tabbed_report.h"

#include <string>

#include "console/text_util.h"
#include "reports/running_number.h"

namespace korva {

namespace {

// The summary line of the position that entry i reached after halfmove k: the first line
// of that depth and key, as an index into the list; -1 when there is none. There are at most
// 61 lines, so a scan is enough.
int FindSummaryLine(const GameTable& table, const GameEntry& entry, int k) {
    const uint16_t key = entry.keyAt(k);
    const int count = static_cast<int>(table.summaryLines.size());
    for (int j = 0; j < count; ++j) {
        const SummaryLine& line = table.summaryLines[static_cast<std::size_t>(j)];
        if (line.depth == k && line.keyAtDepth == key) return j;
    }
    return -1;
}

}  // namespace

void MarkKeyLineSummary(GameTable& table) {
    if (table.keyEntry < 1 || table.keyEntry > table.count()) return;
    const GameEntry& entry = table.game(table.keyEntry);
    for (int k = 1; k <= entry.matchDepth; ++k) {
        const int j = FindSummaryLine(table, entry, k);
        if (j < 0) continue;
        // " - " becomes " * ": the position lies on the key line.
        std::string& text = table.summaryLines[static_cast<std::size_t>(j)].lineText;
        if (text.size() >= 3) text[2] = '*';
    }
}

std::string SummaryLabel(const GameTable& table, int i, int k) {
    const int j = FindSummaryLine(table, table.game(i), k);
    if (j < 0) return {};
    return "(" + GetWord(table.summaryLines[static_cast<std::size_t>(j)].lineText, 1) + ")";
}

void WriteTabbedHeader(const GameTable& table, ReportFile& file) {
    const int moves = (table.keyHalfmoves + 1) / 2;
    std::string numbers;
    std::string dashes;
    for (int m = 1; m <= moves; ++m) {
        AppendText(numbers, std::to_string(m));
        AppendText(numbers, ".");
        AppendText(dashes, "-------- ");
        if (m < moves) {
            AppendText(numbers, "\t\t");
            AppendText(dashes, "\t");
        }
        // Both lines are full long before the last move of a very long key line.
        if (numbers.size() >= kMaxText && dashes.size() >= kMaxText) break;
    }
    if (table.headerAtBottom) {
        file.writeLine(dashes);
        file.writeLine(numbers);
    } else {
        file.writeLine(numbers);
        file.writeLine(dashes);
    }
}

void WriteTabbedReport(GameTable& table, const Settings& settings, const SinkWrapper& wrap) {
    ReportFile file(settings.tabbedReportFile, settings.appendReports != 0, wrap);

    int n = 0;
    file.writeLine();
    for (const SummaryLine& line : table.summaryLines) file.writeLine(line.lineText);
    file.writeLine();
    table.headerAtBottom = false;
    WriteTabbedHeader(table, file);

    std::string row;
    std::string labels;
    for (int i = 1; i <= table.count(); ++i) {
        const GameEntry& entry = table.game(i);
        if (entry.moveText.empty()) continue;
        ++n;
        // The moves, each followed by a tab, the key line's entry marked with "*" after its
        // first move, and the counter.
        row.clear();
        bool first = true;
        for (char c : entry.moveText) {
            if (c != ' ') {
                row += c;
            } else if (first && i == table.keyEntry) {
                row += "*\t";
            } else {
                row += '\t';
            }
            if (c == ' ') first = false;
        }
        row += '{';
        row += std::to_string(entry.totalCount);
        row += '/';
        row += std::to_string(entry.exactCount);
        row += '}';

        // Under halfmove k's tab the label of the position reached after it, which thus
        // stands in the column of the variation's next move.
        labels.clear();
        for (int k = 1; k <= entry.matchDepth && labels.size() < kMaxText; ++k) {
            AppendChar(labels, '\t');
            AppendText(labels, SummaryLabel(table, i, k));
        }

        file.writeLine(RunningNumberText(n));
        file.writeLine(row);
        file.writeLine(labels);
    }

    if (n > 12) {
        table.headerAtBottom = true;
        WriteTabbedHeader(table, file);
    }
    file.close();
}

}  // namespace korva
