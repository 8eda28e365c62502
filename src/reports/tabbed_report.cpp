#include "reports/tabbed_report.h"

#include <string>

#include "console/text_util.h"
#include "reports/running_number.h"

namespace korva {

std::string SummaryLabel(const RunResult& result, const Variation& variation, int32_t k) {
    const int64_t j = FindSummaryLine(result.summary, result.games.game(variation.game), k);
    if (j < 0) return {};
    return "(" + GetWord(result.summary.lines[static_cast<std::size_t>(j)].lineText, 1) + ")";
}

void TabbedReportWriter::writeHeader(ReportFile& file) const {
    const int32_t moves = (result_.keyLine.halfmoves + 1) / 2;
    std::string numbers;
    std::string dashes;
    for (int32_t m = 1; m <= moves; ++m) {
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
    const Variations& variations = result_.variations;
    file.writeLine();
    for (const SummaryLine& line : result_.summary.lines) file.writeLine(line.lineText);
    file.writeLine();
    headerAtBottom_ = false;
    writeHeader(file);

    std::string row;
    std::string labels;
    const std::size_t n = variations.entries.size();
    for (std::size_t i = 0; i < n && !file.failed(); ++i) {
        const Variation& entry = variations.entries[i];
        // The moves, each followed by a tab, the key line's entry marked with "*" after its
        // first move, and the counter.
        row.clear();
        bool first = true;
        for (char c : entry.moves) {
            if (c != ' ') {
                row += c;
            } else if (first && variations.isKeyEntry(i)) {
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
        for (int32_t k = 1; k <= entry.joinsAt && labels.size() < kMaxText; ++k) {
            AppendChar(labels, '\t');
            AppendText(labels, SummaryLabel(result_, entry, k));
        }

        file.writeLine(RunningNumberText(static_cast<int64_t>(i) + 1));
        file.writeLine(row);
        file.writeLine(labels);
    }

    if (n > 12) {
        headerAtBottom_ = true;
        writeHeader(file);
    }
}

Result<void, std::string> WriteTabbedReport(const RunResult& result, const ReportTarget& target,
                                            const SinkWrapper& wrap) {
    Result<ReportFile, std::string> opened = ReportFile::Open(target, wrap);
    if (!opened) return Fail(opened.error());
    TabbedReportWriter(result).write(opened.value());
    return opened.value().close();
}

}  // namespace korva
