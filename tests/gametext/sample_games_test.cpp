// Every game of the two sample collections is read and replayed to its end through the
// lenient notation, as the indexing does, and ends on the position an independent replay of
// the same game reached.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chess/chess_test_util.h"
#include "chess/move_error.h"
#include "console/console.h"
#include "console/scripted_console.h"
#include "gametext/game_reader.h"
#include "gametext/move_notation.h"

namespace korva {
namespace {

// The expected end of one game, tied to it only by order: the fixture rows carry a file name but
// no game number.
struct EndPosition {
    std::string placement;
    char toMove = 'w';
    int halfmoves = 0;
};

// Keeps the rows of one collection in fixture order. Extraction splits at whitespace, so no field
// may contain a blank. A fixture that can't be opened gives an empty list, which the caller's size
// check catches.
std::vector<EndPosition> EndPositionsOf(const std::string& file) {
    std::ifstream in(std::string(KORVA_FIXTURES) + "/gametext/sample_end_positions.txt");
    std::vector<EndPosition> ends;
    std::string name, placement, side;
    int halfmoves = 0;
    while (in >> name >> placement >> side >> halfmoves) {
        if (name == file) ends.push_back(EndPosition{placement, side[0], halfmoves});
    }
    return ends;
}

class SampleGames : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleGames, EveryGameReplaysToItsEnd) {
    const std::string file = GetParam();
    const std::vector<EndPosition> ends = EndPositionsOf(file);
    ASSERT_EQ(ends.size(), 300u);

    ScriptedConsole console;
    ConsoleBinding binding(console);
    GameReader reader;
    const Result<void, std::string> loaded =
        reader.LoadGameFile(std::string(KORVA_FIXTURES) + "/gametext/" + file);
    ASSERT_TRUE(loaded) << loaded.error();
    // With as many games as rows, the lookup at game - 1 below stays within the list.
    ASSERT_EQ(reader.recordCount(), 300);

    testing::TestPosition t;
    int remarks = 0;
    for (int game = 1; game <= reader.recordCount(); ++game) {
        const std::string moveText = reader.ExtractMoveText(game);
        t.pos.reset();
        int halfmove = 0;
        std::size_t at = 0;
        while (at < moveText.size()) {
            const std::size_t blank = moveText.find(' ', at);
            // Each token needs a blank after it, the last one too: "e4 e5 " yields tokens at 0 and
            // 3, then at becomes 6, the size, and the loop ends.
            ASSERT_NE(blank, std::string::npos) << "game " << game;
            const std::string_view token = std::string_view(moveText).substr(at, blank - at);
            at = blank + 1;
            ++halfmove;
            const MoveError code = ApplyMoveToken(t.pos, token);
            if (code == kNoMoveError) continue;
            // Asked only once the token has failed as a move. A remark is no halfmove, so the
            // count made before the attempt is taken back.
            if (IsEnPassantRemark(token)) {
                --halfmove;
                ++remarks;
                continue;
            }
            FAIL() << file << " game " << game << " halfmove " << halfmove << " " << token
                   << ": bad move : " << moveErrorText(code);
        }
        const EndPosition& end = ends[static_cast<std::size_t>(game - 1)];
        EXPECT_EQ(halfmove, end.halfmoves) << "game " << game;
        // The position's own count is checked beside the token count, so a token accepted without
        // advancing the position shows up.
        EXPECT_EQ(t.pos.halfmoveCount(), end.halfmoves) << "game " << game;
        EXPECT_EQ(testing::Placement(t.pos), end.placement) << "game " << game;
        EXPECT_EQ(t.pos.halfmoveCount() % 2 == 0 ? 'w' : 'b', end.toMove) << "game " << game;
    }
    // Sample2-rich writes an "ep" remark after some of its en-passant captures.
    EXPECT_EQ(remarks, file == "Sample2-rich.pgn" ? 7 : 0);
}

// Test names may hold only letters, digits and underscores, so seven characters are kept:
// "Sample2-rich.pgn" becomes "Sample2". Another collection must differ within those seven.
INSTANTIATE_TEST_SUITE_P(Collections, SampleGames,
                         ::testing::Values("Sample1.pgn", "Sample2-rich.pgn"),
                         [](const auto& row) { return std::string(row.param).substr(0, 7); });

}  // namespace
}  // namespace korva
