#include "gametext/move_notation.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "chess/chess_test_util.h"
#include "chess/move_error.h"
#include "gametext/move_tokens.h"

namespace korva {
namespace {

using testing::Play;
using testing::PlayLine;
using testing::SetBoard;
using testing::TestPosition;

// One row of the table. The line is played before the token, so the token is judged in the
// position after it, and the strict token must carry the marks that position calls for: "Nf3" that
// gives check is listed as "Nf3+", and mate is written "++".
struct NotationCase {
    const char* placement;  // "" for the initial position
    // Used only with a placement. From the initial position the number of moves in the line
    // decides who is to move: after "f3 e5 g4" it is Black.
    Side toMove;
    const char* line;    // played strictly first
    const char* token;   // given to ApplyMoveToken
    const char* strict;  // the strict token it must play as; nullptr when it must fail
    // Compared only when strict is nullptr; rows that must play hold 0 here, and the test does not
    // read it.
    int code;            // the code reported on failure
};

// Kings and rooks stand at home with nothing between them, so both sides can castle either way,
// and no castling here gives check.
constexpr const char* kCastlingBoard = "r3k2r/8/8/8/8/8/8/R3K2R";
// Castling mates: the rook comes to the king's file, every other square around the king is
// taken by Black's own men, and none of them can come between.
constexpr const char* kShortCastlingMates = "4rkr1/4p1p1/8/8/8/8/8/4K2R";
// Castling puts the rook on d1. It checks the king on d8 along the file and also covers d7, the
// one square beside the king that Black's men leave free.
constexpr const char* kLongCastlingMates = "2rkr3/2p1p3/8/8/8/8/8/R3K3";
// Leaves White to move with f1 and g1 empty, so "e1g1" can be castling and "e1f1" a plain king
// move from the same position.
constexpr const char* kItalian = "e4 e5 Nf3 Nc6 Bc4 Bc5";
// A queen on e8 does not attack the king on a5, so the strict token has no "+".
constexpr const char* kPromotion = "8/4P3/8/k7/8/8/8/4K3";
// Capturing on d8 puts the queen on the diagonal d8-c7-b6-a5, so the same pawn's promotion now
// gives check and the strict token needs "+".
constexpr const char* kPromotionCapture = "3r4/4P3/8/k7/8/8/8/4K3";
// After Black's d5 the white pawn on e5 may take en passant on d6, which is what "exd" and "ed"
// must find although d6 is empty.
constexpr const char* kPawnOnE5 = "4k3/3p4/8/4P3/8/8/8/4K3";

// Brings a position to the point where the token is tried; it is used for both positions of a row
// so that they start alike. An empty placement leaves the position as constructed. ASSERT_EQ needs
// a function returning void, and its failure ends this function, not the calling test.
void Prepare(TestPosition& t, const NotationCase& c) {
    if (*c.placement) SetBoard(t.pos, c.placement, c.toMove);
    ASSERT_EQ(PlayLine(t.pos, c.line), "") << c.line;
}

TEST(ApplyMoveToken, Table) {
    const NotationCase cases[] = {
        // As written.
        {"", kWhite, "", "e4", "e4", 0},
        {"", kWhite, "", "Nf3", "Nf3", 0},
        {"", kWhite, kItalian, "O-O", "O-O", 0},
        // Pawn captures without "x", "=" before the promotion letter.
        {"", kWhite, "e4 d5", "ed5", "exd5", 0},
        {kPromotion, kWhite, "", "e8=Q", "e8Q", 0},
        {kPromotion, kWhite, "", "e8Q", "e8Q", 0},
        {kPromotionCapture, kWhite, "", "exd8=Q", "exd8Q+", 0},
        {kPromotionCapture, kWhite, "", "ed8=Q", "exd8Q+", 0},
        {kPromotionCapture, kWhite, "", "exd8=Q+", "exd8Q+", 0},
        // "#" as mate, as check only, as no check at all.
        {"", kWhite, "e4 f6 d4 g5", "Qh5#", "Qh5++", 0},
        {"", kWhite, "e4 f5", "Qh5#", "Qh5+", 0},
        {"", kWhite, "e4 e5", "Qh5#", "Qh5", 0},
        {"", kWhite, "e4 e5 Qh5 Nc6 Bc4 Nf6", "Qxf7#", "Qxf7++", 0},
        {"", kWhite, "e4 e5 Qh5 Nc6 Bc4 Nf6", "Qxf7+", "Qxf7++", 0},
        {"", kBlack, "f3 e5 g4", "Qh4#", "Qh4++", 0},
        {kPromotionCapture, kWhite, "", "exd8=Q#", "exd8Q+", 0},
        // Check marks.
        {"8/8/8/6k1/8/8/8/4K1N1", kWhite, "", "Nf3", "Nf3+", 0},
        {"8/8/8/6k1/8/8/8/4K1N1", kWhite, "", "Nf3!", "Nf3+!", 0},
        // A check mark the move does not bear out goes; the marks the position calls for
        // are set as for "#".
        {"", kWhite, "", "Nf3+", "Nf3", 0},
        {"", kWhite, "", "e4++", "e4", 0},
        {"", kWhite, "e4 f6 d4 g5", "Qh5+", "Qh5++", 0},
        {"", kWhite, "e4 f6 d4 g5", "Qh5++", "Qh5++", 0},
        {"", kWhite, "e4 d5", "exd5+", "exd5", 0},
        {"", kWhite, "e4 d5", "exd5++", "exd5", 0},
        {"", kWhite, "Nc3 d5", "Nxd5+", "Nxd5", 0},
        {"", kWhite, "e4 e5 Qh5 Nc6 Bc4 Nf6", "Qxf7++", "Qxf7++", 0},
        {"", kWhite, kItalian, "O-O+", "O-O", 0},
        {"", kWhite, kItalian, "0-0++", "O-O", 0},
        {kCastlingBoard, kBlack, "", "o-o-o+", "O-O-O", 0},
        {kShortCastlingMates, kWhite, "", "O-O+", "O-O++", 0},
        {"5k2/8/8/8/8/8/8/4K2R", kWhite, "", "O-O+", "O-O+", 0},
        {"", kWhite, "", "Ng1f3+", "Nf3", 0},
        {"4k3/8/8/7b/8/5N2/4K3/1N6", kWhite, "", "Nd2+", "Nbd2", 0},  // f3 is pinned
        {"4k3/8/8/7b/8/5N2/4K3/1N6", kWhite, "", "Nd2++", "Nbd2", 0},
        // A mate mark on a check that does not mate stays a bad move.
        {"5k2/8/8/8/8/8/8/4K2R", kWhite, "", "O-O++", nullptr, kKingNotMated},
        {"", kWhite, "e4 f5", "Qh5++", nullptr, kKingNotMated},
        {"4k3/8/8/8/8/8/8/R3K2R", kWhite, "", "O-O", "O-O", 0},
        {"5k2/8/8/8/8/8/8/4K2R", kWhite, "", "O-O", "O-O+", 0},
        {"5k2/8/8/8/8/8/8/4K2R", kWhite, "", "O-O!", "O-O+!", 0},
        {"3k4/8/8/8/8/8/8/R3K3", kWhite, "", "O-O-O", "O-O-O+", 0},
        {"3k4/8/8/8/8/8/8/R3K3", kWhite, "", "0-0-0!", "0-0-0+!", 0},
        // Capture marks.
        {"", kWhite, "Nc3 e6", "Nxd5", nullptr, kNoVictim},
        {"", kWhite, "Nc3 d5", "Nd5", "Nxd5", 0},
        {"8/2k5/8/3p4/8/2N5/8/4K3", kWhite, "", "Nd5", "Nxd5+", 0},
        {"4k3/8/8/3p4/8/1N3N2/8/4K3", kWhite, "", "Nbd4", "Nbd4", 0},
        // The first failure's code is the one reported: 12, although Nbxd5 then fails with 13.
        {"4k3/8/8/3p4/8/1N3N2/8/4K3", kWhite, "", "Nbd5", nullptr, kUnannouncedCapture},
        {"4k3/8/8/3p4/8/1N3N2/8/4K3", kWhite, "", "Nd4", "Nfd4", 0},
        // Castling spellings.
        {"", kWhite, kItalian, "o-o", "O-O", 0},
        {"", kWhite, kItalian, "oo", "O-O", 0},
        {"", kWhite, kItalian, "00", "O-O", 0},
        {"", kWhite, kItalian, "0-0", "O-O", 0},
        {"", kWhite, kItalian, "OO", "O-O", 0},
        {kCastlingBoard, kWhite, "", "ooo", "O-O-O", 0},
        {kCastlingBoard, kWhite, "", "o-o-o", "O-O-O", 0},
        {kCastlingBoard, kWhite, "", "000", "O-O-O", 0},
        {kCastlingBoard, kWhite, "", "OOO", "O-O-O", 0},
        // Castling marked "#": the marks the position calls for, as for any other move.
        {kShortCastlingMates, kWhite, "", "O-O#", "O-O++", 0},
        {kShortCastlingMates, kWhite, "", "o-o#", "O-O++", 0},
        {kShortCastlingMates, kWhite, "", "0-0#", "O-O++", 0},
        {kShortCastlingMates, kWhite, "", "O-O", "O-O++", 0},
        {kLongCastlingMates, kWhite, "", "0-0-0#", "O-O-O++", 0},
        {kLongCastlingMates, kWhite, "", "O-O-O#", "O-O-O++", 0},
        {kLongCastlingMates, kWhite, "", "ooo#", "O-O-O++", 0},
        {"5k2/8/8/8/8/8/8/4K2R", kWhite, "", "O-O#", "O-O+", 0},
        {"5k2/8/8/8/8/8/8/4K2R", kWhite, "", "o-o#", "O-O+", 0},
        {"5k2/8/8/8/8/8/8/4K2R", kWhite, "", "00#", "O-O+", 0},
        {kCastlingBoard, kWhite, "", "O-O#", "O-O", 0},
        {kCastlingBoard, kWhite, "", "0-0-0#", "O-O-O", 0},
        {kCastlingBoard, kBlack, "", "o-o-o#", "O-O-O", 0},
        {"", kWhite, kItalian, "O-O#", "O-O", 0},
        // Needless qualifiers.
        {"", kWhite, "", "Ngf3", "Nf3", 0},
        {"", kWhite, "", "N1f3", "Nf3", 0},
        {"", kWhite, "", "Nbxc3", nullptr, kNoVictim},
        // Long and coordinate notation.
        {"", kWhite, "", "e2e4", "e4", 0},
        {"", kWhite, "", "e2-e4", "e4", 0},
        {"", kWhite, "", "g1f3", "Nf3", 0},
        {"", kWhite, "", "g1-f3", "Nf3", 0},
        {"", kWhite, "", "Ng1f3", "Nf3", 0},
        {"", kWhite, "", "Ng1-f3", "Nf3", 0},
        {"", kWhite, "e4 d5", "e4d5", "exd5", 0},
        {"", kWhite, "e4 d5", "e4xd5", "exd5", 0},
        {"", kWhite, kItalian, "e1g1", "O-O", 0},
        {"", kWhite, kItalian, "e1f1", "Kf1", 0},
        {kCastlingBoard, kBlack, "", "e8c8", "O-O-O", 0},
        {"", kWhite, kItalian, "d1e2", "Qe2", 0},
        {"", kWhite, kItalian, "c4f7", "Bxf7+", 0},
        {kPromotion, kWhite, "", "e7e8Q", "e8Q", 0},
        {kPromotion, kWhite, "", "e7e8=Q", "e8Q", 0},
        {"4k3/8/8/6N1/8/8/8/4K1N1", kWhite, "", "Ng1f3", "N1f3", 0},  // both on the g-file
        {"", kWhite, "", "e3e4", nullptr, kUnknownNotation},
        {"", kWhite, "", "Pe2e4", nullptr, kUnknownNotation},
        // Pawn file captures, en passant onto the marked square first.
        {kPawnOnE5, kBlack, "d5", "exd", "exd6", 0},
        {kPawnOnE5, kBlack, "d5", "ed", "exd6", 0},
        {kPawnOnE5, kBlack, "d5", "ef", nullptr, kInvalidIndices},  // read as a pawn advance
        {"4k3/8/3n4/4P3/8/8/8/4K3", kWhite, "", "exd", "exd6", 0},
        {"4k3/8/3n4/4P3/8/8/8/4K3", kWhite, "", "ed", "exd6", 0},
        {"4k3/8/8/3nP3/8/8/8/4K3", kWhite, "", "ed", nullptr, kInvalidIndices},
        {"3k4/8/8/8/8/8/3p4/4K3", kWhite, "", "ed+", nullptr, kInvalidIndices},
        {"3k4/8/8/8/8/8/3p4/4K3", kWhite, "", "exd", nullptr, kUnknownNotation},
        {"4k3/8/3n4/4P3/8/8/8/4K3", kWhite, "", "ed+", "exd6", 0},  // the "+" is dropped
        {"8/8/3n4/4P3/2k5/8/8/4K3", kWhite, "", "ed+", "exd6", 0},
        // Two candidates: the one not pinned plays; with neither pinned, the first found.
        {"4k3/8/8/7b/8/5N2/4K3/1N6", kWhite, "", "Nd2", "Nbd2", 0},
        {"4k3/8/8/8/8/5N2/8/1N2K3", kWhite, "", "Nd2", "Nfd2", 0},
        {"4k3/8/8/8/8/5N2/8/1N2K3", kWhite, "", "Nd2#", "Nfd2", 0},
        {"4k3/8/8/R7/8/8/8/R3K3", kWhite, "", "Ra3", "R5a3", 0},
        {"4k3/8/8/8/8/1N3N2/8/1N2K3", kWhite, "", "Nd2", nullptr, kArbitrarySource},
        // Remarks and rubbish.
        {"", kWhite, "", "ep", nullptr, kInvalidIndices},
        {"", kWhite, "", "e.p", nullptr, kUnknownNotation},
        {"", kWhite, "", "e.p.", nullptr, kUnknownNotation},
        {"", kWhite, "e4 d5 e5 f5", "exf6ep", "exf6", 0},
        {"", kWhite, "", "XYZ", nullptr, kUnknownNotation},
        {"", kWhite, "", "", nullptr, kUnknownNotation},
        {"", kWhite, "", "e", nullptr, kUnknownNotation},
        {"", kWhite, "", "e5", nullptr, kNotOnStartRank},
        {"", kWhite, "", "Bb5", nullptr, kPathObstructed},
        {"", kWhite, "", "O-O", nullptr, kCastlingSquaresNotClear},
        {"", kWhite, "", "O-O#", nullptr, kUnknownNotation},
        // Cut to 8 characters before anything else.
        {kPromotionCapture, kWhite, "", "exd8Q+!?Z", "exd8Q+", 0},
        {"", kWhite, "", "Nf3!?!?Z", nullptr, kUnknownNotation},
    };
    for (const NotationCase& c : cases) {
        const std::string name =
            std::string(*c.placement ? c.placement : "initial") + " | " + c.line + " | " + c.token;
        TestPosition t;
        Prepare(t, c);
        BoardImage before, after;
        t.pos.copyImage(before, false);
        const int halfmoves = t.pos.halfmoveCount();
        const MoveError code = ApplyMoveToken(t.pos, c.token);
        const bool played = code == kNoMoveError;
        t.pos.copyImage(after, false);
        EXPECT_TRUE(testing::Consistent(t.pos)) << name;
        if (c.strict == nullptr) {
            EXPECT_FALSE(played) << name;
            EXPECT_EQ(code, c.code) << name << ": " << moveErrorText(code);
            EXPECT_EQ(before, after) << name;
            EXPECT_EQ(t.pos.halfmoveCount(), halfmoves) << name;
            continue;
        }
        ASSERT_TRUE(played) << name << ": " << moveErrorText(code);
        TestPosition expected;
        Prepare(expected, c);
        ASSERT_EQ(Play(expected.pos, c.strict), 0) << name << " as " << c.strict;
        BoardImage wanted;
        expected.pos.copyImage(wanted, false);
        EXPECT_EQ(after, wanted) << name;
        EXPECT_EQ(t.pos.halfmoveCount(), halfmoves + 1) << name;
        EXPECT_TRUE(t.pos.castlingFlags(kWhite) == expected.pos.castlingFlags(kWhite) &&
                    t.pos.castlingFlags(kBlack) == expected.pos.castlingFlags(kBlack))
            << name;
    }
}

TEST(ApplyMoveToken, FailedAttemptsKeepTheEnPassantMark) {
    TestPosition t;
    ASSERT_EQ(PlayLine(t.pos, "e4 d5 e5 f5"), "");
    EXPECT_NE(ApplyMoveToken(t.pos, "Nxd5"), kNoMoveError);  // fails through several attempts
    EXPECT_NE(ApplyMoveToken(t.pos, "exf6=Q"), kNoMoveError);
    EXPECT_EQ(ApplyMoveToken(t.pos, "ef"), kNoMoveError);
    EXPECT_EQ(testing::Placement(t.pos), "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR");
}

TEST(IsEnPassantRemark, RemarksBeginWithEpOrEDotP) {
    struct RemarkCase {
        const char* token;
        bool remark;
    };
    // Only the beginning counts and case matters: "ep." and "e.p." pass, "Ep" does not, and "e."
    // is too short to be a remark.
    const RemarkCase cases[] = {{"ep", true}, {"e.p", true}, {"e.p.", true},  {"ep.", true},
                                {"e", false}, {"e4", false}, {"exd6", false}, {"Ep", false},
                                {"", false},  {"e.", false}};
    for (const RemarkCase& c : cases) EXPECT_EQ(IsEnPassantRemark(c.token), c.remark) << c.token;
}

// The cursor every walker of a move text uses: tokens cut to 8 characters, numbered from 1,
// the end past the blank (the text's end for a last token without one), long tokens found
// past the first eight characters, the remark flag on the cut token.
TEST(MoveTokenCursor, TokensAsTheReplaysTakeThem) {
    struct Token {
        std::string_view text;
        // Offset in the whole text where the next token starts, counted on the uncut token.
        // "Qxe4+!!?! " has 9 characters and a blank, so its end is 10 although the token is cut to
        // 8. Of two blanks in a row the second closes an empty token, as in "e4  d5 ", where the
        // ends are 3, 4 and 7.
        std::size_t end;
        bool remark;
    };
    struct Case {
        std::string_view text;
        std::vector<Token> tokens;
    } cases[] = {
        {"", {}},
        {"e4 ", {{"e4", 3, false}}},
        {"e4 e5", {{"e4", 3, false}, {"e5", 5, false}}},
        {"exd6 e.p. Nc6 ", {{"exd6", 5, false}, {"e.p.", 10, true}, {"Nc6", 14, false}}},
        {"Qxe4+!!?! epNf3abcdefgh ", {{"Qxe4+!!?", 10, false}, {"epNf3abc", 24, true}}},
        {"e4  d5 ", {{"e4", 3, false}, {"", 4, false}, {"d5", 7, false}}},
    };
    for (const Case& c : cases) {
        MoveTokenCursor cursor(c.text);
        std::size_t k = 0;
        while (cursor.next()) {
            // Guards the indexing below when the cursor gives more tokens than expected.
            ASSERT_LT(k, c.tokens.size()) << c.text;
            EXPECT_EQ(cursor.token(), c.tokens[k].text) << c.text << " " << k;
            EXPECT_EQ(cursor.number(), k + 1) << c.text;
            EXPECT_EQ(cursor.end(), c.tokens[k].end) << c.text << " " << k;
            EXPECT_EQ(cursor.remarkLike(), c.tokens[k].remark) << c.text << " " << k;
            ++k;
        }
        // Catches a cursor that stops early, which the checks inside the loop cannot see.
        EXPECT_EQ(k, c.tokens.size()) << c.text;
        // Asking again after the end must still give false, not start over or run past the text.
        EXPECT_FALSE(cursor.next()) << c.text;
    }
}

TEST(ApplyMoveToken, RemarkAfterAnEnPassantCapture) {
    // The replay's order: ApplyMoveToken first, the remark test only when it fails.
    TestPosition t;
    ASSERT_EQ(PlayLine(t.pos, "e4 d5 e5 f5"), "");
    int halfmove = 0;
    // halfmove is raised before each try and taken back for a remark: 1 after "exf6", 2 and back
    // to 1 at "ep", 2 after "Nf6", 3 and back to 2 at "e.p".
    for (const char* token : {"exf6", "ep", "Nf6", "e.p"}) {
        ++halfmove;
        if (ApplyMoveToken(t.pos, token) == kNoMoveError) continue;
        EXPECT_TRUE(IsEnPassantRemark(token)) << token;
        --halfmove;
    }
    EXPECT_EQ(halfmove, 2);
    // Four halfmoves from the opening line and the two that played; the remarks added none.
    EXPECT_EQ(t.pos.halfmoveCount(), 6);
}

}  // namespace
}  // namespace korva
