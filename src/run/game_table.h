#pragma once
// Every game of a run as one GameEntry, with the run's matching state (the key line's
// length, the target snapshots of the halfmove being matched, the key line's moves) and the
// stop records and summary lines the Tabbed report needs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chess/types.h"
#include "run/run_errors.h"

namespace korva {

class GameReader;
class Position;

inline constexpr int kMaxGames = 8000;
// Each game of the table leaves the key line at most once.
inline constexpr int kMaxStopRecords = kMaxGames;
inline constexpr int kMaxSummaryLines = 61;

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

// A matched game's departure from the key line.
struct StopRecord {
    int16_t depth = 0;
    uint16_t keyAtDepth = 0;
    uint16_t keyAfterDeparture = 0;
    std::string departureMove;  // at most 8 characters
};

struct StopSlot {
    std::string departure;  // at most 8 characters; empty when the slot is unused
    int16_t played = 0;
};

// One position from which games left the key line, with its departing moves.
struct SummaryLine {
    int16_t depth = 0;
    uint16_t keyAtDepth = 0;
    std::string lineText;  // at most 255 characters
    std::vector<StopSlot> slots;
};

struct GameTable {
    int16_t keyHalfmoves = 0;
    std::vector<PositionSnapshot> snapshots;        // the targets of the halfmove being matched
    std::vector<std::unique_ptr<GameEntry>> games;  // numbered from 1: games[n - 1]
    std::vector<StopRecord> stopRecords;
    std::vector<SummaryLine> summaryLines;
    bool indexing = false;
    bool headerAtBottom = false;
    std::string currentFile;  // at most 63 characters
    int16_t lastHalfmoves = 0;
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
// dropped with a notice. On a bad move errors names the move and the file, and it returns.
void IndexGames(GameTable& table, GameReader& reader, Position& position, RunErrors& errors);

// Replays a move text on the position, which the caller has reset. Key line mode (indexing
// false): every token, then lastHalfmoves and snapshot 1. Indexing mode: at most keyHalfmoves
// halfmoves, with their keys stored in the last entry of the table.
// On a bad move errors.errorText names it and the replay stops.
void ReplayMoveText(std::string_view text, GameTable& table, Position& position, RunErrors& errors);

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
