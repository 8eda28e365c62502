#include "run/key_line.h"

#include <string>

#include "console/files.h"
#include "console/text_util.h"
#include "gametext/game_reader.h"

namespace korva {

namespace {

const char* ReasonText(int reason) {
    switch (reason) {
        case kReadAtEnd:
            return "Data from terminator to EOF.";
        case kReadTooLong:
            return "Line too long.";
        case kReadNotTerminated:
            return "Line not terminated.";
        case kReadNoMoveOne:
            return "Line has no valid move 1.";
    }
    return "";
}

// The line count in two digits; from 100 lines on it reads "**".
std::string LineNumberText(int32_t lines) {
    if (lines >= 100 || lines < 0) return "**";
    return FormatZeroPadded(static_cast<int16_t>(lines), 2);
}

}  // namespace

bool LoadKeyLine(const Settings& settings, GameTable& table, Position& position,
                 RunErrors& errors) {
    const std::string& name = settings.lineKeyFile;
    std::string bytes;
    int openError = 0;
    if (!ReadWholeFile(name, bytes, openError)) {
        errors.errorText = ("Could not open " + name).substr(0, kMaxText);
        return false;
    }
    // The whole file is in memory now, so it counts as closed for every path below. Only
    // the first game is ever read.
    LineSource file(std::move(bytes));
    ReaderBuffers buffers;
    int32_t lines = 0;
    PrepareReader(buffers);
    GameRecord record;
    bool atEnd = false;
    int reason = 0;
    if (!ReadGame(file, buffers, lines, record, atEnd, reason)) {
        errors.errorText =
            ("Error (" + name + " line #" + LineNumberText(lines) + "). ").substr(0, kMaxText);
        errors.errorDetail = ReasonText(reason);
        return false;
    }
    ReleaseReader(buffers);

    std::string moveText = ExtractMoveText(record);
    table.keyText = moveText;
    ReplayMoveText(moveText, table, position, errors);
    if (!errors.errorText.empty()) {
        errors.errorDetail = ("Error occurred in " + name).substr(0, kMaxText);
        return false;
    }
    return true;
}

}  // namespace korva
