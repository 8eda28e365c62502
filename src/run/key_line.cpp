#include "run/key_line.h"

#include <string>

#include "console/text_util.h"
#include "gametext/byte_source.h"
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
        case kReadDamaged:
            return "Compressed data damaged.";
        default:
            break;
    }
    return "";
}

// The line count in two digits; from 100 lines on it reads "**".
std::string LineNumberText(int64_t lines) {
    if (lines >= 100 || lines < 0) return "**";
    return FormatZeroPadded(static_cast<int16_t>(lines), 2);
}

}  // namespace

bool LoadKeyLine(const Settings& settings, GameTable& table, Position& position,
                 RunErrors& errors) {
    const std::string& name = settings.lineKeyFile;
    OpenedText opened = OpenGameText(name);
    if (!opened.source) {
        errors.errorText = ("Could not open " + name).substr(0, kMaxText);
        return false;
    }
    // Only the first game is ever read, and the file is closed as soon as it is.
    GameRecord record;
    {
        LineSource file(std::move(opened.source));
        ReaderBuffers buffers;
        PrepareReader(buffers);
        ReadGameResult read = ReadGame(file, buffers);
        if (!read.game) {
            if (file.readFailed()) {
                errors.errorText = ("Could not open " + name).substr(0, kMaxText);
                return false;
            }
            errors.errorText = ("Error (" + name + " line #" + LineNumberText(read.lines) + "). ")
                                   .substr(0, kMaxText);
            errors.errorDetail = ReasonText(read.reason);
            return false;
        }
        record = std::move(*read.game);
    }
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
