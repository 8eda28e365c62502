/*
 * Writes a position as a FEN string. Each helper appends its own field to one shared string, so
 * the order of calls in FenOf is the order of the fields. The position itself is only read: the en
 * passant field has to try captures, and plays them on copies.
 */
#include "chess/fen.h"

#include "chess/move_error.h"
#include "chess/position.h"

namespace korva {

namespace {

// The letter table is indexed by kind, so its order must follow the values of Kind; slot 0 only
// keeps the others in step.
char PieceLetter(const SquareContent& content) {
    constexpr char kLetters[] = {' ', 'p', 'n', 'b', 'r', 'q', 'k'};
    const char letter =
        content.kind >= kPawn && content.kind <= kKing ? kLetters[content.kind] : '?';
    return content.side == kWhite ? static_cast<char>(letter - 'a' + 'A') : letter;
}

void AppendPlacement(const Position& position, std::string& fen) {
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const SquareContent& content = position.at(Square(File(file), Rank(rank)));
            // A castling piece joins the run of empty squares and so never reaches PieceLetter.
            if (content.kind == kEmpty || content.kind == kCastlingPiece) {
                ++empty;
                continue;
            }
            // A lone white pawn on e4 gives 4P3: the run of four goes out before the letter, the
            // run of three after the last file.
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += PieceLetter(content);
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
}

// A side may still castle on a wing when neither its king nor that wing's rook has moved, it
// has not castled, and both stand on their starting squares.
bool MayCastle(const Position& position, Side side, bool kingSide) {
    const CastlingFlags& flags = position.castlingFlags(side);
    if (flags.castled || flags.kingMoved) return false;
    if (kingSide ? flags.hRookMoved : flags.aRookMoved) return false;
    const Rank back = Rank::BackRankOf(side);
    return position.at(Square(File(4), back)).holds(kKing, side) &&
           position.at(Square(File(kingSide ? 7 : 0), back)).holds(kRook, side);
}

void AppendCastling(const Position& position, std::string& fen) {
    const std::size_t before = fen.size();
    if (MayCastle(position, kWhite, true)) fen += 'K';
    if (MayCastle(position, kWhite, false)) fen += 'Q';
    if (MayCastle(position, kBlack, true)) fen += 'k';
    if (MayCastle(position, kBlack, false)) fen += 'q';
    if (fen.size() == before) fen += '-';
}

// The square a pawn of the other side has just passed over, when a pawn of the side to move
// can take it en passant without leaving its king in check; else "-".
void AppendEnPassant(const Position& position, std::string& fen) {
    const Side mover = position.sideToMove();
    const uint64_t marked = position.marked();
    for (int sq = 0; sq < 64; ++sq) {
        if ((marked & (uint64_t{1} << sq)) == 0) continue;
        const Square target(sq);
        const SquareContent& mark = position.at(target);
        // A mark carries the side of the pawn that passed over it, so the mover's own marks are
        // skipped.
        if (mark.side != Opponent(mover)) continue;
        // For White taking on e6 (rank index 5), the capturing pawn stands on rank index 4.
        const Rank from = target.rank() + (mover == kWhite ? -1 : 1);
        if (!from.onBoard()) continue;
        for (int side : {-1, 1}) {
            const File file = target.file() + side;
            if (!file.onBoard() || !position.at(Square(file, from)).holds(kPawn, mover)) continue;
            // A fresh copy for each neighbouring file, since playToken makes the move when it
            // succeeds.
            Position trial = position;
            std::string token{file.letter(), 'x', target.file().letter(), target.rank().digit()};
            if (trial.playToken(token) == kNoMoveError) {
                fen += target.file().letter();
                fen += target.rank().digit();
                return;
            }
        }
    }
    fen += '-';
}

}  // namespace

std::string FenOf(const Position& position) {
    std::string fen;
    // Room for 71 characters of placement (64 squares, 7 slashes), 13 for the fields up to the
    // clock, and a six-digit move number.
    fen.reserve(90);
    AppendPlacement(position, fen);
    fen += position.sideToMove() == kWhite ? " w " : " b ";
    AppendCastling(position, fen);
    fen += ' ';
    AppendEnPassant(position, fen);
    fen += " 0 ";
    // Counts of 0 and 1 give move 1, counts of 2 and 3 give move 2.
    fen += std::to_string(position.halfmoveCount() / 2 + 1);
    return fen;
}

}  // namespace korva
