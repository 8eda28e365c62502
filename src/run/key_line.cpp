/*
 * Turns the Line Key text into a replayed key line: it opens the text, reads the first game and
 * plays its moves on the caller's position. Each step hands a failure back as a value, so the next
 * runs only on what the one before it gave. Nothing here resets the position, so the caller must
 * do so before the replay.
 */
#include "run/key_line.h"

#include <memory>
#include <string>

#include "chess/position.h"
#include "console/text_util.h"
#include "gametext/byte_source.h"
#include "gametext/game_reader.h"
#include "gametext/halfmove_player.h"
#include "run/halfmove_text.h"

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
    // Testing before the cast keeps the narrowed value within 0 to 99: 7 reads "07", while a
    // negative count reads "**" as well.
    if (lines >= 100 || lines < 0) return "**";
    return FormatZeroPadded(static_cast<int16_t>(lines), 2);
}

}  // namespace

OpenedText OpenLineKeyText(const Settings& settings) {
    // What counts is whether a text was given, not what it holds: an empty one still keeps the
    // file from being opened.
    if (!settings.keyText) return OpenGameText(settings.lineKeyFile);
    OpenedText opened;
    opened.source = std::make_unique<MemorySource>(*settings.keyText);
    return opened;
}

Result<KeyLine, std::string> ReplayKeyLine(std::string_view moveText, Position& position) {
    HalfmovePlayer player(moveText, position);
    for (;;) {
        const HalfmovePlayer::Step step = player.next();
        if (step == HalfmovePlayer::Step::End) break;
        if (step == HalfmovePlayer::Step::BadMove) {
            return Fail(BadMoveText(player.halfmoves(), player.token(), player.error()));
        }
    }
    KeyLine key;
    key.moveText = std::string(moveText);
    key.halfmoves = player.halfmoves();
    key.finalPosition.key = position.positionKey();
    // The flag must match the one the matching copies its boards with, since the images are
    // compared byte by byte.
    position.copyImage(key.finalPosition.image, true);
    return key;
}

Result<KeyLine, RunFailure> LoadKeyLine(const std::string& name, Position& position) {
    return LoadKeyLine(name, OpenGameText(name), position);
}

Result<KeyLine, RunFailure> LoadKeyLine(const std::string& name, OpenedText opened,
                                        Position& position) {
    if (!opened.source) return Fail(RunFailure{("Could not open " + name).substr(0, kMaxText), ""});
    // Only the first game is ever read, and the file is closed as soon as it is.
    GameRecord record;
    {
        LineSource file(std::move(opened.source));
        ReaderBuffers buffers;
        PrepareReader(buffers);
        ReadGameResult read = ReadGame(file, buffers);
        if (!read.game) {
            // Asked before the reason is used, so that a source failing midway is reported like
            // one that never opened, without a line number.
            if (file.readFailed()) {
                return Fail(RunFailure{("Could not open " + name).substr(0, kMaxText), ""});
            }
            return Fail(
                RunFailure{("Error (" + name + " line #" + LineNumberText(read.lines) + "). ")
                               .substr(0, kMaxText),
                           ReasonText(read.reason)});
        }
        record = std::move(*read.game);
    }
    Result<KeyLine, std::string> replay = ReplayKeyLine(ExtractMoveText(record), position);
    if (!replay) {
        // Here the bad move's message comes first and the file second; a reading failure names the
        // file and line first.
        return Fail(RunFailure{replay.error(), ("Error occurred in " + name).substr(0, kMaxText)});
    }
    return std::move(replay.value());
}

}  // namespace korva
