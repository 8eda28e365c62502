#pragma once
// Every game of a run as one GameEntry, with the run's matching state (the key line's
// length, the target snapshots of the halfmove being matched, the key line's moves).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chess/types.h"
#include "console/result.h"
#include "gametext/game_result.h"
#include "run/run_failure.h"

namespace korva {

class GameReader;
class NoticeSink;
class Position;

inline constexpr int kMaxGames = 8000;

// A board image with its marks cleared, packed into 4 bits per square: 0 for an empty
// square, else the kind (1..6) with 8 added for a Black piece. Square (file, rank) is the
// low nibble of byte ((rank - 1) * 8 + file - 1) / 2 when file is odd, the high one otherwise.
inline constexpr std::size_t kPackedImageSize = 32;
// 24 MiB: 8000 games matched at halfmove 98.
inline constexpr std::size_t kMatchImageBudget = std::size_t{24} << 20;

struct GameEntry {
    std::string moveText;    // tokens each followed by one blank; empty once out of the running
    int16_t halfmoves = 0;   // halfmoves replayed at indexing (at most keyHalfmoves)
    int16_t matchDepth = 0;  // halfmove at which the game matched; 0 while unmatched
    int16_t totalCount = 1;
    int16_t exactCount = 1;
    // The game's own result, and the results of every game accounted to the entry (its
    // totalCount games once the variations are merged).
    GameResult result = GameResult::kUnknown;
    ResultCounts results;
    // positionKeys[h] is the position key after halfmove h, for h = 1 to halfmoves; element 0
    // is unused. The array holds halfmoves + 1 elements: nothing beyond the game's own
    // halfmoves is ever read.
    std::vector<uint16_t> positionKeys;
    // The packed board images after halfmoves 1, 2, ... of a matched game, kPackedImageSize
    // bytes each: kept by the replay that confirmed the match, so that collecting the targets
    // of the earlier halfmoves needs no further replay of the game.
    std::vector<uint8_t> packedImages;
    // The tokens of moveText (numbered from 1) that begin like an en-passant remark ("ep",
    // "e.p") and that the replay played as moves: they are halfmoves like any other. Empty
    // in nearly every game.
    std::vector<uint32_t> remarkLikeMoves;

    uint16_t keyAt(int h) const { return positionKeys[static_cast<std::size_t>(h)]; }
    int storedImages() const { return static_cast<int>(packedImages.size() / kPackedImageSize); }
};

struct GameTable {
    int16_t keyHalfmoves = 0;
    std::vector<PositionSnapshot> snapshots;        // the targets of the halfmove being matched
    std::vector<std::unique_ptr<GameEntry>> games;  // numbered from 1: games[n - 1]
    std::string currentFile;                        // at most 63 characters
    std::string keyText;
    int16_t keyEntry = 0;
    // How many bytes of packed images the matching may keep in all; beyond it, the targets
    // of a game are found by replaying it.
    std::size_t imageBudget = kMatchImageBudget;

    int16_t count() const { return static_cast<int16_t>(games.size()); }
    int16_t snapshotCount() const { return static_cast<int16_t>(snapshots.size()); }
    GameEntry& game(int n) { return *games[static_cast<std::size_t>(n - 1)]; }
    const GameEntry& game(int n) const { return *games[static_cast<std::size_t>(n - 1)]; }
};

// Makes the table empty, with room for the full list of games and 1000 snapshots.
void InitGameTable(GameTable& table);

// Indexes games 1 to recordCount of the reader's index: each game's moves are replayed up
// to keyHalfmoves and the key after every halfmove is kept. Beyond 8000 games the rest is
// dropped with a notice to notices. A bad move stops the indexing with its failure, which names
// the move and the file.
std::optional<RunFailure> IndexGames(GameTable& table, GameReader& reader, Position& position,
                                     NoticeSink& notices);

// The key line as replayed: its length in halfmoves and its final position.
struct KeyLineReplay {
    int16_t halfmoves = 0;
    PositionSnapshot finalPosition;
};

// Replays every token of the key line's move text on the position, which the caller has
// reset. A bad move stops the replay; the failure is its message ("(2...Nf6) bad move : ...").
Result<KeyLineReplay, std::string> ReplayKeyLine(std::string_view text, Position& position);

// Replays a game's move text on the position, which the caller has reset, for at most
// keyHalfmoves halfmoves: the key after each halfmove goes into the entry's positionKeys
// (sized by the caller), the number replayed into halfmoves, and the tokens that look like
// remarks but were played into remarkLikeMoves. A bad move stops the replay and gives its
// message.
std::optional<std::string> ReplayGame(std::string_view text, int keyHalfmoves, GameEntry& entry,
                                      Position& position);

// "(12.Nf3) ": the halfmove's move number and mark, the token and a blank.
std::string MoveLabel(int i, std::string_view token);

// The length of the part of a move text that holds its first n halfmoves: up to and
// including the blank after the n-th token that is not an en-passant remark (remarks within
// that part stay in it). A token that looks like a remark is a halfmove when its number is
// among remarkLikeMoves (the replay played it). The whole text when it holds fewer
// halfmoves; 0 when n is 0.
std::size_t HalfmovePrefixLength(std::string_view text, int n,
                                 std::span<const uint32_t> remarkLikeMoves = {});

// The token of halfmove h as the replay played it (cut to 8 characters), counted as
// HalfmovePrefixLength counts; empty when the text holds fewer halfmoves.
std::string_view HalfmoveToken(std::string_view text, int h,
                               std::span<const uint32_t> remarkLikeMoves = {});

// Packs a board image with cleared marks. False when a square holds anything but an empty
// square or a piece of either side (the image cannot then be packed without loss).
bool PackBoardImage(const BoardImage& image, uint8_t* packed);
void UnpackBoardImage(const uint8_t* packed, BoardImage& image);

}  // namespace korva
