#include "run/variation_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korva {
namespace {

struct Game {
    std::string moves;  // the whole move text
    int matchDepth;
};

// A table in indexing order; halfmoves is the text's own length.
GameTable MakeTable(const std::vector<Game>& games, std::string keyText = {}) {
    GameTable table;
    for (const Game& g : games) {
        auto entry = std::make_unique<GameEntry>();
        entry->moveText = g.moves;
        entry->matchDepth = static_cast<int16_t>(g.matchDepth);
        table.games.push_back(std::move(entry));
    }
    table.keyText = std::move(keyText);
    return table;
}

std::vector<const GameEntry*> Order(const GameTable& table) {
    std::vector<const GameEntry*> order;
    for (const auto& entry : table.games) order.push_back(entry.get());
    return order;
}

TEST(TruncateMoveText, KeepsTheFirstHalfmovesWithTheirBlanks) {
    struct Case {
        std::string text;
        int n;
        std::string cut;
        std::vector<uint32_t> remarkLikeMoves = {};
    } cases[] = {
        {"e4 e5 Nf3 Nc6 ", 2, "e4 e5 "},
        {"e4 e5 Nf3 Nc6 ", 4, "e4 e5 Nf3 Nc6 "},
        {"e4 e5 Nf3 Nc6 ", 0, ""},
        // En-passant remarks do not count as halfmoves and stay inside the kept part.
        {"e4 Nf6 e5 d5 exd6 ep Nc6 ", 5, "e4 Nf6 e5 d5 exd6 "},
        {"e4 Nf6 e5 d5 exd6 ep Nc6 ", 6, "e4 Nf6 e5 d5 exd6 ep Nc6 "},
        {"e4 Nf6 e5 d5 exd6 e.p Nc6 Nf3 ", 6, "e4 Nf6 e5 d5 exd6 e.p Nc6 "},
        // A token that looks like a remark but was played as a move is a halfmove.
        {"e4 epe5 Nf3 Nc6 Bb5 ", 4, "e4 epe5 Nf3 Nc6 ", {2}},
        {"e4 e5 ep epf3 Nc6 ", 3, "e4 e5 ep epf3 ", {4}},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        TruncateMoveText(text, c.n, c.remarkLikeMoves);
        EXPECT_EQ(text, c.cut) << c.text << " cut to " << c.n;
    }
}

TEST(TextLess, PlainByteOrder) {
    GameEntry empty, upper, lower, shorter, longer;
    upper.moveText = "Nf3 ";
    lower.moveText = "e4 ";
    shorter.moveText = "e4 e5 ";
    longer.moveText = "e4 e5 Nf3 ";
    EXPECT_TRUE(TextLess(empty, upper));
    EXPECT_FALSE(TextLess(empty, empty));
    EXPECT_TRUE(TextLess(upper, lower));  // N sorts before e
    EXPECT_TRUE(TextLess(shorter, longer));
    EXPECT_FALSE(TextLess(longer, shorter));
    GameEntry high;
    high.moveText = "\xBD ";  // bytes compare as unsigned values
    EXPECT_TRUE(TextLess(lower, high));
}

TEST(SortEntries, OrdersEqualTextsAsTheQuicksortDoes) {
    // Three equal texts: the pivot fixed at the start and the loop that ends once j is no
    // longer above i give the order B, A, C.
    GameTable table = MakeTable({{"x ", 0}, {"x ", 0}, {"x ", 0}});
    auto before = Order(table);
    SortEntries(table, 1, 3);
    auto after = Order(table);
    EXPECT_EQ(after, (std::vector<const GameEntry*>{before[1], before[0], before[2]}));
}

TEST(SortEntries, SortsManyTextsWithRepeats) {
    std::mt19937 random(7);
    const char* tokens[] = {"e4 ", "d4 ", "Nf3 ", "c4 ", ""};
    std::vector<Game> games;
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        int length = static_cast<int>(random() % 4);
        for (int k = 0; k < length; ++k) text += tokens[random() % 4];
        games.push_back({text, 0});
    }
    GameTable table = MakeTable(games);
    SortEntries(table, 1, table.count());
    for (int j = 1; j < table.count(); ++j) {
        ASSERT_FALSE(TextLess(table.game(j + 1), table.game(j))) << "at " << j;
    }
}

TEST(BuildVariationTable, WorkedExample) {
    GameTable table = MakeTable(
        {
            {"e4 e5 Nf3 Nc6 Bb5 ", 4},  // G1
            {"Nf3 Nc6 e4 e5 Bc4 ", 4},  // G2
            {"e4 e5 Nf3 d6 d4 ", 3},    // G3
            {"e4 c5 Nf3 ", 1},          // G4
            {"d4 d5 ", 0},              // G5
        },
        "e4 e5 Nf3 Nc6 ");
    auto g = Order(table);
    VariationResults results = BuildVariationTable(table);

    EXPECT_EQ(Order(table), (std::vector<const GameEntry*>{g[4], g[1], g[3], g[2], g[0]}));
    EXPECT_EQ(results.longestText, 14);
    EXPECT_EQ(results.maxTotalCount, 3);
    EXPECT_EQ(results.maxExactCount, 1);
    EXPECT_EQ(table.keyEntry, 5);

    struct Expected {
        std::string text;
        int total, exact;
    } expected[] = {
        {"", 1, 1},                // G5, unmatched
        {"Nf3 Nc6 e4 e5 ", 1, 1},  // G2 survives
        {"", 1, 1},                // G4 merged into G3
        {"", 2, 1},                // G3 merged into G1
        {"e4 e5 Nf3 Nc6 ", 3, 1},  // G1 survives
    };
    for (int j = 1; j <= 5; ++j) {
        const GameEntry& entry = table.game(j);
        const Expected& e = expected[j - 1];
        EXPECT_EQ(entry.moveText, e.text) << "entry " << j;
        EXPECT_EQ(entry.totalCount, e.total) << "entry " << j;
        EXPECT_EQ(entry.exactCount, e.exact) << "entry " << j;
    }
}

struct Survivor {
    std::string text;
    int total, exact;
    bool operator==(const Survivor&) const = default;
};

std::vector<Survivor> Survivors(const GameTable& table) {
    std::vector<Survivor> survivors;
    for (int j = 1; j <= table.count(); ++j) {
        const GameEntry& e = table.game(j);
        if (!e.moveText.empty()) survivors.push_back({e.moveText, e.totalCount, e.exactCount});
    }
    return survivors;
}

void PrintTo(const Survivor& s, std::ostream* os) {
    *os << "{\"" << s.text << "\", " << s.total << ", " << s.exact << "}";
}

TEST(BuildVariationTable, Merges) {
    struct Case {
        const char* name;
        std::vector<Game> games;
        std::vector<Survivor> survivors;
        int maxTotal, maxExact;
    } cases[] = {
        {"same moves, same depth",
         {{"e4 e5 Nf3 ", 2}, {"e4 e5 Bc4 ", 2}},
         {{"e4 e5 ", 2, 2}},
         2,
         2},
        {"shorter depth into longer",
         {{"e4 e5 Nf3 ", 3}, {"e4 e5 d4 ", 2}},
         {{"e4 e5 Nf3 ", 2, 1}},
         2,
         1},
        {"only into the first of two longer texts",
         {{"e4 e5 Nf3 ", 3}, {"e4 e5 Nc3 ", 3}, {"e4 e5 Bc4 ", 2}},
         {{"e4 e5 Nc3 ", 2, 1}, {"e4 e5 Nf3 ", 1, 1}},
         2,
         1},
        {"found later inside its successor",
         {{"d3 e5 c3 Nf6 ", 3}, {"c3 e5 ", 1}},
         {{"d3 e5 c3 ", 2, 1}},
         2,
         1},
        {"no merge", {{"e4 e5 ", 2}, {"d4 d5 ", 2}}, {{"d4 d5 ", 1, 1}, {"e4 e5 ", 1, 1}}, 0, 0},
        {"chain", {{"e4 ", 1}, {"e4 e5 ", 2}, {"e4 e5 Nf3 ", 3}}, {{"e4 e5 Nf3 ", 3, 1}}, 3, 1},
    };
    for (const Case& c : cases) {
        GameTable table = MakeTable(c.games);
        VariationResults results = BuildVariationTable(table);
        EXPECT_EQ(Survivors(table), c.survivors) << c.name;
        EXPECT_EQ(results.maxTotalCount, c.maxTotal) << c.name;
        EXPECT_EQ(results.maxExactCount, c.maxExact) << c.name;
    }
}

TEST(BuildVariationTable, KeyEntryAndLongestText) {
    // The longest cut text belongs to an entry merged away later; no survivor lies within
    // the key text.
    GameTable table = MakeTable({{"e4 e5 Nf3 Nc6 ", 4}, {"e4 e5 Nf3 Nc6 Bb5 ", 5}}, "d4 d5 ");
    VariationResults results = BuildVariationTable(table);
    EXPECT_EQ(results.longestText, 18);
    EXPECT_EQ(table.keyEntry, 0);

    // The last entry whose text lies within the key text wins.
    GameTable second = MakeTable({{"e4 ", 1}, {"e4 c5 ", 2}, {"Nf3 ", 1}}, "e4 c5 Nf3 ");
    BuildVariationTable(second);
    // Sorted: Nf3, e4 (merged into e4 c5), e4 c5.
    EXPECT_EQ(second.keyEntry, 3);
}

TEST(BuildVariationTable, EmptyTable) {
    GameTable table;
    VariationResults results = BuildVariationTable(table);
    EXPECT_EQ(results.longestText, 0);
    EXPECT_EQ(table.keyEntry, 0);
}

}  // namespace
}  // namespace korva
