/*
 * Replays the games of a search file up to the key line's length and packs what the later phases
 * need into flat arrays. IndexGames drives it: ReplayForTable fills one scratch entry per game,
 * FileIndexing::take copies that entry into the file's table or deals with its bad move, and
 * finish hands the file over. IndexedGames::add then joins the file to the run's games, where
 * append shifts its offsets and game numbers. Notices wait in FileIndexing until showNotices or
 * finish is called.
 */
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

// Each part of a game begins where the one before it ends, so only ends are stored: with textEnds_
// of 10 and 25, game 2 is the 15 bytes from offset 10. n must lie between 1 and count(); it is not
// checked. The view points into the table's arrays, so a later add or append may leave it
// dangling.
GameView GameTable::game(int64_t n) const {
    const auto i = static_cast<std::size_t>(n - 1);
    const uint64_t textBegin = i == 0 ? 0 : textEnds_[i - 1];
    const uint64_t keyBegin = i == 0 ? 0 : keyEnds_[i - 1];
    GameView view;
    view.moveText = std::string_view(text_).substr(textBegin, textEnds_[i] - textBegin);
    view.halfmoves = static_cast<int32_t>(keyEnds_[i] - keyBegin);
    view.keys = keys_.data() + keyBegin;
    view.result = results_[i];
    // Nearly every game has no remark-like move: one search of the short side table.
    const auto found = std::lower_bound(remarkGames_.begin(), remarkGames_.end(), n);
    // lower_bound gives the first listed number not below n, which may belong to a later game,
    // hence the test for equality. The search relies on remarkGames_ rising, which add and append
    // keep by numbering new games after the old ones.
    if (found != remarkGames_.end() && *found == n) {
        const auto r = static_cast<std::size_t>(found - remarkGames_.begin());
        const uint64_t begin = r == 0 ? 0 : remarkEnds_[r - 1];
        view.remarkLikeMoves =
            std::span<const uint32_t>(remarks_.data() + begin, remarkEnds_[r] - begin);
    }
    return view;
}

void GameTable::add(std::string_view moveText, std::span<const uint16_t> keys,
                    std::span<const uint32_t> remarkLikeMoves, GameResult result) {
    results_.push_back(result);
    text_.append(moveText);
    textEnds_.push_back(text_.size());
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    keyEnds_.push_back(keys_.size());
    if (!remarkLikeMoves.empty()) {
        // count() is the size of textEnds_, which already includes this game, so it gives the
        // game's own number from 1.
        remarkGames_.push_back(count());
        remarks_.insert(remarks_.end(), remarkLikeMoves.begin(), remarkLikeMoves.end());
        remarkEnds_.push_back(remarks_.size());
    }
}

// An empty table takes over the other's arrays whole; otherwise they are copied in behind its own
// and every end and game number is shifted.
void GameTable::append(GameTable&& other) {
    if (count() == 0) {
        *this = std::move(other);
        return;
    }
    // The old sizes must be read before anything is appended, as they are the shifts: after 100
    // bytes of text, ends 10 and 25 become 110 and 125, and after 40 games, remark game 2 becomes
    // 42.
    const int64_t games = count();
    const uint64_t text = text_.size();
    const uint64_t keys = keys_.size();
    const uint64_t remarks = remarks_.size();
    text_ += other.text_;
    for (uint64_t end : other.textEnds_) textEnds_.push_back(text + end);
    keys_.insert(keys_.end(), other.keys_.begin(), other.keys_.end());
    for (uint64_t end : other.keyEnds_) keyEnds_.push_back(keys + end);
    results_.insert(results_.end(), other.results_.begin(), other.results_.end());
    for (int64_t n : other.remarkGames_) remarkGames_.push_back(games + n);
    remarks_.insert(remarks_.end(), other.remarks_.begin(), other.remarks_.end());
    for (uint64_t end : other.remarkEnds_) remarkEnds_.push_back(remarks + end);
    // The arrays were copied, so other still holds its games until it is reset here.
    other = GameTable();
}

std::size_t GameTable::bytes() const {
    // Capacities are summed rather than sizes, so the spare room left by growth counts as held.
    return text_.capacity() + textEnds_.capacity() * sizeof(uint64_t) +
           keys_.capacity() * sizeof(uint16_t) + keyEnds_.capacity() * sizeof(uint64_t) +
           results_.capacity() * sizeof(GameResult) + remarkGames_.capacity() * sizeof(int64_t) +
           remarkEnds_.capacity() * sizeof(uint64_t) + remarks_.capacity() * sizeof(uint32_t);
}

void IndexedGames::addGame(const GameEntry& entry) {
    const std::size_t keys = static_cast<std::size_t>(std::max(entry.halfmoves, 0));
    // Slot 0 of positionKeys is unused, so the keys start at slot 1. The array must hold at least
    // halfmoves + 1 elements, even for a game with no halfmoves.
    games.add(entry.moveText, std::span<const uint16_t>(entry.positionKeys).subspan(1, keys),
              entry.remarkLikeMoves, entry.result);
}

void IndexedGames::add(IndexedFile file) {
    FileAccount& account = files.emplace_back();
    account.name = file.name;
    account.gamesRead = file.gamesRead;
    // The counts are read before the lines below move the games and the left-out list away.
    account.indexed = file.games.count();
    account.leftOutForBadMove = static_cast<int64_t>(file.leftOut.size());
    games.append(std::move(file.games));
    std::move(file.leftOut.begin(), file.leftOut.end(), std::back_inserter(leftOut));
}

std::string LeftOutText(const LeftOutGame& game) {
    return "File " + game.file + ", game " + std::to_string(game.gameNumber) + " (line " +
           std::to_string(game.line) + "): " + game.text;
}

int64_t IndexingRoom(const IndexedGames& games, const Limits& limits) {
    // With a limit of 8000 and 7990 games held, 10 may still come; a full table gives 0, never a
    // negative room.
    return std::max<int64_t>(0, int64_t{limits.games} - games.count());
}

// remarkLikeMoves is appended to and not cleared here, so the caller must hand over an entry with
// that list empty. After a bad move the entry's halfmoves keeps its former value, though keys
// already stored remain.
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
        // The size of the array bounds what is stored, so the caller decides by its sizing how
        // many keys are kept.
        if (i >= 1 && static_cast<std::size_t>(i) < entry.positionKeys.size()) {
            entry.positionKeys[static_cast<std::size_t>(i)] = position.positionKey();
        }
        // Tested after the key is stored, so the last halfmove wanted still gets its key: with
        // keyHalfmoves 20, slot 20 is filled and then the replay stops.
        if (i >= keyHalfmoves) break;
    }
    entry.halfmoves = player.halfmoves();
    return Success{};
}

Result<void, std::string> ReplayForTable(std::string_view moveText, int32_t keyHalfmoves,
                                         GameEntry& scratch, Position& position) {
    // The scratch entry serves game after game, so the keys, the remark list and the count are
    // reset first; otherwise remarks of an earlier game would be counted in this one. After a bad
    // move moveText may still be the earlier game's and must not be read.
    scratch.positionKeys.assign(static_cast<std::size_t>(keyHalfmoves) + 1, 0);
    scratch.remarkLikeMoves.clear();
    scratch.halfmoves = 0;
    position.reset();
    if (Result<void, std::string> replayed = ReplayGame(moveText, keyHalfmoves, scratch, position);
        !replayed) {
        return replayed;
    }
    // Later phases read a game's text only up to its halfmove keyHalfmoves + 1 (the cut at
    // the match depth, the departing move after it), so only that part is kept, remark
    // tokens inside it included.
    const std::size_t keep =
        HalfmovePrefixLength(moveText, keyHalfmoves + 1, scratch.remarkLikeMoves);
    scratch.moveText.assign(moveText.substr(0, keep));
    return Success{};
}

FileIndexing::FileIndexing(const std::string& fileName, int64_t room, const Limits& limits,
                           BadGamePolicy policy, NoticeSink& notices)
    : room_(room), limits_(limits), policy_(policy), notices_(notices) {
    file_.name = fileName;
}

void FileIndexing::exceeded() {
    // The notice names the limit of the whole run, not the room that was left for this file.
    held_.push_back(
        {true, {"", " Games exceed " + std::to_string(limits_.games) + ". Balance ignored."}});
    done_ = true;
}

bool FileIndexing::take(const ReplayedGame& game) {
    if (done_) return false;
    ++taken_;
    // A game past the room ends the file's indexing. When bad games are left out, only a
    // game that plays is past it: the next one is replayed first.
    if (policy_ == BadGamePolicy::EndRun && roomFull()) {
        exceeded();
        return false;
    }
    if (game.badMove != nullptr) {
        if (policy_ == BadGamePolicy::EndRun) {
            failure_ =
                RunFailure{*game.badMove, ("Error occurred in " + file_.name).substr(0, kMaxText)};
            done_ = true;
            return false;
        }
        // A left-out game does not enter file_.games, whose count roomFull compares with the room,
        // so it uses up none of it.
        file_.leftOut.push_back(
            LeftOutGame{file_.name, game.place.number, game.place.line, *game.badMove});
        held_.push_back({false, {LeftOutText(file_.leftOut.back())}});
    } else if (roomFull()) {
        exceeded();
        return false;
    } else {
        // add copies the text and the keys, so the caller may overwrite what the view points to
        // once take returns.
        file_.games.add(*game.game);
    }
    return true;
}

void FileIndexing::showNotices() {
    for (const Notice& notice : held_) notices_.show(notice);
    // Clearing keeps a later call, such as the one in finish, from showing the same notices twice.
    held_.clear();
}

// Held notices come out even when the run is to end with a failure. The file or the failure is
// moved out, so finish is to be called once, after the last take.
Result<IndexedFile, RunFailure> FileIndexing::finish(int64_t gamesRead) {
    showNotices();
    if (failure_) return Fail(std::move(*failure_));
    file_.gamesRead = gamesRead;
    if (!file_.leftOut.empty()) {
        notices_.show(
            {false, {" Games left out for a bad move: " + std::to_string(file_.leftOut.size())}});
    }
    return std::move(file_);
}

Result<IndexedFile, RunFailure> IndexGames(const KeyLine& key, GameReader& reader,
                                           const std::string& fileName, int64_t room,
                                           const Limits& limits, BadGamePolicy policy,
                                           Position& position, NoticeSink& notices) {
    const int32_t n = reader.recordCount();
    FileIndexing indexing(fileName, room, limits, policy, notices);
    GameEntry scratch;
    try {
        // Once take has set done, no further game is extracted or replayed.
        for (int32_t i = 1; i <= n && !indexing.done(); ++i) {
            const std::string moveText = reader.ExtractMoveText(i);
            ReplayedGame replayed;
            replayed.place = reader.placeOf(i);
            const Result<void, std::string> played =
                ReplayForTable(moveText, key.halfmoves, scratch, position);
            // replayed holds only pointers to view and to the error in played, so both are
            // declared in the loop body and live until take has returned.
            GameView view;
            if (!played) {
                replayed.badMove = &played.error();
            } else {
                view.moveText = scratch.moveText;
                view.halfmoves = scratch.halfmoves;
                // Skipping the unused slot 0 makes keys[h - 1] of the view the same element as
                // positionKeys[h].
                view.keys = scratch.positionKeys.data() + 1;
                view.remarkLikeMoves = scratch.remarkLikeMoves;
                view.result = reader.resultOf(i);
                replayed.game = &view;
            }
            indexing.take(replayed);
        }
    } catch (...) {
        // What the games before it gave is shown before the run ends.
        indexing.showNotices();
        throw;
    }
    // All n games count as read, even when the loop stopped early because the room was full.
    return indexing.finish(n);
}

}  // namespace korva
