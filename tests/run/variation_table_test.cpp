#include "run/variation_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "run/quicksort.h"

namespace korva {
namespace {

struct Game {
    std::string moves;  // the whole move text
    int32_t matchDepth;
};

// The games in indexing order with their match depths.
struct GamesRun {
    KeyLine key;
    IndexedGames games;
    Matches matches;
};

GamesRun MakeRun(const std::vector<Game>& games, std::string keyText = {}) {
    GamesRun run;
    for (const Game& g : games) {
        GameEntry entry;
        entry.moveText = g.moves;
        entry.positionKeys.assign(1, 0);
        run.games.addGame(entry);
        run.matches.depths.push_back(g.matchDepth);
    }
    run.key.moveText = std::move(keyText);
    return run;
}

struct Survivor;
std::vector<Survivor> Survivors(const Variations& variations);

// The variations, made on one thread and on a pool: both the same.
Variations Build(const GamesRun& run);

TEST(TruncateMoveText, KeepsTheFirstHalfmovesWithTheirBlanks) {
    struct Case {
        std::string text;
        int32_t n;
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

// The order of equal elements is the quicksort's own, step for step: three equal keys come
// out B, A, C (the pivot fixed at the start, the loop ending once j is no longer above i).
TEST(Quicksort, OrdersEqualElementsAsItAlwaysHas) {
    struct Item {
        int key;
        char name;
    };
    std::vector<Item> items = {{1, 'A'}, {1, 'B'}, {1, 'C'}};
    Quicksort(items, 1, 3, [](const Item& a, const Item& b) { return a.key < b.key; });
    std::string names;
    for (const Item& item : items) names += item.name;
    EXPECT_EQ(names, "BAC");
}

TEST(Quicksort, SortsManyTextsWithRepeats) {
    std::mt19937 random(7);
    const char* tokens[] = {"e4 ", "d4 ", "Nf3 ", "c4 ", ""};
    std::vector<std::string> texts;
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        int length = static_cast<int>(random() % 4);
        for (int k = 0; k < length; ++k) text += tokens[random() % 4];
        texts.push_back(text);
    }
    Quicksort(texts, 1, static_cast<int>(texts.size()),
              [](const std::string& a, const std::string& b) { return a < b; });
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
}

// On a pool the sort leaves every element where the one-thread sort leaves it, equal ones
// included, and the variations are the same.
// The first partition, shared out over the pool, is put to inputs that make Hoare's loop end
// in each of its ways: many equal keys, two keys, one key, already in order, in reverse order,
// and the pivot alone where it belongs.
TEST(Quicksort, OnAPoolAsOnOneThread) {
    std::mt19937 random(11);
    auto byKey = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return a.first < b.first;
    };
    const int size = 200000;
    const std::function<int(int)> keys[] = {
        [&](int) { return static_cast<int>(random() % 500); },
        [&](int) { return static_cast<int>(random() % 2); },
        [](int) { return 7; },
        [](int n) { return n / 3; },
        [](int n) { return -n; },
        [](int n) { return n < size / 2 ? n % 1000 : 100000 + n % 1000; },
    };
    WorkerPool pool(5);
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        std::vector<std::pair<int, int>> items;  // key and place: only the key is compared
        for (int n = 0; n < size; ++n) items.emplace_back(keys[k](n), n);
        for (int hi : {size, 70000, 5000, 1}) {
            std::vector<std::pair<int, int>> expected = items;
            Quicksort(expected, 1, hi, byKey);
            std::vector<std::pair<int, int>> many = items;
            ParallelQuicksort(many, 1, hi, byKey, pool);
            EXPECT_EQ(many, expected) << "keys " << k << " hi " << hi;
        }
    }
}

struct Survivor {
    std::string text;
    int64_t total, exact;
    int64_t game;
    bool operator==(const Survivor&) const = default;
};

std::vector<Survivor> Survivors(const Variations& variations) {
    std::vector<Survivor> survivors;
    for (const Variation& v : variations.entries) {
        survivors.push_back({v.moves, v.totalCount, v.exactCount, v.game});
    }
    return survivors;
}

void PrintTo(const Survivor& s, std::ostream* os) {
    *os << "{\"" << s.text << "\", " << s.total << ", " << s.exact << ", game " << s.game << "}";
}

Variations Build(const GamesRun& run) {
    Variations one = BuildVariations(run.key, run.games, run.matches);
    WorkerPool pool(3);
    const Variations many = BuildVariations(run.key, run.games, run.matches, &pool);
    EXPECT_EQ(Survivors(many), Survivors(one));
    EXPECT_EQ(many.keyEntry, one.keyEntry);
    EXPECT_EQ(many.longestText, one.longestText);
    EXPECT_EQ(many.maxTotalCount, one.maxTotalCount);
    EXPECT_EQ(many.maxExactCount, one.maxExactCount);
    return one;
}

// Many games, many equal texts and texts inside others, over many chunks of the pool.
TEST(BuildVariations, ManyGamesOnAPool) {
    std::mt19937 random(5);
    const char* tokens[] = {"e4 ", "c5 ", "Nf3 ", "d6 ", "d4 "};
    std::vector<Game> games;
    for (int n = 0; n < 60000; ++n) {
        std::string text;
        const int length = static_cast<int>(random() % 5);
        for (int k = 0; k < length; ++k) text += tokens[random() % 5];
        games.push_back({text, length});
    }
    const Variations variations = Build(MakeRun(games, "e4 c5 Nf3 d6 "));
    EXPECT_GT(variations.entries.size(), 100u);
}

TEST(BuildVariations, WorkedExample) {
    const GamesRun run = MakeRun(
        {
            {"e4 e5 Nf3 Nc6 Bb5 ", 4},  // G1
            {"Nf3 Nc6 e4 e5 Bc4 ", 4},  // G2
            {"e4 e5 Nf3 d6 d4 ", 3},    // G3
            {"e4 c5 Nf3 ", 1},          // G4
            {"d4 d5 ", 0},              // G5
        },
        "e4 e5 Nf3 Nc6 ");
    const Variations variations = Build(run);
    // Sorted: G5 (unmatched, empty), G2, G4 (merged into G3), G3 (merged into G1), G1.
    EXPECT_EQ(Survivors(variations),
              (std::vector<Survivor>{{"Nf3 Nc6 e4 e5 ", 1, 1, 2}, {"e4 e5 Nf3 Nc6 ", 3, 1, 1}}));
    EXPECT_EQ(variations.entries[1].joinsAt, 4);
    EXPECT_EQ(variations.longestText, 14u);
    EXPECT_EQ(variations.maxTotalCount, 3);
    EXPECT_EQ(variations.maxExactCount, 1);
    EXPECT_EQ(variations.keyEntry, std::optional<std::size_t>{1});
    // The games themselves are not changed.
    EXPECT_EQ(run.games.game(3).moveText, "e4 e5 Nf3 d6 d4 ");
}

TEST(BuildVariations, Merges) {
    struct Case {
        const char* name;
        std::vector<Game> games;
        std::vector<Survivor> survivors;
        int64_t maxTotal, maxExact;
    } cases[] = {
        {"same moves, same depth",
         {{"e4 e5 Nf3 ", 2}, {"e4 e5 Bc4 ", 2}},
         {{"e4 e5 ", 2, 2, 1}},
         2,
         2},
        {"shorter depth into longer",
         {{"e4 e5 Nf3 ", 3}, {"e4 e5 d4 ", 2}},
         {{"e4 e5 Nf3 ", 2, 1, 1}},
         2,
         1},
        {"only into the first of two longer texts",
         {{"e4 e5 Nf3 ", 3}, {"e4 e5 Nc3 ", 3}, {"e4 e5 Bc4 ", 2}},
         {{"e4 e5 Nc3 ", 2, 1, 2}, {"e4 e5 Nf3 ", 1, 1, 1}},
         2,
         1},
        {"found later inside its successor",
         {{"d3 e5 c3 Nf6 ", 3}, {"c3 e5 ", 1}},
         {{"d3 e5 c3 ", 2, 1, 1}},
         2,
         1},
        {"no merge",
         {{"e4 e5 ", 2}, {"d4 d5 ", 2}},
         {{"d4 d5 ", 1, 1, 2}, {"e4 e5 ", 1, 1, 1}},
         0,
         0},
        {"chain", {{"e4 ", 1}, {"e4 e5 ", 2}, {"e4 e5 Nf3 ", 3}}, {{"e4 e5 Nf3 ", 3, 1, 3}}, 3, 1},
        // Bytes compare as unsigned values, as a zero-terminated comparison does.
        {"byte order",
         {{"\xBD ", 1}, {"e4 ", 1}, {"Nf3 ", 1}},
         {{"Nf3 ", 1, 1, 3}, {"e4 ", 1, 1, 2}, {"\xBD ", 1, 1, 1}},
         0,
         0},
    };
    for (const Case& c : cases) {
        const Variations variations = Build(MakeRun(c.games));
        EXPECT_EQ(Survivors(variations), c.survivors) << c.name;
        EXPECT_EQ(variations.maxTotalCount, c.maxTotal) << c.name;
        EXPECT_EQ(variations.maxExactCount, c.maxExact) << c.name;
    }
}

TEST(BuildVariations, KeyEntryAndLongestText) {
    // The longest cut text belongs to an entry merged away later; no survivor lies within
    // the key text.
    Variations variations =
        Build(MakeRun({{"e4 e5 Nf3 Nc6 ", 4}, {"e4 e5 Nf3 Nc6 Bb5 ", 5}}, "d4 d5 "));
    EXPECT_EQ(variations.longestText, 18u);
    EXPECT_EQ(variations.keyEntry, std::nullopt);

    // The last entry whose text lies within the key text wins.
    variations = Build(MakeRun({{"e4 ", 1}, {"e4 c5 ", 2}, {"Nf3 ", 1}}, "e4 c5 Nf3 "));
    // Sorted: Nf3, e4 (merged into e4 c5), e4 c5.
    EXPECT_EQ(variations.keyEntry, std::optional<std::size_t>{1});
    EXPECT_TRUE(variations.isKeyEntry(1));
    EXPECT_FALSE(variations.isKeyEntry(0));
}

TEST(BuildVariations, NoGames) {
    const Variations variations = Build(MakeRun({}));
    EXPECT_TRUE(variations.entries.empty());
    EXPECT_EQ(variations.longestText, 0u);
    EXPECT_EQ(variations.keyEntry, std::nullopt);
}

}  // namespace
}  // namespace korva
