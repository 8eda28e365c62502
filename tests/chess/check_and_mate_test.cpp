/*
 * Boards placed by hand and short games check the questions a position answers about its kings:
 * whether a side is in check, which pieces give the check, and whether it is mate. Each row gets a
 * fresh TestPosition, filled by SetBoard from a FEN placement or by PlayLine from a move list, and
 * is then queried. The mate rows assert a check first, because isMated is a question about a king
 * already attacked. The last test feeds in positions that break the rules the queries rest on and
 * tells the resulting BrokenInvariant exceptions apart by their reference numbers.
 */
#include <gtest/gtest.h>

#include "chess/broken_invariant.h"
#include "chess_test_util.h"

namespace korva {
namespace {

using testing::PlayLine;
using testing::SetBoard;
using testing::Sq;
using testing::TestPosition;

struct CheckCase {
    const char* name;
    const char* placement;
    // A square name such as "e3", or "" for no mark. The rows are loaded with White to move, so
    // the mark belongs to Black.
    const char* mark;
    // The side whose king is asked about, which need not be the side to move.
    Side side;
    bool check;
};

TEST(InCheck, Table) {
    const CheckCase cases[] = {
        {"initial White", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "", kWhite, false},
        {"initial Black", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "", kBlack, false},
        {"black pawn in front", "4k3/8/8/3p4/4K3/8/8/8", "", kWhite, true},
        {"black pawn behind", "4k3/8/8/8/4K3/3p4/8/8", "", kWhite, false},
        {"black pawn straight ahead", "4k3/8/8/4p3/4K3/8/8/8", "", kWhite, false},
        {"white pawn below black king", "8/8/8/4k3/3P4/8/8/4K3", "", kBlack, true},
        {"white pawn above black king", "8/8/3P4/4k3/8/8/8/4K3", "", kBlack, false},
        {"rook on the file", "4r2k/8/8/8/8/8/8/4K3", "", kWhite, true},
        {"rook behind a piece", "4r2k/8/8/8/4N3/8/8/4K3", "", kWhite, false},
        {"rook behind own piece", "4r2k/8/4b3/8/8/8/8/4K3", "", kWhite, false},
        {"rook across a marked square", "4r2k/8/8/8/8/8/8/4K3", "e3", kWhite, true},
        {"queen on the diagonal", "7k/8/8/q7/8/8/8/4K3", "", kWhite, true},
        {"bishop on a straight line", "4b2k/8/8/8/8/8/8/4K3", "", kWhite, false},
        {"rook on a diagonal", "7k/8/8/8/r7/8/8/4K3", "", kWhite, false},
        {"own queen on the line", "4Q2k/8/8/8/8/8/8/4K3", "", kWhite, false},
        {"knight", "7k/8/8/8/8/3n4/8/4K3", "", kWhite, true},
        {"knight one square off", "7k/8/8/8/8/4n3/8/4K3", "", kWhite, false},
        {"kings side by side", "8/8/8/8/8/8/4k3/4K3", "", kWhite, true},
        {"kings diagonal", "8/8/8/8/8/5k2/4K3/8", "", kBlack, true},
    };
    for (const CheckCase& c : cases) {
        TestPosition t;
        // The marked square stays empty in kind and only gets a side and a passed mark. With the
        // rook on e8, the king on e1 and e3 marked, the rook's line must run through e3 as through
        // a plain empty square.
        SetBoard(t.pos, c.placement, kWhite, c.mark);
        EXPECT_EQ(t.pos.inCheck(c.side), c.check) << c.name;
        // No row has two checkers, so the list must hold exactly one entry when inCheck is true
        // and none when it is false.
        EXPECT_EQ(t.pos.attackers(c.side).count, c.check ? 1 : 0) << c.name;
    }
}

TEST(InCheck, ListsAttackersInGroupOrder) {
    TestPosition t;
    // Black king e8: knight f6 and bishop b5 (a discovered check).
    SetBoard(t.pos, "4k3/8/5N2/1B6/8/8/8/4K3");
    EXPECT_TRUE(t.pos.inCheck(kBlack));
    const AttackerList attackers = t.pos.attackers(kBlack);
    ASSERT_EQ(attackers.count, 2);
    // The order is part of the result: the bishop on b5 must come before the knight on f6, so a
    // changed search order fails here even if the same two pieces are found.
    EXPECT_EQ(attackers.entries[0].kind, kBishop);
    EXPECT_EQ(attackers.entries[0].square, Sq("b5"));
    EXPECT_EQ(attackers.entries[1].kind, kKnight);
    EXPECT_EQ(attackers.entries[1].square, Sq("f6"));
}

struct MateCase {
    const char* name;
    const char* placement;  // or a line from the initial position when it begins with "1."
    Side side;
    bool mated;
};

TEST(IsMated, Table) {
    const MateCase cases[] = {
        {"fool's mate", "1. f3 e5 g4 Qh4++", kWhite, true},
        {"scholar's mate", "1. e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7++", kBlack, true},
        {"back rank", "3R2k1/5ppp/8/8/8/8/8/6K1", kBlack, true},
        {"back rank, king can step up", "3R2k1/5pp1/8/8/8/8/8/6K1", kBlack, false},
        {"back rank, rook can take", "r2R2k1/5ppp/8/8/8/8/8/6K1", kBlack, false},
        {"back rank, bishop interposes", "3R2k1/4bppp/8/8/8/8/8/6K1", kBlack, false},
        {"king takes the unprotected checker", "6k1/5pQp/8/8/8/8/8/6K1", kBlack, false},
        {"king cannot take the protected checker", "6k1/5pQp/8/8/8/8/8/B5K1", kBlack, true},
        {"double check, capturable knight", "3qkb2/3p1p2/3N4/8/8/8/8/4R1K1", kBlack, true},
        {"pawn checker, knight takes it", "1n1bkb2/3Ppp2/8/8/B7/8/8/6K1", kBlack, false},
        {"pawn checker, nothing takes it", "3bkb2/3Ppp2/8/8/B7/8/8/6K1", kBlack, true},
        {"pinned interposer still parries", "R5k1/6pp/4n3/6N1/2B5/8/8/K7", kBlack, false},
        // King b2 walled in, bishop e5 checks over d4 and c3; only the d-pawn can interpose.
        {"double step over a free square parries", "7k/8/8/4b3/8/PP6/PKBP4/RRN5", kWhite, false},
        {"double step over a blocked square", "7k/8/8/4b3/8/PP1p4/PKBP4/RRN5", kWhite, true},
        {"single step parries", "7k/8/8/4b3/8/PP1P4/PKB5/RRN5", kWhite, false},
    };
    for (const MateCase& c : cases) {
        TestPosition t;
        std::string_view placement = c.placement;
        // The blank after the dot matters: "1n1bkb2/..." also begins with a 1 but is a placement.
        // Dropping three characters leaves "f3 e5 g4 Qh4++", tokens that PlayLine can take.
        if (placement.substr(0, 3) == "1. ") {
            ASSERT_EQ(PlayLine(t.pos, placement.substr(3)), "") << c.name;
        } else {
            SetBoard(t.pos, placement);
        }
        // ASSERT ends the whole test at a row without a check, so a mistyped placement does not
        // show up as a wrong mate answer.
        ASSERT_TRUE(t.pos.inCheck(c.side)) << c.name;
        BoardImage before, after;
        // isMated has to leave the board as it found it. The image shows squares and marks;
        // Consistent below adds the piece sets, which the image does not contain.
        t.pos.copyImage(before, false);
        EXPECT_EQ(t.pos.isMated(c.side), c.mated) << c.name;
        t.pos.copyImage(after, false);
        EXPECT_EQ(before, after) << c.name;
        EXPECT_TRUE(testing::Consistent(t.pos)) << c.name;
    }
}

// A broken position is an inconsistency with a fixed reference.
template <typename F>
int32_t ReferenceOfLogicError(F&& step) {
    try {
        step();
    } catch (const BrokenInvariant& broken) {
        // The message and the number are the same for each broken position tested here, so only
        // the reference tells which condition was hit.
        EXPECT_STREQ(broken.codedMessage(), "9---Logic Error");
        EXPECT_EQ(broken.number(), 999);
        return broken.reference();
    }
    // Reached only when the step returned normally. The 0 returned next then fails the caller's
    // comparison too, since no expected reference is 0.
    ADD_FAILURE() << "no logic error";
    return 0;
}

TEST(CheckAndMate, BrokenPositionsAreLogicErrors) {
    {
        TestPosition t;
        SetBoard(t.pos, "4k3/8/8/8/8/8/8/8");
        EXPECT_EQ(ReferenceOfLogicError([&] { t.pos.inCheck(kWhite); }), 5019);
        EXPECT_EQ(ReferenceOfLogicError([&] { t.pos.attackers(kWhite); }), 5019);
    }
    {
        TestPosition t;
        SetBoard(t.pos, "4k3/8/8/8/8/8/8/8");
        // The same board without a white king gives 5040 here and 5019 above, so the reference
        // also tells which question was asked.
        EXPECT_EQ(ReferenceOfLogicError([&] { t.pos.isMated(kWhite); }), 5040);
    }
    {
        // isMated asked although nothing attacks the king (and it has no escape).
        TestPosition t;
        // The king on a1 is shut in by its own pawns on a2 and b2 and its bishop on b1.
        SetBoard(t.pos, "k7/8/8/8/8/8/PP6/KB6");
        EXPECT_EQ(ReferenceOfLogicError([&] { t.pos.isMated(kWhite); }), 5050);
    }
    {
        // Two White kings: the check test looks at the first in image order (a1, checked by
        // the rook), the mate test at the last (d4), which the rook's line does not reach.
        TestPosition t;
        SetBoard(t.pos, "8/8/8/r7/3K4/8/8/K7");
        EXPECT_EQ(ReferenceOfLogicError([&] { t.pos.isMated(kWhite); }), 5030);
    }
    {
        TestPosition t;
        ParsedMove move;  // a kind no token gives
        // File and Rank count from 0, so 4 and 3 name e4.
        move.targetFile = File(4);
        move.targetRank = Rank(3);
        EXPECT_EQ(ReferenceOfLogicError([&] { t.pos.resolveMove(move); }), 5060);
    }
}

}  // namespace
}  // namespace korva
