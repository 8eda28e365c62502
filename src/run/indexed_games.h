#pragma once
// The indexing: every game of the search files replayed up to the key line's length, with
// the key of its position after every halfmove. IndexGames makes the games of one file; the
// run gathers them, file by file, into one IndexedGames.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "gametext/game_result.h"
#include "run/key_line.h"
#include "run/limits.h"
#include "run/run_failure.h"

namespace korva {

class GameReader;
class NoticeSink;
class Position;

struct GameEntry {
    // Tokens each followed by one blank, kept up to halfmove keyHalfmoves + 1 of the key line
    // (the cut at the match depth and the departing move after it need no more).
    std::string moveText;
    int32_t halfmoves = 0;  // halfmoves replayed at indexing (at most the key line's)
    // positionKeys[h] is the position key after halfmove h, for h = 1 to halfmoves; element 0
    // is unused. The array holds halfmoves + 1 elements: nothing beyond the game's own
    // halfmoves is ever read.
    std::vector<uint16_t> positionKeys;
    // The tokens of moveText (numbered from 1) that begin like an en-passant remark ("ep",
    // "e.p") and that the replay played as moves: they are halfmoves like any other. Empty
    // in nearly every game.
    std::vector<uint32_t> remarkLikeMoves;
    GameResult result = GameResult::kUnknown;  // as the result token that ended it says

    uint16_t keyAt(int32_t h) const { return positionKeys[static_cast<std::size_t>(h)]; }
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
    std::vector<GameEntry> games;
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
    std::vector<GameEntry> games;  // game n is games[n - 1]
    std::vector<FileAccount> files;
    std::vector<LeftOutGame> leftOut;

    int64_t count() const { return static_cast<int64_t>(games.size()); }
    const GameEntry& game(int64_t n) const { return games[static_cast<std::size_t>(n - 1)]; }
    // Takes one file's games after the ones before.
    void add(IndexedFile file);
};

// How many games the indexing of the next file may still take in, as the limits have it.
int64_t IndexingRoom(const IndexedGames& games, const Limits& limits);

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
