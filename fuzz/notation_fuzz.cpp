// Any token at positions reached by real games: ApplyMoveToken either plays it or fails with a
// move error code and leaves the position exactly as it was; it never finds a broken
// invariant (which would end the program).
#include <vector>

#include "chess/broken_invariant.h"
#include "chess/position.h"
#include "fuzz_support.h"
#include "gametext/move_notation.h"

using namespace korva;

namespace {

// Filled once by LLVMFuzzerInitialize and only read after that; each inner vector holds one game's
// move tokens in the order they are replayed.
std::vector<std::vector<std::string>> g_games;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_games = fuzz::SampleGameTokens();
    if (g_games.empty()) fuzz::Fail("no games to start from");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The two bytes give 0 to 65535, so bytes 1 and 4 make 260, which picks game 60 of 100. The
    // modulo needs the non-empty list that the initializer insists on.
    const std::vector<std::string>& game = g_games[(data[0] * 256u + data[1]) % g_games.size()];
    // The + 1 lets the whole game be replayed and keeps an empty game from causing a modulo by
    // zero: 40 tokens give a prefix of 0 to 40.
    std::size_t prefix = data[2] % (game.size() + 1);
    std::string token(reinterpret_cast<const char*>(data + 3), size - 3);

    Position position;
    try {
        for (std::size_t t = 0; t < prefix; ++t) {
            // An en passant remark may fail without ending the replay, so prefix counts tokens and
            // can exceed the halfmoves played.
            if (ApplyMoveToken(position, game[t]) != kNoMoveError && !IsEnPassantRemark(game[t])) {
                fuzz::Fail("a game of the sample collections does not replay");
            }
        }
        BoardImage before{};
        // Passing false keeps the marks in the image, so a failed token that altered only a mark
        // is noticed too.
        position.copyImage(before, false);
        const int halfmovesBefore = position.halfmoveCount();
        const CastlingFlags whiteBefore = position.castlingFlags(kWhite);
        const CastlingFlags blackBefore = position.castlingFlags(kBlack);

        const MoveError code = ApplyMoveToken(position, token);
        BoardImage after{};
        position.copyImage(after, false);
        if (code == kNoMoveError) {
            if (position.halfmoveCount() != halfmovesBefore + 1) fuzz::Fail("a move not counted");
        } else {
            if (code < 1 || code > 30) fuzz::Fail("failure without a move error code");
            if (before != after) fuzz::Fail("a failed token changed the board");
            if (position.halfmoveCount() != halfmovesBefore) {
                fuzz::Fail("a failed token was counted");
            }
            if (!(whiteBefore == position.castlingFlags(kWhite) &&
                  blackBefore == position.castlingFlags(kBlack))) {
                fuzz::Fail("a failed token changed the castling flags");
            }
        }
    } catch (const BrokenInvariant&) {
        // The try block also covers the prefix, so a broken invariant during the replay ends here
        // as well.
        fuzz::Fail("a token found a broken invariant");
    }
    return 0;
}
