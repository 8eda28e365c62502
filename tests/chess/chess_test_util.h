#pragma once
// Helpers for the chess tests: boards set up from a FEN placement, squares by name, files and
// ranks numbered as the tables write them, one token played through the three steps, and the
// board read back as FEN.

#include <string>
#include <string_view>

#include "chess/position.h"

namespace korva::testing {

struct TestPosition {
    Position pos;
};

// A square by its name, "e3".
inline Square Sq(std::string_view name) {
    return Square(File::OfLetter(name[0]), Rank::OfDigit(name[1]));
}

// A file or rank as the test tables write it: 1 to 8, 0 for none named.
inline int Number(File file) {
    return file.index() + 1;
}
inline int Number(Rank rank) {
    return rank.index() + 1;
}

inline Kind KindOfLetter(char c) {
    switch (c | 0x20) {
        case 'p':
            return kPawn;
        case 'n':
            return kKnight;
        case 'b':
            return kBishop;
        case 'r':
            return kRook;
        case 'q':
            return kQueen;
        case 'k':
            return kKing;
        default:
            return kEmpty;
    }
}

// Clears the position and places the pieces of a FEN placement ("8/8/.../R7"). The side to
// move sets the halfmove count (0 for White, 1 for Black); castling flags start cleared. A
// mark ("e3") is the square a pawn of the side not to move has just passed over.
inline void SetBoard(Position& p, std::string_view placement, Side toMove = kWhite,
                     std::string_view mark = {}) {
    Squares squares{};
    int file = 0;
    int rank = 7;
    auto at = [&](int f, int r) -> SquareContent& {
        return squares[static_cast<std::size_t>(r * 8 + f)];
    };
    for (char c : placement) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            at(file, rank) = SquareContent{KindOfLetter(c), c >= 'a' ? kBlack : kWhite, 0};
            ++file;
        }
    }
    if (mark.size() == 2) {
        SquareContent& s = squares[static_cast<std::size_t>(Sq(mark).index())];
        s.side = Opponent(toMove);
        s.passedMark = 1;
    }
    p.setUp(squares, toMove == kWhite ? 0 : 1, {});
}

// The same board with other castling flags (White's, then Black's), or another count of
// halfmoves.
inline void SetCastlingFlags(Position& p, const std::array<CastlingFlags, 2>& flags) {
    p.setUp(p.squares(), p.halfmoveCount(), flags);
}
inline void SetHalfmoveCount(Position& p, int halfmoves) {
    p.setUp(p.squares(), halfmoves, {p.castlingFlags(kWhite), p.castlingFlags(kBlack)});
}

// The board as a FEN placement (marks are not shown).
inline std::string Placement(const Position& p) {
    static constexpr char kLetters[] = " pnbrqk";
    std::string out;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const SquareContent& s = p.at(Square(File(file), Rank(rank)));
            if (s.kind == kEmpty) {
                ++empty;
                continue;
            }
            if (empty) out += static_cast<char>('0' + empty);
            empty = 0;
            char c = kLetters[s.kind];
            out += s.side == kWhite ? static_cast<char>(c - 0x20) : c;
        }
        if (empty) out += static_cast<char>('0' + empty);
        if (rank > 0) out += '/';
    }
    return out;
}

// The key of the board computed byte by byte, as its definition reads: over the image bytes
// i = 1..192, skipping marked squares and mark bytes, image[i] * W[i] in 16 bits, shifted
// left by 8 bits when i is even.
inline uint16_t ReferenceKey(const Position& p) {
    BoardImage image;
    p.copyImage(image, false);
    const auto& w = KeyWeights();
    uint16_t key = 0;
    for (std::size_t i = 1; i <= kImageSize; ++i) {
        if (i % 3 == 0) continue;
        const std::size_t first = i - (i - 1) % 3;  // first byte of the square
        if (image[first + 1] == 1) continue;        // its mark byte (byte first + 2, from 1)
        uint16_t v = static_cast<uint16_t>(image[i - 1] * w[i]);
        if (i % 2 == 0) v = static_cast<uint16_t>(v << 8);
        key = static_cast<uint16_t>(key + v);
    }
    return key;
}

// True when the position's piece sets and key agree with its squares.
inline bool Consistent(const Position& p) {
    Position rebuilt;
    rebuilt.setUp(p.squares(), 0, {});
    for (Side side : {kNoSide, kWhite, kBlack}) {
        for (Kind kind : {kEmpty, kPawn, kKnight, kBishop, kRook, kQueen, kKing}) {
            if (rebuilt.pieces(side, kind) != p.pieces(side, kind)) return false;
        }
    }
    return rebuilt.occupied() == p.occupied() && rebuilt.marked() == p.marked() &&
           p.positionKey() == ReferenceKey(p);
}

// Plays one token strictly: 0 when it was made, else the MoveError code of the failed step.
inline int Play(Position& p, std::string_view token) {
    return p.playToken(token);
}

// Plays a line of blank-separated tokens; the first failure's token and code, or "".
inline std::string PlayLine(Position& p, std::string_view line) {
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        std::string_view token = line.substr(at, end - at);
        if (!token.empty()) {
            int code = Play(p, token);
            if (code != 0) return std::string(token) + " " + std::to_string(code);
        }
        at = end + 1;
    }
    return "";
}

}  // namespace korva::testing
