#include "reports/line_report.h"

#include <string>

#include "console/text_util.h"
#include "reports/report_file.h"
#include "reports/running_number.h"

namespace korva {

namespace {

std::size_t DecimalWidth(int16_t value) {
    return std::to_string(value).size();
}

}  // namespace

std::optional<std::string> WriteLineReport(const GameTable& table, const VariationResults& results,
                                           const Settings& settings, const SinkWrapper& wrap) {
    Result<ReportFile, std::string> opened =
        ReportFile::Open(settings.lineReportFile, settings.appendReports != 0, wrap,
                         settings.lineReportToStandardOutput);
    if (!opened) return opened.error();
    ReportFile& file = opened.value();
    file.writeLine();

    // The counter field holds "{", both counts and the mark between them, and "}"; it is as
    // wide as the largest counts need, so the move lists of all lines start in one column.
    const std::size_t counterWidth =
        DecimalWidth(results.maxTotalCount) + DecimalWidth(results.maxExactCount) + 3;

    // Each line: the running number and a blank, the counter right-aligned in its field, a
    // blank, "1." and the moves, then the result token " *". The whole line is at most 255
    // characters; the cut may take the end of the moves and the result token with it.
    std::string line;
    line.reserve(kMaxText + 2);
    int n = 0;
    for (int i = 1; i <= table.count() && !file.failed(); ++i) {
        const GameEntry& entry = table.game(i);
        if (entry.moveText.empty()) continue;
        ++n;
        std::string counter = "{";
        counter += std::to_string(entry.totalCount);
        counter += i == table.keyEntry ? '*' : '/';
        counter += std::to_string(entry.exactCount);
        counter += '}';

        line = RunningNumberText(n);
        line += ' ';
        if (counter.size() < counterWidth) line.append(counterWidth - counter.size(), ' ');
        line += counter;
        line += " 1.";
        line.append(entry.moveText, 0, kMaxText > line.size() ? kMaxText - line.size() : 0);
        if (line.size() > kMaxText) line.resize(kMaxText);
        TrimRight(line);
        AppendText(line, " *");
        file.writeLine(line);
    }
    return file.close();
}

}  // namespace korva
