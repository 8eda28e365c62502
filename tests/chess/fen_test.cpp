#include "chess/fen.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "chess/move_error.h"
#include "chess/position.h"

namespace korva {
namespace {

std::string FenAfter(const std::string& moves) {
    Position position;
    std::istringstream tokens(moves);
    std::string token;
    while (tokens >> token) {
        EXPECT_EQ(position.playToken(token), kNoMoveError) << token << " in " << moves;
    }
    return FenOf(position);
}

// Side to move, castling rights, the en-passant square only when the capture is legal, and
// the number of the move to come.
TEST(FenOf, PlacementSideCastlingEnPassantAndMoveNumber) {
    struct Case {
        const char* moves;
        const char* fen;
    };
    const Case cases[] = {
        {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        // A double step that no pawn can take: no square.
        {"e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"e4 c5 Nf3", "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 2"},
        // The pawn on e5 can take d5 en passant.
        {"e4 Nf6 e5 d5", "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
        // One move later the right is gone.
        {"e4 Nf6 e5 d5 Nf3", "rnbqkb1r/ppp1pppp/5n2/3pP3/8/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 3"},
        // King and rook moves take the rights away, one wing or both.
        {"e4 e5 Ke2 Ke7", "rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR w - - 0 3"},
        {"h4 a5 Rh3 Ra6", "1nbqkbnr/1ppppppp/r7/p7/7P/7R/PPPPPPP1/RNBQKBN1 w Qk - 0 3"},
        {"e4 e5 Nf3 Nc6 Bc4 Bc5 O-O",
         "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 4"},
    };
    for (const Case& c : cases) EXPECT_EQ(FenAfter(c.moves), c.fen) << c.moves;
}

// A rook taken on its corner takes its side's right on that wing with it.
TEST(FenOf, ARookTakenOnItsCornerEndsThatRight) {
    EXPECT_EQ(FenAfter("g3 b6 Bg2 Na6 Bxa8"),
              "B1bqkbnr/p1pppppp/np6/8/8/6P1/PPPPPP1P/RNBQK1NR b KQk - 0 3");
}

// An en-passant capture that would leave the king in check gives no square.
TEST(FenOf, AnEnPassantCaptureThatLeavesTheKingInCheckGivesNoSquare) {
    Position position;
    Squares squares{};
    auto put = [&squares](const char* square, Kind kind, Side side) {
        squares[static_cast<std::size_t>((square[1] - '1') * 8 + (square[0] - 'a'))] =
            SquareContent{kind, side, 0};
    };
    put("a4", kKing, kBlack);
    put("f4", kPawn, kBlack);
    put("h4", kRook, kWhite);
    put("e2", kPawn, kWhite);
    put("h1", kKing, kWhite);
    position.setUp(squares, 0,
                   {CastlingFlags{true, true, true, true}, CastlingFlags{true, true, true, true}});
    ASSERT_EQ(position.playToken("e4"), kNoMoveError);
    // Taking on e3 would leave a4 open to the rook on h4 (both pawns leave the rank).
    EXPECT_EQ(FenOf(position), "8/8/8/8/k3Pp1R/8/8/7K b - - 0 1");

    Position free;
    Squares open = squares;
    open[static_cast<std::size_t>(3 * 8 + 7)] = SquareContent{};  // no rook on h4
    free.setUp(open, 0,
               {CastlingFlags{true, true, true, true}, CastlingFlags{true, true, true, true}});
    ASSERT_EQ(free.playToken("e4"), kNoMoveError);
    EXPECT_EQ(FenOf(free), "8/8/8/8/k3Pp2/8/8/7K b - e3 0 1");
}

}  // namespace
}  // namespace korva
