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

OpenedText OpenLineKeyText(const Settings& settings) {
    if (!settings.keyText) return OpenGameText(settings.lineKeyFile);
    OpenedText opened;
    opened.source = std::make_unique<MemorySource>(*settings.keyText);
    return opened;
}

std::optional<RunFailure> LoadKeyLine(const Settings& settings, GameTable& table,
                                      Position& position) {
    const std::string& name = settings.lineKeyFile;
    OpenedText opened = OpenLineKeyText(settings);
    if (!opened.source) return RunFailure{("Could not open " + name).substr(0, kMaxText), ""};
    // Only the first game is ever read, and the file is closed as soon as it is.
    GameRecord record;
    {
        LineSource file(std::move(opened.source));
        ReaderBuffers buffers;
        PrepareReader(buffers);
        ReadGameResult read = ReadGame(file, buffers);
        if (!read.game) {
            if (file.readFailed()) {
                return RunFailure{("Could not open " + name).substr(0, kMaxText), ""};
            }
            return RunFailure{("Error (" + name + " line #" + LineNumberText(read.lines) + "). ")
                                  .substr(0, kMaxText),
                              ReasonText(read.reason)};
        }
        record = std::move(*read.game);
    }
    std::string moveText = ExtractMoveText(record);
    table.keyText = moveText;
    Result<KeyLineReplay, std::string> replay = ReplayKeyLine(moveText, position);
    if (!replay) {
        return RunFailure{replay.error(), ("Error occurred in " + name).substr(0, kMaxText)};
    }
    // From here on every replay stops at the key line's length.
    table.keyHalfmoves = replay.value().halfmoves;
    table.snapshots.push_back(replay.value().finalPosition);
    return std::nullopt;
}

}  // namespace korva
