#include "run/game_table.h"

#include <algorithm>
#include <string>

#include "chess/move_error.h"
#include "chess/position.h"
#include "console/console.h"
#include "console/prompts.h"
#include "console/text_util.h"
#include "gametext/game_reader.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"

namespace korva {

namespace {

constexpr std::size_t kMaxSnapshots = 1000;
constexpr std::size_t kMaxToken = 8;
}  // namespace

void InitGameTable(GameTable& table) {
    table = GameTable{};
    table.games.reserve(kMaxGames);
    table.snapshots.reserve(kMaxSnapshots);
}

void ReplayMoveText(std::string_view text, GameTable& table, Position& position,
                    RunErrors& errors) {
    const bool indexing = table.indexing;
    GameEntry* entry = indexing ? &table.game(table.count()) : nullptr;

    int i = 0;
    uint32_t number = 0;  // of the token in the text
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t end = MoveTokenEnd(text, p);
        std::string_view token = text.substr(p, std::min(end - p, kMaxToken));
        ++i;
        ++number;
        if (const MoveError code = ApplyMoveToken(position, token); code == kNoMoveError) {
            // The repairs can make a move of a token that begins like a remark; the later
            // phases must count it as the halfmove it was.
            if (indexing && IsEnPassantRemark(token)) entry->remarkLikeMoves.push_back(number);
        } else if (IsEnPassantRemark(token)) {
            --i;  // a remark, not a halfmove
        } else {
            std::string message = MoveLabel(i, token) + "bad move : ";
            message += moveErrorText(code);
            if (message.size() > kMaxText) message.resize(kMaxText);
            errors.errorText = std::move(message);
            return;
        }
        if (indexing && i >= 1 && static_cast<std::size_t>(i) < entry->positionKeys.size()) {
            entry->positionKeys[static_cast<std::size_t>(i)] = position.positionKey();
        }
        p = end + 1;
        if (p >= text.size()) break;
        if (indexing && i >= table.keyHalfmoves) break;
    }

    table.lastHalfmoves = static_cast<int16_t>(i);
    if (indexing) {
        entry->halfmoves = static_cast<int16_t>(i);
    } else {
        PositionSnapshot snapshot;
        snapshot.key = position.positionKey();
        position.copyImage(snapshot.image, true);
        table.snapshots.push_back(snapshot);
    }
}

void IndexGames(GameTable& table, GameReader& reader, Position& position, RunErrors& errors) {
    const int n = reader.recordCount();
    if (n < 1) return;
    const std::size_t keySlots = static_cast<std::size_t>(table.keyHalfmoves) + 1;
    Console& console = CurrentConsole();
    for (int i = 1; i <= n; ++i) {
        if (table.count() + 1 > kMaxGames) {
            Beep();
            console.writeLine();
            console.writeLine(" Games exceed " + std::to_string(kMaxGames) + ". Balance ignored.");
            return;
        }
        table.games.push_back(std::make_unique<GameEntry>());
        GameEntry& entry = table.game(table.count());
        entry.positionKeys.assign(keySlots, 0);

        std::string moveText = reader.ExtractMoveText(i);
        position.reset();
        ReplayMoveText(moveText, table, position, errors);
        if (!errors.errorText.empty()) {
            errors.errorDetail = "Error occurred in " + table.currentFile;
            return;
        }
        // Nothing beyond the game's own halfmoves is read later.
        entry.positionKeys.resize(static_cast<std::size_t>(entry.halfmoves) + 1);
        entry.positionKeys.shrink_to_fit();
        // Later phases read a game's text only up to its halfmove keyHalfmoves + 1 (the cut at
        // matchDepth, the departing move after it), so only that part is kept, remark tokens
        // inside it included.
        std::size_t keep =
            HalfmovePrefixLength(moveText, table.keyHalfmoves + 1, entry.remarkLikeMoves);
        entry.moveText.assign(moveText, 0, keep);
    }
}

}  // namespace korva
