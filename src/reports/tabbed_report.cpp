#include "reports/tabbed_report.h"

#include <string>

#include "console/text_util.h"
#include "reports/running_number.h"

namespace korva {

std::string SummaryLabel(const GameTable& table, const StopSummary& summary, int i, int k) {
    const int j = FindSummaryLine(summary, table.game(i), k);
    if (j < 0) return {};
    return "(" + GetWord(summary.lines[static_cast<std::size_t>(j)].lineText, 1) + ")";
}

void TabbedReportWriter::writeHeader(ReportFile& file) const {
    const GameTable& table = table_;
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
    if (headerAtBottom_) {
        file.writeLine(dashes);
        file.writeLine(numbers);
    } else {
        file.writeLine(numbers);
        file.writeLine(dashes);
    }
}

void TabbedReportWriter::write(ReportFile& file) {
    const GameTable& table = table_;
    int n = 0;
    file.writeLine();
    for (const SummaryLine& line : summary_.lines) file.writeLine(line.lineText);
    file.writeLine();
    headerAtBottom_ = false;
    writeHeader(file);

    std::string row;
    std::string labels;
    for (int i = 1; i <= table.count() && !file.failed(); ++i) {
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
            AppendText(labels, SummaryLabel(table, summary_, i, k));
        }

        file.writeLine(RunningNumberText(n));
        file.writeLine(row);
        file.writeLine(labels);
    }

    if (n > 12) {
        headerAtBottom_ = true;
        writeHeader(file);
    }
}

std::optional<std::string> WriteTabbedReport(const GameTable& table, const StopSummary& summary,
                                             const Settings& settings, const SinkWrapper& wrap) {
    Result<ReportFile, std::string> opened =
        ReportFile::Open(settings.tabbedReportFile, settings.appendReports != 0, wrap,
                         settings.tabbedReportToStandardOutput);
    if (!opened) return opened.error();
    TabbedReportWriter(table, summary).write(opened.value());
    return opened.value().close();
}

}  // namespace korva
