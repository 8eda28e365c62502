#include "reports/result_json.h"

#include <gtest/gtest.h>

#include <string>

#include "chess/position.h"
#include "reports/map_layout.h"
#include "reports/utf8_text.h"
#include "run/key_line.h"

namespace korva {
namespace {

TEST(Utf8OrLatin1, ValidSequencesStayOtherBytesAreLatin1) {
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"Nf3", "Nf3"},
        {"R\xC3\xA9ti", "R\xC3\xA9ti"},                            // valid two-byte sequence
        {"R\xE9ti", "R\xC3\xA9ti"},                                // Latin-1 e acute
        {"\xBD-\xBD", "\xC2\xBD-\xC2\xBD"},                        // the one-half bytes
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},                          // the euro sign, three bytes
        {"\xE2\x82", "\xC3\xA2\xC2\x82"},                          // a sequence cut short
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                          // an overlong form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},              // a surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                  // four bytes
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // above U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8OrLatin1(c.bytes), c.utf8);
}

AnalysisModel SmallModel() {
    AnalysisModel m;
    m.keyFile = "Key\xE9.txt";
    m.keyMoves = {"e4"};
    m.keyHalfmoves = 1;
    m.positions = {{0, "8/8/8/8/8/8/8/K6k w - - 0 1", 2}, {1, "8/8/8/8/8/8/K7/7k b - - 0 1", 1}};
    m.keyFen = m.positions.back().fen;
    m.files.push_back({"a<b>.pgn", 3, 2, {1, 0, 0, 0, 0}, {"Error in game text </script>"}});
    m.gamesIndexed = 2;
    m.gamesMatched = 1;
    m.gamesAtLineEnd = 1;
    m.variations.push_back({{"e4"}, 1, 1, 1, true, {1, 0, 0, 0}, {}, {}});
    m.summary.push_back(
        {"a", 2, "1...", "8/8/8/8/8/8/K7/7k b - - 0 1", true, {{"c5", 1, {0, 0, 1, 0}}}});
    return m;
}

// The keys in their order, two-space indentation, null for what is absent, game text made
// UTF-8 and "<" written as an escape.
TEST(ResultJsonText, KeysInOrderIndentedByTwo) {
    const std::string expected = R"({
  "format": "korva-result",
  "version": 1,
  "key": {
    "file": "Key\u00e9.txt",
    "moves": [
      "e4"
    ],
    "halfmoves": 1,
    "fen": "8/8/8/8/8/8/K7/7k b - - 0 1",
    "positions": [
      {
        "halfmove": 0,
        "fen": "8/8/8/8/8/8/8/K6k w - - 0 1",
        "games": 2
      },
      {
        "halfmove": 1,
        "fen": "8/8/8/8/8/8/K7/7k b - - 0 1",
        "games": 1
      }
    ]
  },
  "settings": {
    "perspective": "both",
    "limits": "classic",
    "strict": true,
    "min_games": 1,
    "filters": {
      "player": null,
      "color": null,
      "min_elo": null,
      "max_elo": null,
      "since": null,
      "until": null,
      "speed": null
    }
  },
  "files": [
    {
      "name": "a\u003cb>.pgn",
      "games_read": 3,
      "games_indexed": 2,
      "left_out": {
        "too_long": 1,
        "set_up": 0,
        "no_moves": 0,
        "bad_move": 0,
        "filtered": 0
      },
      "notices": [
        "Error in game text \u003c/script>"
      ]
    }
  ],
  "totals": {
    "games_indexed": 2,
    "games_matched": 1,
    "games_at_line_end": 1
  },
  "variations": [
    {
      "moves": [
        "e4"
      ],
      "joins_at": 1,
      "total": 1,
      "exact": 1,
      "key_entry": true,
      "results": {
        "white": 1,
        "draw": 0,
        "black": 0,
        "unknown": 0
      }
    }
  ],
  "left_out_variations": {
    "variations": 0,
    "games": 0
  },
  "summary": [
    {
      "label": "a",
      "halfmove": 2,
      "move_number": "1...",
      "fen": "8/8/8/8/8/8/K7/7k b - - 0 1",
      "on_key_line": true,
      "departures": [
        {
          "move": "c5",
          "games": 1,
          "results": {
            "white": 0,
            "draw": 0,
            "black": 1,
            "unknown": 0
          }
        }
      ]
    }
  ]
}
)";
    // nlohmann writes non-ASCII as it is: the e acute is the two bytes C3 A9.
    std::string want = expected;
    want.replace(want.find("\\u00e9"), 6, "\xC3\xA9");
    EXPECT_EQ(ResultJsonText(SmallModel()), want);
}

AnalysisModel::Variation Path(std::vector<std::string> fens, int64_t total) {
    AnalysisModel::Variation v;
    v.joinsAt = static_cast<int>(fens.size()) - 1;
    v.total = total;
    v.fens = std::move(fens);
    v.halfmoveTokens.assign(v.fens.size(), "m");
    return v;
}

// Columns by halfmove; positions equal at one halfmove are one node, so transpositions meet;
// a departure hangs off the node of its position.
TEST(LayOutMap, EqualPositionsAreOneNodeAndDeparturesHangOffTheirs) {
    AnalysisModel m;
    m.keyHalfmoves = 2;
    m.positions = {{0, "S0 w", 5}, {1, "S1 b", 3}, {2, "S2 w", 4}};
    m.keyHalfmoveTokens = {"", "e4", "c5"};
    m.variations = {Path({"S0 w", "S1 b", "S2 w"}, 3), Path({"S0 w", "X1 b", "S2 w"}, 1),
                    Path({"S0 w", "X1 b"}, 2)};
    m.summary = {{"a", 2, "1...", "X1 b", false, {{"d5", 2, {}}, {"e5", 1, {}}}}};
    const MapLayout layout = LayOutMap(m);
    ASSERT_EQ(layout.nodes.size(), 4u);  // the three of the spine and X1
    EXPECT_EQ(layout.nodes[3].row, 1);
    EXPECT_EQ(layout.nodes[3].games, 3);
    EXPECT_EQ(layout.edges.size(), 4u);  // the spine's two, into X1 and out of it
    EXPECT_EQ(layout.edges[0].games, 3);
    EXPECT_EQ(layout.edges[0].variations, (std::vector<int>{0}));
    EXPECT_EQ(layout.drawn, (std::vector<int>{0, 2, 1}));
    ASSERT_EQ(layout.stubs.size(), 2u);
    EXPECT_EQ(layout.stubs[0].node, 3);
    EXPECT_EQ(layout.stubs[1].node, 3);
}

// Past the limit of paths the smallest variations are drawn as one edge at each join, so that
// paths and grouped edges together stay within it.
TEST(LayOutMap, TheSmallestAreGroupedByTheirJoinPastTheLimit) {
    AnalysisModel m;
    m.keyHalfmoves = 2;
    m.positions = {{0, "S0 w", 9}, {1, "S1 b", 9}, {2, "S2 w", 9}};
    for (int i = 0; i < 6; ++i) {
        const std::string mid = "Y" + std::to_string(i) + " b";
        m.variations.push_back(Path({"S0 w", mid, i % 2 == 0 ? "S2 w" : "Y9 w"}, 10 - i));
    }
    m.variations.push_back(Path({"S0 w", "S1 b", "S2 w"}, 20));
    const MapLayout layout = LayOutMap(m, 4);
    // Keeping a third path would leave the five smallest two joins: five edges in all.
    EXPECT_EQ(layout.drawn, (std::vector<int>{6, 0}));
    ASSERT_EQ(layout.groups.size(), 2u);
    EXPECT_EQ(layout.drawn.size() + layout.groups.size(), 4u);
    // Variations 1, 3 and 5 join at Y9 (a node of no drawn path), 2 and 4 at the line's end.
    int64_t grouped = 0;
    std::size_t members = 0;
    for (const MapGroup& g : layout.groups) {
        grouped += g.games;
        members += g.variations.size();
    }
    EXPECT_EQ(members, 5u);
    EXPECT_EQ(grouped, 9 + 8 + 7 + 6 + 5);
    EXPECT_EQ(layout.nodes[static_cast<std::size_t>(layout.groups[0].node)].fen, "Y9 w");
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// A summary line's label and its mark, whatever the label's length ("aa *" past 61 lines).
TEST(BuildAnalysisModel, TheMarkAfterALabelOfAnyLength) {
    Position position;
    Result<KeyLine, std::string> key = ReplayKeyLine("e4 ", position);
    ASSERT_TRUE(key.ok());
    RunResult result;
    result.keyLine = key.value();
    for (const char* text : {"a - 1...c5 {1}", "aa * 1...e5 {2}", "aZ - 1...d5 {3}"}) {
        SummaryLine line;
        line.depth = 1;
        line.lineText = text;
        line.slots.push_back(StopSlot{"c5", 1, {}});
        result.summary.lines.push_back(line);
    }
    Settings settings;
    const ResultSettings resultSettings;
    const std::vector<AnalysisModel::SearchFile> files;
    const AnalysisModel m = BuildAnalysisModel({settings, resultSettings, result, files});
    ASSERT_EQ(m.summary.size(), 3u);
    EXPECT_EQ(m.summary[0].label, "a");
    EXPECT_FALSE(m.summary[0].onKeyLine);
    EXPECT_EQ(m.summary[1].label, "aa");
    EXPECT_TRUE(m.summary[1].onKeyLine);
    EXPECT_FALSE(m.summary[2].onKeyLine);
    EXPECT_EQ(m.summary[1].moveNumber, "1...");
    EXPECT_EQ(m.positions.size(), 2u);
    EXPECT_EQ(m.keyHalfmoveTokens, (std::vector<std::string>{"", "e4"}));
}

}  // namespace
}  // namespace korva
