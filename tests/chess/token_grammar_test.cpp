/*
 * Pins down which move tokens parseToken accepts and what it stores for them. Parsing looks at the
 * form of the token and takes the side from the halfmove count; whether the move can be played is
 * left to resolveMove. That is why a target such as e9 parses without error and is refused only in
 * the second step. Failures of form all give the same code, kUnknownNotation.
 */
#include <gtest/gtest.h>

#include "chess/move_error.h"
#include "chess_test_util.h"

namespace korva {
namespace {

using testing::Number;
using testing::TestPosition;

// Expected fields as plain numbers, with 0 for anything the token does not give. Kinds run from 1
// for a pawn to 6 for a king, with 7 for castling; promotion uses the same kinds, so 5 is a queen.
// Qualifier 1 means a source rank and 2 a source file. Castling 1 is the short side and 2 the long
// side.
struct Accepted {
    const char* token;
    int kind, sourceFile, sourceRank, targetFile, targetRank;
    int qualifier, capture, promotion, castling, check, mate;
};

TEST(ParseToken, AcceptedTokensFillEveryField) {
    // A pawn move has its source file filled even without a capture, yet its qualifier stays 0: e4
    // gives file 5. The mark ++ sets both check and mate, and trailing ! and ? leave no trace in
    // the fields.
    const Accepted cases[] = {
        // token       kind sf sr tf tr  q  x  pr ca +  ++
        {"e4", 1, 5, 0, 5, 4, 0, 0, 0, 0, 0, 0},        {"exd5", 1, 5, 0, 4, 5, 0, 1, 0, 0, 0, 0},
        {"e9", 1, 5, 0, 5, 9, 0, 0, 0, 0, 0, 0},        {"exd9", 1, 5, 0, 4, 9, 0, 1, 0, 0, 0, 0},
        {"e8Q+", 1, 5, 0, 5, 8, 0, 0, 5, 0, 1, 0},      {"e8Q+!?", 1, 5, 0, 5, 8, 0, 0, 5, 0, 1, 0},
        {"gxh1N", 1, 7, 0, 8, 1, 0, 1, 2, 0, 0, 0},     {"e4!?!", 1, 5, 0, 5, 4, 0, 0, 0, 0, 0, 0},
        {"Nf3", 2, 0, 0, 6, 3, 0, 0, 0, 0, 0, 0},       {"Nxf3", 2, 0, 0, 6, 3, 0, 1, 0, 0, 0, 0},
        {"Nbd2", 2, 2, 0, 4, 2, 2, 0, 0, 0, 0, 0},      {"N1d2", 2, 0, 1, 4, 2, 1, 0, 0, 0, 0, 0},
        {"Nbxd2", 2, 2, 0, 4, 2, 2, 1, 0, 0, 0, 0},     {"N1xd2", 2, 0, 1, 4, 2, 1, 1, 0, 0, 0, 0},
        {"Rfxe1+", 4, 6, 0, 5, 1, 2, 1, 0, 0, 1, 0},    {"Bb5+!", 3, 0, 0, 2, 5, 0, 0, 0, 0, 1, 0},
        {"Qh5++", 5, 0, 0, 8, 5, 0, 0, 0, 0, 1, 1},     {"Kxe2", 6, 0, 0, 5, 2, 0, 1, 0, 0, 0, 0},
        {"Nf3Q", 2, 0, 0, 6, 3, 0, 0, 5, 0, 0, 0},  // refused later, by resolution
        {"O-O", 7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},       {"0-0", 7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
        {"O-O-O++", 7, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1},   {"0-0-0!", 7, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0},
        {"Nbxd2+!?X", 2, 2, 0, 4, 2, 2, 1, 0, 0, 1, 0},  // cut to 8 characters
    };
    for (const Accepted& c : cases) {
        // A fresh position has White to move, which the check of the side below relies on.
        TestPosition t;
        const ParsedMove m = t.pos.parseToken(c.token);
        ASSERT_EQ(m.errorCode, 0) << c.token;
        EXPECT_EQ(m.side, kWhite) << c.token;
        EXPECT_EQ(m.pieceKind, c.kind) << c.token;
        EXPECT_EQ(Number(m.sourceFile), c.sourceFile) << c.token;
        EXPECT_EQ(Number(m.sourceRank), c.sourceRank) << c.token;
        EXPECT_EQ(Number(m.targetFile), c.targetFile) << c.token;
        EXPECT_EQ(Number(m.targetRank), c.targetRank) << c.token;
        EXPECT_EQ(static_cast<int>(m.qualifier), c.qualifier) << c.token;
        EXPECT_EQ(m.captureMark, c.capture) << c.token;
        EXPECT_EQ(m.promotion, c.promotion) << c.token;
        EXPECT_EQ(static_cast<int>(m.castling), c.castling) << c.token;
        EXPECT_EQ(m.checkMark, c.check) << c.token;
        EXPECT_EQ(m.mateMark, c.mate) << c.token;
        EXPECT_EQ(m.candidates.count, 0) << c.token;
    }
}

TEST(ParseToken, RejectedTokensGiveUnknownNotation) {
    // Near misses of the accepted forms: check marks must come before ! and ?, a qualifier before
    // x, and castling may not mix letter O with digit 0. A source rank of 9 is refused here,
    // although a target rank of 9 is accepted. None of these exceeds 8 characters, so the cut to
    // that length plays no part.
    const char* cases[] = {
        "",      "e",     "exd",    "e8=Q",   "e8QQ",    "Ng1f3",  "Ng1-f3", "e2e4",   "e2-e4",
        "O-0",   "0-O",   "o-o",    "O-O-0",  "OO",      "Qh5#",   "Bb5!+",  "Rd1+++", "e4!!!",
        "e4???", "e4+!+", "e4!?!?", "exd6ep", "exd6e.p", "Pe4",    "ed5",    "Nf",     "Nxf",
        "N3",    "Nbbd2", "Nxbd2",  "N9d2",   "Nid2",    "Kf3+++", "X",      "XYZ",    "+",
        "1-0",   "Nf3 ",  "e4 ",    "e4#",    "e4+1",    "Nf3f",   "Nxxf3",
    };
    for (const char* token : cases) {
        TestPosition t;
        EXPECT_EQ(t.pos.parseToken(token).errorCode, kUnknownNotation) << '"' << token << '"';
    }
}

TEST(ParseToken, SideFollowsTheHalfmoveCount) {
    TestPosition t;
    ASSERT_EQ(testing::PlayLine(t.pos, "e4 e5 Nf3"), "");
    EXPECT_EQ(t.pos.parseToken("Nc6").side, kBlack);
    // Only the count changes here, not the board, so the side must come from its parity: 3 gives
    // Black and 4 gives White.
    testing::SetHalfmoveCount(t.pos, 4);
    EXPECT_EQ(t.pos.parseToken("Nc6").side, kWhite);
}

TEST(ParseToken, TargetOffTheBoardFailsInResolution) {
    for (const char* token : {"e9", "exd9", "e0"}) {
        TestPosition t;
        // The move is not const because resolveMove takes the parsed record and may write to it,
        // as it does with candidates.
        ParsedMove move = t.pos.parseToken(token);
        ASSERT_EQ(move.errorCode, kNoMoveError) << token;
        EXPECT_EQ(t.pos.resolveMove(move), kInvalidIndices) << token;
    }
}

}  // namespace
}  // namespace korva
