#include "run/game_table.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "chess/move_error.h"
#include "chess/position.h"
#include "console/text_util.h"
#include "gametext/game_reader.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"

namespace korva {

namespace {

constexpr std::size_t kMaxSnapshots = 1000;
}  // namespace

void InitGameTable(GameTable& table) {
    table = GameTable{};
    table.games.reserve(kMaxGames);
    table.snapshots.reserve(kMaxSnapshots);
}

namespace {

// Plays the tokens of a move text until the text ends or limit halfmoves were made, calling
// afterToken(i, number, token, moved) after each token: i is the halfmoves made so far,
// number the token's own number in the text (from 1). A token
// that does not play but begins like an en-passant remark is skipped and makes no halfmove;
// any other that does not play stops the replay with its message.
template <typename AfterToken>
std::optional<std::string> PlayTokens(std::string_view text, Position& position, int limit,
                                      int& halfmoves, AfterToken afterToken) {
    int i = 0;
    halfmoves = 0;
    MoveTokenCursor tokens(text);
    while (tokens.next()) {
        const std::string_view token = tokens.token();
        ++i;
        const MoveError code = ApplyMoveToken(position, token);
        const bool moved = code == kNoMoveError;
        if (!moved) {
            if (!tokens.remarkLike()) {
                std::string message = MoveLabel(i, token) + "bad move : ";
                message += moveErrorText(code);
                if (message.size() > kMaxText) message.resize(kMaxText);
                halfmoves = i;
                return message;
            }
            --i;  // a remark, not a halfmove
        }
        afterToken(i, tokens.number(), token, moved);
        if (i >= limit) break;
    }
    halfmoves = i;
    return std::nullopt;
}

}  // namespace

Result<KeyLineReplay, std::string> ReplayKeyLine(std::string_view text, Position& position) {
    int halfmoves = 0;
    if (std::optional<std::string> bad =
            PlayTokens(text, position, std::numeric_limits<int>::max(), halfmoves,
                       [](int, uint32_t, std::string_view, bool) {})) {
        return Fail(std::move(*bad));
    }
    KeyLineReplay replay;
    replay.halfmoves = static_cast<int16_t>(halfmoves);
    replay.finalPosition.key = position.positionKey();
    position.copyImage(replay.finalPosition.image, true);
    return replay;
}

std::optional<std::string> ReplayGame(std::string_view text, int keyHalfmoves, GameEntry& entry,
                                      Position& position) {
    int halfmoves = 0;
    std::optional<std::string> bad =
        PlayTokens(text, position, keyHalfmoves, halfmoves,
                   [&](int i, uint32_t number, std::string_view token, bool moved) {
                       // The repairs can make a move of a token that begins like a remark; the
                       // later phases must count it as the halfmove it was.
                       if (moved && IsEnPassantRemark(token))
                           entry.remarkLikeMoves.push_back(number);
                       if (i >= 1 && static_cast<std::size_t>(i) < entry.positionKeys.size()) {
                           entry.positionKeys[static_cast<std::size_t>(i)] = position.positionKey();
                       }
                   });
    if (!bad) entry.halfmoves = static_cast<int16_t>(halfmoves);
    return bad;
}

std::optional<RunFailure> IndexGames(GameTable& table, GameReader& reader, Position& position,
                                     NoticeSink& notices) {
    const int n = reader.recordCount();
    if (n < 1) return std::nullopt;
    const std::size_t keySlots = static_cast<std::size_t>(table.keyHalfmoves) + 1;
    for (int i = 1; i <= n; ++i) {
        if (table.count() + 1 > kMaxGames) {
            notices.show(
                {true, {"", " Games exceed " + std::to_string(kMaxGames) + ". Balance ignored."}});
            return std::nullopt;
        }
        table.games.push_back(std::make_unique<GameEntry>());
        GameEntry& entry = table.game(table.count());
        entry.positionKeys.assign(keySlots, 0);
        entry.result = reader.resultOf(i);
        entry.results.add(entry.result);

        std::string moveText = reader.ExtractMoveText(i);
        position.reset();
        if (std::optional<std::string> bad =
                ReplayGame(moveText, table.keyHalfmoves, entry, position)) {
            return RunFailure{std::move(*bad), "Error occurred in " + table.currentFile};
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
    return std::nullopt;
}

}  // namespace korva
