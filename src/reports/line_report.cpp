#include "reports/line_report.h"

#include <string>

#include "console/text_util.h"
#include "reports/report_file.h"
#include "reports/running_number.h"

namespace korva {

namespace {

std::size_t DecimalWidth(int64_t value) {
    return std::to_string(value).size();
}

}  // namespace

std::optional<std::string> WriteLineReport(const RunResult& result, const ReportTarget& target,
                                           const SinkWrapper& wrap) {
    const Variations& variations = result.variations;
    Result<ReportFile, std::string> opened = ReportFile::Open(target, wrap);
    if (!opened) return opened.error();
    ReportFile& file = opened.value();
    file.writeLine();

    // The counter field holds "{", both counts and the mark between them, and "}"; it is as
    // wide as the largest counts need, so the move lists of all lines start in one column.
    const std::size_t counterWidth =
        DecimalWidth(variations.maxTotalCount) + DecimalWidth(variations.maxExactCount) + 3;

    // Each line: the running number and a blank, the counter right-aligned in its field, a
    // blank, "1." and the moves, then the result token " *". The whole line is at most 255
    // characters; the cut may take the end of the moves and the result token with it.
    std::string line;
    line.reserve(kMaxText + 2);
    for (std::size_t i = 0; i < variations.entries.size() && !file.failed(); ++i) {
        const Variation& entry = variations.entries[i];
        std::string counter = "{";
        counter += std::to_string(entry.totalCount);
        counter += variations.isKeyEntry(i) ? '*' : '/';
        counter += std::to_string(entry.exactCount);
        counter += '}';

        line = RunningNumberText(static_cast<int64_t>(i) + 1);
        line += ' ';
        if (counter.size() < counterWidth) line.append(counterWidth - counter.size(), ' ');
        line += counter;
        line += " 1.";
        line.append(entry.moves, 0, kMaxText > line.size() ? kMaxText - line.size() : 0);
        if (line.size() > kMaxText) line.resize(kMaxText);
        TrimRight(line);
        AppendText(line, " *");
        file.writeLine(line);
    }
    return file.close();
}

}  // namespace korva
