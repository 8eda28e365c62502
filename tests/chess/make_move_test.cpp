/*
 * Plays tokens through parsing, resolution and making, and checks what is left behind: the board,
 * the passed-square mark, the castling flags, the halfmove count and the error code. Boards come
 * from SetBoard or from moves played with PlayLine, then Play takes the token in question and
 * gives 0 when it was made. A refused token must leave the position as it was, and one test relies
 * on this by playing on after a refusal.
 */
#include <gtest/gtest.h>

#include "chess/move_error.h"
#include "chess_test_util.h"

namespace korva {
namespace {

using testing::Placement;
using testing::Play;
using testing::PlayLine;
using testing::SetBoard;
using testing::Sq;
using testing::TestPosition;

struct MakeCase {
    const char* line;   // played first from the initial position
    const char* token;  // then this one
    int code;           // 0: made
};

TEST(MakeMove, MarksAndTheirTests) {
    // The suffix has to match what the move does. After f3 e5 g4 the queen move to h4 is mate:
    // without a suffix it is refused as an unindicated check, with "+" as an unannounced mate, and
    // only "++" is made. After e4 f5 the queen on h5 gives a check that g6 can answer, so there
    // "++" is refused and "+" is made.
    const MakeCase cases[] = {
        {"e4 f5", "Qh5", kCheckNotIndicated},
        {"e4 f5", "Qh5++", kKingNotMated},
        {"e4 f5", "Qh5+", 0},
        {"e4 f5 Qh5+", "Nc6", kKingIsChecked},
        {"e4 f5 Qh5+", "g6", 0},
        {"f3 e5 g4", "Qh4", kCheckNotIndicated},
        {"f3 e5 g4", "Qh4+", kUnannouncedMate},
        {"f3 e5 g4", "Qh4++", 0},
        {"e4 e5", "Nf3+", kKingNotChecked},
        {"e4 e5", "Nf3++", kKingNotChecked},
        {"e4 e5", "Nf3!?", 0},
        {"e4 e5 Nf3 d6 Bb5+ c6", "Bxc6+", 0},
        {"e4 e5 Nf3 d6 Bb5+ Nd7", "Nxe5", 0},  // the d7 knight is pinned, not the pawn
        {"e4 e5 Nf3 d6 Bb5+ Nd7 Nc3", "Nb6", kKingIsChecked},
        {"e4 e5 Ke2 Ke7", "Ke3", 0},
        {"e4 f5 exf5 g5", "fxg6", 0},                // en passant onto the marked g6
        {"e4 f5 exf5 g5 d3 h6", "fxg6", kNoVictim},  // the mark has gone
    };
    for (const MakeCase& c : cases) {
        TestPosition t;
        ASSERT_EQ(PlayLine(t.pos, c.line), "") << c.line;
        const int halfmoves = t.pos.halfmoveCount();
        // The image includes the mark bytes, so equal images also mean that a mark set by the last
        // move of c.line is still there after a refusal.
        BoardImage before, after;
        t.pos.copyImage(before, false);
        const CastlingFlags white = t.pos.castlingFlags(kWhite);
        const CastlingFlags black = t.pos.castlingFlags(kBlack);
        const int code = Play(t.pos, c.token);
        EXPECT_EQ(code, c.code) << c.line << " | " << c.token;
        t.pos.copyImage(after, false);
        // Tested for refused tokens too: the piece sets and the key have to agree with the squares
        // after a refusal just as after a made move.
        EXPECT_TRUE(testing::Consistent(t.pos)) << c.token;
        if (c.code != 0) {
            EXPECT_EQ(before, after) << c.token;
            EXPECT_EQ(t.pos.halfmoveCount(), halfmoves) << c.token;
            EXPECT_TRUE(white == t.pos.castlingFlags(kWhite) &&
                        black == t.pos.castlingFlags(kBlack))
                << c.token;
        } else {
            EXPECT_NE(before, after) << c.token;
            EXPECT_EQ(t.pos.halfmoveCount(), halfmoves + 1) << c.token;
        }
    }
}

TEST(MakeMove, TwoSquareAdvanceMarksThePassedSquare) {
    TestPosition t;
    ASSERT_EQ(Play(t.pos, "e4"), 0);
    EXPECT_EQ(t.pos.halfmoveCount(), 1);
    const SquareContent& e3 = t.pos.at(Sq("e3"));
    // The passed square stays empty. The mark consists of the side, which names the pawn that
    // passed, and passedMark.
    EXPECT_EQ(e3.kind, kEmpty);
    EXPECT_EQ(e3.side, kWhite);
    EXPECT_EQ(e3.passedMark, 1);
    EXPECT_EQ(t.pos.at(Sq("e4")).kind, kPawn);
    EXPECT_EQ(t.pos.at(Sq("e2")).kind, kEmpty);
    // A literal value, because ReferenceKey reads the same KeyWeights as the tests' expected key:
    // a changed weight table would still satisfy Consistent but fails here.
    EXPECT_EQ(t.pos.positionKey(), 61794);

    // The next move made clears it; a one-square advance sets none.
    ASSERT_EQ(Play(t.pos, "e6"), 0);
    // Both fields have to go back, or an empty square would still belong to White.
    EXPECT_EQ(t.pos.at(Sq("e3")).side, kNoSide);
    EXPECT_EQ(t.pos.at(Sq("e3")).passedMark, 0);
    EXPECT_EQ(t.pos.at(Sq("e6")).passedMark, 0);
}

TEST(MakeMove, EnPassantRemovesThePassedPawn) {
    TestPosition t;
    SetBoard(t.pos, "4k3/8/8/8/3p4/8/4P3/4K3");
    ASSERT_EQ(Play(t.pos, "e4"), 0);
    ASSERT_EQ(Play(t.pos, "dxe3"), 0);
    // The victim stood on e4, not on the target e3, so rank 4 must be empty as well.
    EXPECT_EQ(Placement(t.pos), "4k3/8/8/8/8/4p3/8/4K3");
    EXPECT_EQ(t.pos.at(Sq("e3")).passedMark, 0);
    // The capturing pawn's side replaces the White that the mark had left on this square.
    EXPECT_EQ(t.pos.at(Sq("e3")).side, kBlack);
}

TEST(MakeMove, RejectedMoveKeepsThePreviousMark) {
    TestPosition t;
    SetBoard(t.pos, "4k3/8/8/8/3p4/8/4P3/4K3");
    ASSERT_EQ(Play(t.pos, "e4"), 0);
    // A check mark on a quiet move is refused, and the board comes back with e3 marked.
    EXPECT_EQ(Play(t.pos, "d3+"), kKingNotChecked);
    EXPECT_EQ(t.pos.at(Sq("e3")).passedMark, 1);
    EXPECT_EQ(t.pos.at(Sq("e3")).side, kWhite);
    // This capture needs the restored mark: with e3 unmarked the same token is refused with
    // kNoVictim.
    EXPECT_EQ(Play(t.pos, "dxe3"), 0);
    EXPECT_EQ(Placement(t.pos), "4k3/8/8/8/8/4p3/8/4K3");
}

TEST(MakeMove, Promotion) {
    TestPosition t;
    // The black king on b7 is off the new queen's lines from g8 (rank 8, the g-file and the
    // diagonal through f7), so the token needs no "+".
    SetBoard(t.pos, "8/1k4P1/8/8/8/8/8/4K3");
    ASSERT_EQ(Play(t.pos, "g8Q"), 0);
    EXPECT_EQ(t.pos.at(Sq("g8")).kind, kQueen);
    EXPECT_EQ(t.pos.at(Sq("g8")).side, kWhite);
    EXPECT_EQ(t.pos.at(Sq("g7")).kind, kEmpty);

    SetBoard(t.pos, "5r2/1k4P1/8/8/8/8/8/4K3");
    ASSERT_EQ(Play(t.pos, "gxf8N"), 0);
    EXPECT_EQ(Placement(t.pos), "5N2/1k6/8/8/8/8/8/4K3");

    // With Black to move SetBoard starts the halfmove count at 1. The new rook on g1 attacks the
    // king on e1 across f1, so the token must carry "+".
    SetBoard(t.pos, "8/1k6/8/8/8/8/6p1/4K3", kBlack);
    ASSERT_EQ(Play(t.pos, "g1R+"), 0);
    EXPECT_EQ(Placement(t.pos), "8/1k6/8/8/8/8/8/4K1r1");
}

TEST(MakeMove, CastlingMovesBothPiecesAndSetsFlags) {
    TestPosition t;
    // SetBoard clears the castling flags, so both sides may still castle here.
    SetBoard(t.pos, "r3k2r/8/8/8/8/8/8/R3K2R");
    ASSERT_EQ(Play(t.pos, "O-O"), 0);
    EXPECT_EQ(Placement(t.pos), "r3k2r/8/8/8/8/8/8/R4RK1");
    EXPECT_EQ(t.pos.castlingFlags(kWhite).castled, 1);
    ASSERT_EQ(Play(t.pos, "O-O-O"), 0);
    EXPECT_EQ(Placement(t.pos), "2kr3r/8/8/8/8/8/8/R4RK1");
    EXPECT_EQ(t.pos.castlingFlags(kBlack).castled, 1);
    EXPECT_EQ(Play(t.pos, "Kg2"), 0);
    EXPECT_EQ(Play(t.pos, "Kc7"), 0);
    // After castling a rook leaving a1 sets nothing; castling again is refused all the same.
    EXPECT_EQ(Play(t.pos, "Rab1"), 0);
    EXPECT_EQ(t.pos.castlingFlags(kWhite).aRookMoved, 0);
    EXPECT_EQ(t.pos.castlingFlags(kWhite).kingMoved, 1);
    // Five halfmoves have been made, so this castling is asked for Black, whose king has castled
    // and then gone to c7. Parsing and resolving separately shows that the refusal comes from the
    // resolution.
    ParsedMove castling = t.pos.parseToken("O-O");
    ASSERT_EQ(castling.errorCode, kNoMoveError);
    EXPECT_EQ(t.pos.resolveMove(castling), kCastlingPiecesMoved);
}

TEST(MakeMove, RookThereAndBackStillCountsAsMoved) {
    TestPosition t;
    // After these ten halfmoves White is to move with king and rook on e1 and h1 and with f1 and
    // g1 empty. The board alone would allow castling; only the flag remembers the trip to g1.
    ASSERT_EQ(PlayLine(t.pos, "e4 e5 Nf3 Nc6 Bc4 Bc5 Rg1 Nf6 Rh1 d6"), "");
    EXPECT_EQ(t.pos.castlingFlags(kWhite).hRookMoved, 1);
    EXPECT_EQ(t.pos.castlingFlags(kWhite).aRookMoved, 0);
    EXPECT_EQ(t.pos.castlingFlags(kWhite).kingMoved, 0);
    EXPECT_EQ(Play(t.pos, "O-O"), kCastlingPiecesMoved);
}

TEST(MakeMove, KingMoveAndRookCapture) {
    TestPosition t;
    // The h8 rook is taken on its square: Black's flags do not change.
    SetBoard(t.pos, "r3k2r/8/8/8/8/8/8/R3K2R");
    ASSERT_EQ(Play(t.pos, "Rxh8+"), 0);
    // The capturing rook left h1, so the same move sets White's own flag.
    EXPECT_EQ(t.pos.castlingFlags(kWhite).hRookMoved, 1);
    EXPECT_EQ(t.pos.castlingFlags(kBlack).hRookMoved, 0);
    ASSERT_EQ(Play(t.pos, "Ke7"), 0);
    EXPECT_EQ(t.pos.castlingFlags(kBlack).kingMoved, 1);
    EXPECT_EQ(t.pos.castlingFlags(kBlack).aRookMoved, 0);
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// After a move has been made the position knows whether the side to move is in check, and a
// move then tests its own king only along a line opened through its source square.
TEST(MakeMove, OwnKingAfterAMadeMove) {
    struct LineCase {
        const char* placement;
        // The side that plays the first token of the line, not necessarily the one that plays the
        // tested token.
        Side toMove;
        const char* line;  // the last token is the one tested
        int code;
    };
    // En passant is the hard case, because two pawns leave one rank. With the king on a5, the rook
    // on h5 and pawns on e5 and d5, exd6 empties both d5 and e5 and opens the rank to the king,
    // while e6 leaves the pawn on d5 as a blocker. The pawn move e6 without a blocker is tried
    // straight after the setup and again after Kd8, so both starting states are covered.
    const LineCase cases[] = {
        {"4k3/4n3/8/8/8/8/8/K3R3", kWhite, "Ka2 Nc6", kKingIsChecked},
        {"4k3/4n3/8/8/8/8/8/K3R3", kWhite, "Ka2 Kd8", 0},
        {"4k3/4n3/8/8/8/8/8/K3R3", kWhite, "Ka2 Kf7", 0},
        {"4k3/2n1p3/8/8/8/8/8/K3R3", kWhite, "Ka2 Nd5", 0},
        {"4k3/3p4/8/K3P2r/8/8/8/8", kBlack, "d5 exd6", kKingIsChecked},  // en passant
        {"4k3/3p4/8/K3P2r/8/8/8/8", kBlack, "d5 e6", 0},
        {"4k3/8/8/K2pP2r/8/8/8/8", kWhite, "e6", 0},
        {"4k3/8/8/K3P2r/8/8/8/8", kWhite, "e6", kKingIsChecked},
        {"4k3/8/8/K3P2r/8/8/8/8", kBlack, "Kd8 e6", kKingIsChecked},
        // White is in check before its move (Black's "+" only says that it is).
        {"4k3/8/8/8/8/8/3P4/2K1r3", kBlack, "Kd8+ d4", kKingIsChecked},
        {"4k3/8/8/8/8/8/3P4/2K1r3", kBlack, "Kd8+ Kc2", 0},
        {"3k4/8/8/8/8/8/3P4/2K1r3", kBlack, "Ke8+ Kb2", 0},
        {"3k4/8/8/8/8/8/3P4/2K1r3", kBlack, "Ke8+ Kd1", kKingIsChecked},
    };
    for (const LineCase& c : cases) {
        TestPosition t;
        SetBoard(t.pos, c.placement, c.toMove);
        std::string_view line = c.line;
        // The line is split at its last blank: "d5 exd6" plays d5 as preparation and tests exd6. A
        // line without a blank, such as "e6", is tested directly on the board as set up.
        const std::size_t last = line.rfind(' ');
        if (last != std::string_view::npos) {
            ASSERT_EQ(PlayLine(t.pos, line.substr(0, last)), "") << c.line;
        }
        const std::string_view token =
            last == std::string_view::npos ? line : line.substr(last + 1);
        EXPECT_EQ(Play(t.pos, token), c.code) << c.placement << " | " << c.line;
        EXPECT_TRUE(testing::Consistent(t.pos)) << c.line;
    }
}

}  // namespace
}  // namespace korva
