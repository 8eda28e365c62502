#pragma once
// The numbered reasons why a move cannot be played. Each step of a move (reading the token,
// resolving it, making it) writes one of these into the position's errorCode; the notation
// repairs choose their rewrite by it and a bad move is reported with its message.

#include <cstdint>
#include <string_view>

namespace korva {

enum MoveError : uint8_t {
    kNoMoveError = 0,
    kUnknownNotation = 1,
    kSquareOccupied = 2,
    kPathObstructed = 3,
    kNotOnStartRank = 4,
    kNotAtSource = 5,
    kInvalidIndices = 6,
    kNoVictim = 7,
    kSelfCapture = 8,
    kPieceDidNotMove = 9,    // never raised
    kNotDiagonal = 10,       // never raised
    kMovingWrongColor = 11,  // never raised
    kUnannouncedCapture = 12,
    kCannotReach = 13,
    kUnnecessaryQualification = 14,
    kArbitrarySource = 15,
    kPromotePieceRequired = 16,
    kMoveCannotPromote = 17,
    kKingIsChecked = 18,
    kCheckNotIndicated = 19,
    kKingNotChecked = 20,
    kPieceCannotPromote = 21,
    kCastlingSquaresNotClear = 22,
    kCastleThroughCheck = 23,
    kCastlingPiecesMoved = 24,
    kUnannouncedMate = 25,
    kKingNotMated = 26,
    kInsufficientQualification = 27,
    kMoveNumberNotExpected = 28,  // never raised
    kMoveNumberExpected = 29,     // never raised
    kBadMoveNumber = 30,          // never raised
};

// The message of a code: lower case, no punctuation; "unknown error" outside 1..30.
std::string_view moveErrorText(int code);

}  // namespace korva
