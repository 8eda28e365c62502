#include "reports/line_report.h"

#include <string>
#include <string_view>

#include "console/text_util.h"
#include "reports/report_file.h"
#include "reports/running_number.h"

namespace korva {

namespace {

std::size_t DecimalWidth(int64_t value) {
    return std::to_string(value).size();
}

// The moves (halfmove tokens, each followed by a blank) and " *", within 255 characters when
// cut (the classic limits), else whole.
void AppendMovesAndEnd(std::string& line, const std::string& moves, bool cut) {
    constexpr std::string_view kEnd = " *";
    const std::size_t room =
        kMaxText > line.size() + kEnd.size() ? kMaxText - line.size() - kEnd.size() : 0;
    std::size_t take = moves.size();
    while (take > 0 && moves[take - 1] == ' ') --take;
    if (cut && take > room) {
        // Up to the blank after the last token that fits whole.
        const std::size_t blank = moves.rfind(' ', room);
        take = blank == std::string::npos ? 0 : blank;
        while (take > 0 && moves[take - 1] == ' ') --take;
    }
    line.append(moves, 0, take);
    TrimRight(line);
    line += kEnd;
}

}  // namespace

Result<void, std::string> WriteLineReport(const RunResult& result, const ReportTarget& target,
                                          const SinkWrapper& wrap) {
    const Variations& variations = result.variations;
    Result<ReportFile, std::string> opened = ReportFile::Open(target, wrap);
    if (!opened) return Fail(opened.error());
    ReportFile& file = opened.value();
    file.writeLine();

    // The counter field holds "{", both counts and the mark between them, and "}"; it is as
    // wide as the largest counts need, so the move lists of all lines start in one column.
    const std::size_t counterWidth =
        DecimalWidth(variations.maxTotalCount) + DecimalWidth(variations.maxExactCount) + 3;

    // Each line: the running number and a blank, the counter right-aligned in its field, a
    // blank, "1." and the moves, then the result token " *". With cutLines the whole line is
    // at most 255 characters: a longer one keeps the moves up to the last whole halfmove that
    // leaves room for " *", so that the report still reads back as a game collection.
    std::string line;
    line.reserve(kMaxText + 2);
    int64_t n = 0;
    for (std::size_t i = 0; i < variations.entries.size() && !file.failed(); ++i) {
        if (!variations.shown(i)) continue;
        const Variation& entry = variations.entries[i];
        std::string counter = "{";
        counter += std::to_string(entry.totalCount);
        counter += variations.isKeyEntry(i) ? '*' : '/';
        counter += std::to_string(entry.exactCount);
        counter += '}';

        line = RunningNumberText(++n);
        line += ' ';
        if (counter.size() < counterWidth) line.append(counterWidth - counter.size(), ' ');
        line += counter;
        line += " 1.";
        AppendMovesAndEnd(line, entry.moves, target.cutLines);
        file.writeLine(line);
    }
    return file.close();
}

}  // namespace korva
