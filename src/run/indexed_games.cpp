#include "run/indexed_games.h"

#include <algorithm>
#include <string>
#include <utility>

#include "chess/position.h"
#include "console/notices.h"
#include "console/text_util.h"
#include "gametext/game_reader.h"
#include "gametext/halfmove_player.h"
#include "run/halfmove_text.h"

namespace korva {

void IndexedGames::add(IndexedFile file) {
    FileAccount& account = files.emplace_back();
    account.name = file.name;
    account.gamesRead = file.gamesRead;
    account.indexed = static_cast<int64_t>(file.games.size());
    account.leftOutForBadMove = static_cast<int64_t>(file.leftOut.size());
    games.reserve(games.size() + file.games.size());
    std::move(file.games.begin(), file.games.end(), std::back_inserter(games));
    std::move(file.leftOut.begin(), file.leftOut.end(), std::back_inserter(leftOut));
}

std::string LeftOutText(const LeftOutGame& game) {
    return "File " + game.file + ", game " + std::to_string(game.gameNumber) + " (line " +
           std::to_string(game.line) + "): " + game.text;
}

int64_t IndexingRoom(const IndexedGames& games, const Limits& limits) {
    return std::max<int64_t>(0, int64_t{limits.games} - games.count());
}

Result<void, std::string> ReplayGame(std::string_view text, int32_t keyHalfmoves, GameEntry& entry,
                                     Position& position) {
    HalfmovePlayer player(text, position);
    for (;;) {
        const HalfmovePlayer::Step step = player.next();
        if (step == HalfmovePlayer::Step::End) break;
        const int32_t i = player.halfmoves();
        if (step == HalfmovePlayer::Step::BadMove) {
            return Fail(BadMoveText(i, player.token(), player.error()));
        }
        // The repairs can make a move of a token that begins like a remark; the later phases
        // must count it as the halfmove it was.
        if (player.remarkLike()) entry.remarkLikeMoves.push_back(player.tokenNumber());
        if (i >= 1 && static_cast<std::size_t>(i) < entry.positionKeys.size()) {
            entry.positionKeys[static_cast<std::size_t>(i)] = position.positionKey();
        }
        if (i >= keyHalfmoves) break;
    }
    entry.halfmoves = player.halfmoves();
    return Success{};
}

Result<IndexedFile, RunFailure> IndexGames(const KeyLine& key, GameReader& reader,
                                           const std::string& fileName, int64_t room,
                                           const Limits& limits, BadGamePolicy policy,
                                           Position& position, NoticeSink& notices) {
    IndexedFile file;
    file.name = fileName;
    const int32_t n = reader.recordCount();
    file.gamesRead = n;
    if (n < 1) return file;
    const std::size_t keySlots = static_cast<std::size_t>(key.halfmoves) + 1;
    file.games.reserve(static_cast<std::size_t>(std::min<int64_t>(n, room)));
    auto roomFull = [&] { return static_cast<int64_t>(file.games.size()) >= room; };
    auto exceeded = [&] {
        notices.show(
            {true, {"", " Games exceed " + std::to_string(limits.games) + ". Balance ignored."}});
    };
    for (int32_t i = 1; i <= n; ++i) {
        // A game past the room ends the file's indexing. When bad games are left out, only a
        // game that plays is past it: the next one is replayed first.
        if (policy == BadGamePolicy::EndRun && roomFull()) {
            exceeded();
            break;
        }
        GameEntry entry;
        entry.positionKeys.assign(keySlots, 0);
        entry.result = reader.resultOf(i);
        std::string moveText = reader.ExtractMoveText(i);
        position.reset();
        if (Result<void, std::string> replayed =
                ReplayGame(moveText, key.halfmoves, entry, position);
            !replayed) {
            if (policy == BadGamePolicy::EndRun) {
                return Fail(RunFailure{replayed.error(),
                                       ("Error occurred in " + fileName).substr(0, kMaxText)});
            }
            const GamePlace place = reader.placeOf(i);
            file.leftOut.push_back(
                LeftOutGame{fileName, place.number, place.line, replayed.error()});
            notices.show({false, {LeftOutText(file.leftOut.back())}});
            continue;
        }
        if (roomFull()) {
            exceeded();
            break;
        }
        // Nothing beyond the game's own halfmoves is read later.
        entry.positionKeys.resize(static_cast<std::size_t>(entry.halfmoves) + 1);
        entry.positionKeys.shrink_to_fit();
        // Later phases read a game's text only up to its halfmove keyHalfmoves + 1 (the cut at
        // the match depth, the departing move after it), so only that part is kept, remark
        // tokens inside it included.
        const std::size_t keep =
            HalfmovePrefixLength(moveText, key.halfmoves + 1, entry.remarkLikeMoves);
        entry.moveText.assign(moveText, 0, keep);
        file.games.push_back(std::move(entry));
    }
    if (!file.leftOut.empty()) {
        notices.show(
            {false, {" Games left out for a bad move: " + std::to_string(file.leftOut.size())}});
    }
    return file;
}

}  // namespace korva
