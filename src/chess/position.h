#pragma once
// The chess position on which every game of a run is replayed: the board with its
// en-passant mark, the moves made since the start, each side's castling flags and the move
// that made the position. A move is played in three steps, each giving its MoveError:
// parseToken reads the token into a ParsedMove, resolveMove finds the square it comes from,
// makeMove makes it; or, for the common move, in one step that gives the same outcome.

#include <array>
#include <cstdint>
#include <string_view>

#include "chess/board.h"
#include "chess/move_error.h"
#include "chess/parsed_move.h"
#include "chess/types.h"

namespace korva {

struct CastlingFlags {
    bool castled = false;
    bool kingMoved = false;
    bool aRookMoved = false;  // the rook that stood on the a-file square of the back rank
    bool hRookMoved = false;
    constexpr bool operator==(const CastlingFlags&) const = default;
};

class Position {
  public:
    // The initial position.
    Position() { reset(); }

    // The initial position again, with no move made and all castling flags clear.
    void reset();

    // What the position shows.
    int halfmoveCount() const { return halfmoveCount_; }
    Side sideToMove() const { return SideToMove(halfmoveCount_); }
    const CastlingFlags& castlingFlags(Side side) const { return castlingFlags_[Slot(side)]; }
    const SquareContent& at(Square square) const { return board_[square.index()]; }
    const Squares& squares() const { return board_.squares(); }
    // The 192-byte image; with clearMarked, a marked square as three zero bytes.
    void copyImage(BoardImage& dest, bool clearMarked) const;
    uint16_t positionKey() const { return board_.key(); }  // kept up to date by every change
    // The move that made the position, as its three steps (or the common move) had it;
    // nothing after reset.
    const ParsedMove& lastMove() const { return lastMove_; }

    // The squares holding a piece of side and kind; all pieces; the marked squares.
    uint64_t pieces(Side side, Kind kind) const { return board_.pieces(side, kind); }
    uint64_t occupied() const { return board_.occupied(); }
    uint64_t marked() const { return board_.marked(); }

    // Check and mate, on the board as it stands (chess/check_and_mate.cpp).
    bool inCheck(Side side) const { return board_.inCheck(side); }
    AttackerList attackers(Side side) const { return board_.attackers(side); }
    bool isMated(Side side) const { return board_.isMated(side); }

    // The three steps of a move. parseToken reads a token (cut to 8 characters) for the side
    // to move, looking only at the text; resolveMove completes a move parseToken accepted
    // (its source, or its candidates when two pieces can make it), looking at the board but
    // never changing it; makeMove makes a resolved move, or refuses it and leaves the
    // position as it was.
    ParsedMove parseToken(std::string_view token) const;  // chess/token_grammar.cpp
    MoveError resolveMove(ParsedMove& move) const;        // chess/move_resolution.cpp
    MoveError makeMove(const ParsedMove& move);           // chess/make_move.cpp
    // The three steps on a token as written, each only after the one before succeeded.
    MoveError playToken(std::string_view token);

    // The common move (a pawn's step or capture, a piece move with at most a source file or
    // rank, perhaps marked "+" or "++") played in one step, with exactly the outcome
    // playToken would give it. False for any other token, board or outcome, with the
    // position as it was: the three steps then decide.
    bool playCommonMove(std::string_view token);
    // The same for a common move written without marks, given the marks the move calls for:
    // none, "+" when it gives check, "++" when it mates. What playCommonMove gives for the
    // first of token, token + "+" and token + "++" that it plays.
    bool playCommonMoveWithDueMarks(std::string_view token);

    // A position set up square by square, for tests and benchmarks: the board, how many
    // halfmoves were made (its parity gives the side to move) and the castling flags.
    void setUp(const Squares& squares, int halfmoveCount,
               const std::array<CastlingFlags, 2>& flags);
    void setSquare(Square square, const SquareContent& content);

  private:
    static constexpr std::size_t Slot(Side side) { return side == kBlack ? 1 : 0; }
    CastlingFlags& flagsOf(Side side) { return castlingFlags_[Slot(side)]; }
    // A move of kind from source made by mover, which gave check or not: the count, the
    // mover's castling flags and what the next move knows about check.
    void moveMade(Side mover, Kind kind, Square source, bool check) {
        ++halfmoveCount_;
        checkKnownFor_ = Opponent(mover);
        checkKnown_ = check;
        // A rook's first move from its corner before castling; a capture of a rook on its
        // square changes no flag of the captured side.
        CastlingFlags& flags = flagsOf(mover);
        if (kind == kCastlingPiece) {
            flags.castled = true;
        } else if (kind == kRook && !flags.castled && source.rank() == Rank::BackRankOf(mover)) {
            if (source.file() == File(0)) flags.aRookMoved = true;
            if (source.file() == File(7)) flags.hRookMoved = true;
        } else if (kind == kKing) {
            flags.kingMoved = true;
        }
    }
    // playCommonMove, for a board with or without a mark; with dueMarks, as
    // playCommonMoveWithDueMarks.
    template <bool kMarked>
    bool playCommon(std::string_view token, bool dueMarks);

    Board board_;
    int halfmoveCount_ = 0;
    std::array<CastlingFlags, 2> castlingFlags_{};  // White's, then Black's
    ParsedMove lastMove_;
    // Whether the side to move is in check, as the last move made found out; kNoSide when
    // not known (the board was set from outside). Lets a move test its own king along one
    // line only.
    Side checkKnownFor_ = kNoSide;
    bool checkKnown_ = false;
};

// The 192 key weights: W[1] = 1, then the primes from 3 up to W[192] = 1163 (index 0 unused).
const std::array<uint16_t, 193>& KeyWeights();

}  // namespace korva
