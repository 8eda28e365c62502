#pragma once
// The one chess position on which every game of a run is replayed: the board with its
// en-passant marks, castling flags, remembered king squares, the pending move with its error
// state, and the lists that check detection and move resolution leave behind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chess/types.h"

namespace korva {

class ErrorReporter;

// The move being played: filled by parseToken, completed by resolveMove, used by makeMove.
struct ParsedMove {
    int16_t sourceFile = 0;
    int16_t sourceRank = 0;
    int16_t targetFile = 0;
    int16_t targetRank = 0;
    uint8_t errorCode = 0;    // MoveError of the last failed step; 0 = none
    uint8_t side = 0;         // 1 White, 2 Black
    uint8_t pieceKind = 0;    // 1..6 as Kind; 7 = castling
    uint8_t promotion = 0;    // 0 none, else the kind a pawn becomes
    uint8_t qualifier = 0;    // 0 none, 1 source rank named, 2 source file named
    uint8_t castling = 0;     // 0 none, 1 king side, 2 queen side
    uint8_t captureMark = 0;  // token holds "x"
    uint8_t errorFlag = 0;    // a step of this move failed
    uint8_t checkMark = 0;    // token announces check
    uint8_t mateMark = 0;     // token announces mate
};

struct CastlingFlags {
    uint8_t castled = 0;
    uint8_t kingMoved = 0;
    uint8_t aRookMoved = 0;
    uint8_t hRookMoved = 0;
};

struct Attacker {
    uint8_t kind = 0;
    int16_t file = 0;
    int16_t rank = 0;
};

struct SquareRef {
    int16_t file = 0;
    int16_t rank = 0;
};

class Position {
  public:
    // create: the initial position. Broken invariants are reported through reporter.
    explicit Position(ErrorReporter& reporter);
    virtual ~Position() = default;  // destroy
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;

    void reset();
    void copyImage(BoardImage& dest, bool clearMarked) const;
    uint16_t positionKey() const { return board_.key; }  // kept up to date by every change
    void lastCandidates(int16_t& count, std::array<SquareRef, 10>& list) const;

    // The common move (a pawn's step or capture, a piece move with at most a source file or
    // rank, perhaps marked "+" or "++") played in one step, with exactly the outcome
    // parseToken, resolveMove and makeMove would give it. False for any other token, board
    // or outcome, with the board as it was: the three steps then decide (and set afresh what
    // the check tests of a refused move may have left in the attacker list).
    bool playCommonMove(std::string_view token);
    // The same for a common move written without marks, given the marks the move calls for:
    // none, "+" when it gives check, "++" when it mates. What playCommonMove gives for the
    // first of token, token + "+" and token + "++" that it plays.
    bool playCommonMoveWithDueMarks(std::string_view token);
    bool parseToken(std::string_view token);  // token grammar
    bool resolveMove();                       // move resolution
    void makeMove();                          // making a move
    bool inCheck(uint8_t side, bool listAll);
    bool isMated(uint8_t side);

    // The board, read square by square: (file, rank), both 1..8, or all 64 in image order.
    const Square& at(int file, int rank) const { return board_.squares[Index(file, rank)]; }
    const std::array<Square, 64>& squares() const { return board_.squares; }
    // Every change of the board goes through these two, which keep the piece sets and the
    // key in step with the squares.
    void setSquare(int file, int rank, const Square& square);
    void setBoard(const std::array<Square, 64>& squares);

    // The squares (bit = image index) holding a piece of side and kind; all pieces.
    uint64_t pieces(uint8_t side, uint8_t kind) const {
        return board_.pieces[static_cast<std::size_t>((side & 3) * 8 + (kind & 7))];
    }
    uint64_t occupied() const { return board_.occupied; }
    uint64_t marked() const { return board_.marked; }

    ErrorReporter& reporter() const { return *reporter_; }

    // Fields other steps read directly.
    int16_t halfmoveCount = 0;
    int16_t attackerCount = 0;
    int16_t candidateCount = 0;
    std::array<SquareRef, 10> candidates{};
    std::array<CastlingFlags, 2> castlingFlags{};  // White, then Black
    std::array<Attacker, 16> attackers{};
    ParsedMove move;
    std::array<SquareRef, 2> kingSquare{};  // White's, then Black's; rank 0 = none

  private:
    static std::size_t Index(int file, int rank) {
        return static_cast<std::size_t>((rank - 1) * 8 + (file - 1));
    }
    // The board as squares (the image order a1, b1, ... h1, a2, ... h8), with the squares of
    // each side and kind as bit sets and the key, both kept up to date square by square.
    struct Board {
        std::array<Square, 64> squares{};
        std::array<uint64_t, 32> pieces{};  // by piece code, side * 8 + kind
        uint64_t occupied = 0;              // kind not 0
        uint64_t marked = 0;                // passedMark not 0
        uint16_t key = 0;
    };
    // Defined in chess/board_update.h, for the rules' own files.
    static inline void PutInto(Board& board, int index, const Square& square);
    inline void put(int index, const Square& square);
    inline void movePiece(int from, int to);
    bool attacked(int square, uint8_t bySide) const;
    // playCommonMove, for a board with or without a mark; with dueMarks, as
    // playCommonMoveWithDueMarks.
    template <bool kMarked>
    bool playCommon(std::string_view token, bool dueMarks);
    // The eight piece sets of side, by kind.
    const uint64_t* sideSets(uint8_t side) const {
        return board_.pieces.data() + static_cast<std::size_t>((side & 3) * 8);
    }
    // The rare steps of making a move, out of its common path (chess/make_move.cpp).
    friend struct MoveSteps;

    Board board_;
    // Whether the side to move is in check, as the last move made found out; kNoSide when
    // not known (the board was set from outside). Lets a move skip most of the test of its
    // own king.
    uint8_t checkKnownFor_ = kNoSide;
    bool checkKnown_ = false;
    ErrorReporter* reporter_;
};

// The 192 key weights: W[1] = 1, then the primes from 3 up to W[192] = 1163 (index 0 unused).
const std::array<uint16_t, 193>& KeyWeights();

}  // namespace korva
