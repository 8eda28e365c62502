#pragma once
// The indexing: every game of the search files replayed up to the key line's length, with
// the key of its position after every halfmove. IndexGames makes the games of one file; the
// run gathers them, file by file, into one IndexedGames.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "console/notices.h"
#include "gametext/game_reader.h"
#include "gametext/game_result.h"
#include "run/key_line.h"
#include "run/limits.h"
#include "run/run_failure.h"

namespace korva {

class Position;

// One game as its replay at indexing gives it, before the table takes it in.
struct GameEntry {
    // Tokens each followed by one blank, kept up to halfmove keyHalfmoves + 1 of the key line
    // (the cut at the match depth and the departing move after it need no more).
    std::string moveText;
    int32_t halfmoves = 0;  // halfmoves replayed at indexing (at most the key line's)
    // positionKeys[h] is the position key after halfmove h, for h = 1 to halfmoves; element 0
    // is unused. The table keeps halfmoves keys: nothing beyond the game's own halfmoves is
    // ever read.
    std::vector<uint16_t> positionKeys;
    // The tokens of moveText (numbered from 1) that begin like an en-passant remark ("ep",
    // "e.p") and that the replay played as moves: they are halfmoves like any other. Empty
    // in nearly every game.
    std::vector<uint32_t> remarkLikeMoves;
    GameResult result = GameResult::kUnknown;  // as the result token that ended it says

    uint16_t keyAt(int32_t h) const { return positionKeys[static_cast<std::size_t>(h)]; }
};

// One game of a GameTable as the later phases read it: views into the table, valid while
// the table is neither changed nor gone.
struct GameView {
    std::string_view moveText;
    int32_t halfmoves = 0;
    const uint16_t* keys = nullptr;  // the key after halfmove h is keys[h - 1]
    std::span<const uint32_t> remarkLikeMoves;
    GameResult result = GameResult::kUnknown;

    uint16_t keyAt(int32_t h) const { return keys[static_cast<std::size_t>(h - 1)]; }
};

// Indexed games held compactly: the kept move texts of all games in one string, their keys
// in one array, each with the offsets where a game's part ends; the rare remark-like moves
// in a side table of the games that have any. A game costs its kept text, two bytes a
// halfmove, sixteen bytes of offsets and a byte for its result.
class GameTable {
  public:
    int64_t count() const { return static_cast<int64_t>(textEnds_.size()); }
    // Game n, from 1.
    GameView game(int64_t n) const;
    GameResult resultOf(int64_t n) const { return results_[static_cast<std::size_t>(n - 1)]; }
    // Takes a game after the ones before: its kept text, the keys after halfmoves 1, 2, ...
    // (as many as it replayed) and its remark-like moves.
    void add(std::string_view moveText, std::span<const uint16_t> keys,
             std::span<const uint32_t> remarkLikeMoves = {},
             GameResult result = GameResult::kUnknown);
    void add(const GameView& game) {
        add(game.moveText, {game.keys, static_cast<std::size_t>(game.halfmoves)},
            game.remarkLikeMoves, game.result);
    }
    // Takes every game of other after the ones before.
    void append(GameTable&& other);
    // The bytes the table holds (for the benchmarks).
    std::size_t bytes() const;

  private:
    std::string text_;
    std::vector<uint64_t> textEnds_;  // game n's text ends at textEnds_[n - 1]
    std::vector<uint16_t> keys_;
    std::vector<uint64_t> keyEnds_;
    std::vector<GameResult> results_;
    // The games with remark-like moves (their numbers, rising), and where their lists end in
    // remarks_.
    std::vector<int64_t> remarkGames_;
    std::vector<uint64_t> remarkEnds_;
    std::vector<uint32_t> remarks_;
};

// What a run does with a search-file game in which a move cannot be played.
enum class BadGamePolicy {
    EndRun,   // the run ends with the move's message (the interactive program)
    LeaveOut  // the game is left out, noted as a LeftOutGame, and the run goes on
};

// A game left out for a bad move.
struct LeftOutGame {
    std::string file;        // the search file's name
    int64_t gameNumber = 0;  // in its file, counting every game the reader delimited there
    int64_t line = 0;        // the line of the file where the game's text begins
    std::string text;        // the bad move's message: "(2.Bxh8) bad move : cannot reach position"
};

// "File NAME, game N (line L): " and the bad move's message: the notice of a game left out.
std::string LeftOutText(const LeftOutGame& game);

// What the indexing of one search file gives.
struct IndexedFile {
    std::string name;
    int64_t gamesRead = 0;  // the games the reader gave for indexing
    GameTable games;
    std::vector<LeftOutGame> leftOut;
};

// One search file's account in the run's games.
struct FileAccount {
    std::string name;
    int64_t gamesRead = 0;
    int64_t indexed = 0;
    int64_t leftOutForBadMove = 0;
};

// Every indexed game of a run, numbered from 1 in the order of the files and of their games.
struct IndexedGames {
    GameTable games;
    std::vector<FileAccount> files;
    std::vector<LeftOutGame> leftOut;

    int64_t count() const { return games.count(); }
    GameView game(int64_t n) const { return games.game(n); }
    // Takes one game as its replay gave it (the tests build their tables so).
    void addGame(const GameEntry& entry);
    // Takes one file's games after the ones before.
    void add(IndexedFile file);
};

// How many games the indexing of the next file may still take in, as the limits have it.
int64_t IndexingRoom(const IndexedGames& games, const Limits& limits);

// What the replay of one game at indexing gave: the game, or its bad move's message.
struct ReplayedGame {
    const GameView* game = nullptr;  // the game as the table is to take it, when it played
    const std::string* badMove = nullptr;
    GamePlace place;
};

// The indexing of one file's games, taken one by one in their order: the room, the limits
// and the policy decide what becomes of each. take gives false once the file's indexing is
// done (the room is full, or a bad move ends it). The games may be taken while the file is
// still being read: the indexing's notices are held and shown, in their order, by
// showNotices or finish, so that they come after the reader's. finish gives the file, or
// the failure that ends the run.
class FileIndexing {
  public:
    FileIndexing(const std::string& fileName, int64_t room, const Limits& limits,
                 BadGamePolicy policy, NoticeSink& notices);
    bool done() const { return done_; }
    int64_t taken() const { return taken_; }
    bool take(const ReplayedGame& game);
    // Shows the notices held so far.
    void showNotices();
    // The file of gamesRead games (those the reader gave for indexing), once every game was
    // taken or the indexing was done; shows the notices held first.
    Result<IndexedFile, RunFailure> finish(int64_t gamesRead);

  private:
    bool roomFull() const { return file_.games.count() >= room_; }
    void exceeded();

    IndexedFile file_;
    int64_t room_;
    int64_t taken_ = 0;
    Limits limits_;
    BadGamePolicy policy_;
    NoticeSink& notices_;
    std::vector<Notice> held_;
    bool done_ = false;
    std::optional<RunFailure> failure_;
};

// Replays one game's move text for the table: keys, halfmoves and remark-like moves into the
// scratch entry, and the part of the text the later phases read into its moveText. Gives the
// bad move's message when a move cannot be played.
Result<void, std::string> ReplayForTable(std::string_view moveText, int32_t keyHalfmoves,
                                         GameEntry& scratch, Position& position);

// Indexes the reader's games of one file (1 to recordCount): each game's moves are replayed
// up to the key line's length and the key after every halfmove is kept. At most room games
// are taken in; when the file holds more, the rest is dropped with a notice ("Games exceed
// 8000. Balance ignored.", limits.games). A game with a bad move ends the indexing with its
// failure, which names the move and the file, or (LeaveOut) is left out and counts toward no
// limit: a notice names it (LeftOutText), and one after the file's games says how many were
// left out (" Games left out for a bad move: N").
Result<IndexedFile, RunFailure> IndexGames(const KeyLine& key, GameReader& reader,
                                           const std::string& fileName, int64_t room,
                                           const Limits& limits, BadGamePolicy policy,
                                           Position& position, NoticeSink& notices);

// Replays a game's move text on the position, which the caller has reset, for at most
// keyHalfmoves halfmoves: the key after each halfmove goes into the entry's positionKeys
// (sized by the caller), the number replayed into halfmoves, and the tokens that look like
// remarks but were played into remarkLikeMoves. A bad move stops the replay and gives its
// message.
Result<void, std::string> ReplayGame(std::string_view text, int32_t keyHalfmoves, GameEntry& entry,
                                     Position& position);

}  // namespace korva
