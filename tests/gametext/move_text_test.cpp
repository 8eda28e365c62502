#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/text_util.h"
#include "gametext/game_reader.h"
#include "gametext/reader_test_util.h"

namespace korva {
namespace {

using testing::OneMoveText;

TEST(ExtractMoveText, FromGameLines) {
    struct Case {
        const char* game;
        const char* moveText;
    };
    const Case cases[] = {
        {"1. e4 e5 2. Nf3 1-0", "e4 e5 Nf3 "},
        {"1 . e4 e5 2 .Nf3 *", "e4 e5 Nf3 "},
        // Variations nest; glyphs run to the next blank.
        {"1.e4 c5 2.Nf3 {the main line (see below)} d6 $1 3.d4 1/2-1/2", "e4 c5 Nf3 d6 d4 "},
        // A curly-bracket comment ends at its first "}": brackets in it are text. Round and
        // square brackets may hold one, and a ")" in it closes nothing.
        {"1. e4 e5 {he often plays (, [ and { here) } 2. Nf3 Nc6 *", "e4 e5 Nf3 Nc6 "},
        {"1. e4 e5 {\n(which he sometimes does, [see\n} 2. Nf3 *", "e4 e5 Nf3 "},
        {"1. e4 (1. d4 {a ) here} d5) e5 *", "e4 e5 "},
        {"1. e4 {a {b} c} e5 *", "e4 c e5 "},
        // A "}" outside a comment closes any bracket.
        {"1. e4 (1. d4 } e5 *", "e4 e5 "},
        // A ";" comment runs to the end of its line, also in a variation; in a curly-bracket
        // comment a ";" is text.
        {"1. e4 ; a (comment\ne5 2. Nf3 *", "e4 e5 Nf3 "},
        {"1. e4 (1. d4 ; d5 )\nd5) e5 *", "e4 e5 "},
        {"1. e4 {;} e5 *", "e4 e5 "},
        {"1. e4 e5 2. Nf3 ; end\n1-0", "e4 e5 Nf3 "},
        {"1. e4 e5 2. Nf3 $1 1-0", "e4 e5 Nf3 "},
        {"1. e4 e5 2. Nf3 $14\n1-0", "e4 e5 Nf3 "},
        {"1. e4 (1. d4 d5 (1... Nf6)) 1... e5 [%clk 0:01] 2. Nf3 *", "e4 e5 Nf3 "},
        {"1. e4 {a\ncomment over (two\nlines)} e5 *", "e4 e5 "},
        // Any closing bracket closes any opening one.
        {"1. e4 (e5] d5 *", "e4 d5 "},
        // The depth may go below 0: an opening bracket then only brings it back to 0.
        {"1. e4 } ( e5 ) Nf3 *", "e4 ( e5 Nf3 "},
        // Without an opening bracket or a glyph nothing is stripped.
        {"1. e4 e5) Nf3 *", "e4 e5) Nf3 "},
        // A "$" inside a comment starts no glyph; a bracket inside a glyph is blanked.
        {"1. e4 {$1} e5 *", "e4 e5 "},
        {"1. e4 $1{ e5 Nf3 *", "e4 e5 Nf3 "},
        {"1. e4 $1(x) e5 *", "e4 e5 "},
        // Move numbers, castling with zeros.
        {"1.e4 e5 2.Nf3 Nc6 10...Bb4 11 O-O 12.0-0 *", "e4 e5 Nf3 Nc6 Bb4 O-O 0-0 "},
        {"1. e4 e5 12. 0-0 0-0-0 *", "e4 e5 0-0 0-0-0 "},
        {"1. e4 e5 2. Nf3 Nc6\n3. Bb5 *", "e4 e5 Nf3 Nc6 Bb5 "},
        {"1. e4 {x} 1... e5 *", "e4 e5 "},
        {"1.e4 e5 2.Qh5+ Nc6 3.Bc4 Nf6 4.Qxf7# 1-0", "e4 e5 Qh5+ Nc6 Bc4 Nf6 Qxf7# "},
        {"1. e4 e5 2. exd8=Q 1-0", "e4 e5 exd8=Q "},
        // Headers and a leading comment are not part of the moves.
        {"[Event \"1. d4 club\"]\n{1. d4 was expected}\n1. c4 *", "c4 "},
        // The en-passant remark: "e.p." goes, "ep" stays a token.
        {"1. e4 d5 2. e5 f5 3. exf6 e.p. Nf6 *", "e4 d5 e5 f5 exf6 Nf6 "},
        {"1. e4 d5 2. e5 f5 3. exf6 e.p. 3... Nf6 *", "e4 d5 e5 f5 exf6 Nf6 "},
        {"1. e4 d5 2. e5 f5 3. exf6 e.p. 1-0", "e4 d5 e5 f5 exf6 "},
        {"1. e4 d5 2. e5 f5 3. exf6 e.p.\n1-0", "e4 d5 e5 f5 exf6 "},
        {"1. e4 d5 2. e5 f5 3. exf6 e.p. {good} Nf6 *", "e4 d5 e5 f5 exf6 Nf6 "},
        {"1. e4 d5 2. e5 f5 3. exf6 ep Nf6 *", "e4 d5 e5 f5 exf6 ep Nf6 "},
        {"1. e4 d5 2. e5 f5 3. exf6ep Nf6 *", "e4 d5 e5 f5 exf6ep Nf6 "},
        // Annotation marks end words and go; a word of marks alone goes whole.
        {"1. e4! c5!? 2. Nf3 !? d6?? 3. d4!! cxd4?! 4. Nxd4 ? *", "e4 c5 Nf3 d6 d4 cxd4 Nxd4 "},
        {"1. e4 e5 2. Qh5+! Nc6 3. Bc4 Nf6?? 4. Qxf7#! 1-0", "e4 e5 Qh5+ Nc6 Bc4 Nf6 Qxf7# "},
        {"1. e4?! {dubious} 1... e5 $2 2. Nf3!\n!? Nc6 *", "e4 e5 Nf3 Nc6 "},
        {"1. e4 e5 2. Nf3?!.. Nc6 3!? Bb5 *", "e4 e5 Nf3 Nc6 Bb5 "},
        // Only a run that ends a word is a mark.
        {"1. e4 e5 2. N!f3 ?Nc6 *", "e4 e5 N!f3 ?Nc6 "},
        {"1. e4 e5 !! *", "e4 e5 "},
    };
    for (const Case& c : cases) EXPECT_EQ(OneMoveText(c.game), c.moveText) << c.game;
}

// The steps as written, one after the other.
std::string ReferenceMoveText(std::string m) {
    if (m.find_first_of("${([;") != std::string::npos) {
        // Round and square brackets nest, any closing bracket closes (a "}" too, outside a
        // curly-bracket comment); a "{" comment ends at the first "}"; a ";" comment ends
        // with its line; a glyph runs up to the next blank or line end.
        int depth = 0;
        bool glyph = false;
        bool curly = false;
        bool semicolon = false;
        for (char& c : m) {
            if (c == '\r') {
                c = ' ';
                semicolon = false;
            }
            if (glyph) {
                if (c == ' ') {
                    glyph = false;
                } else {
                    c = ' ';
                }
            }
            if (curly) {
                if (c == '}') curly = false;
                c = ' ';
                continue;
            }
            if (semicolon) {
                c = ' ';
                continue;
            }
            if (c == '{' || c == ';') {
                (c == '{' ? curly : semicolon) = true;
                c = ' ';
                continue;
            }
            if (c == '(' || c == '[') ++depth;
            if (c == ')' || c == ']' || c == '}') {
                --depth;
                c = ' ';
            }
            if (depth > 0) {
                c = ' ';
            } else if (c == '$') {
                c = ' ';
                glyph = true;
            }
        }
        CollapseSpaces(m);
    }
    for (char& c : m) {
        if (c == '\r') c = ' ';
    }
    if (!m.empty()) m[0] = ' ';
    // The words of m, each looked at once.
    std::vector<std::pair<std::size_t, std::size_t>> words;
    for (std::size_t i = 0; i < m.size();) {
        if (m[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t e = m.find(' ', i);
        if (e == std::string::npos) e = m.size();
        words.emplace_back(i, e - i);
        i = e;
    }
    for (auto [start, length] : words) {
        if (m.compare(start, length, "e.p") == 0) {
            m.replace(start, 3, 3, ' ');
        } else if (length >= 4 && m.compare(start, 4, "e.p.") == 0) {
            m.replace(start, 4, 4, ' ');
        }
    }
    enum { kInWord, kAfterSeparator, kAfterRemovedDigit } state = kInWord;
    for (char& c : m) {
        if (c == ' ' || c == '.') {
            c = ' ';
            state = kAfterSeparator;
        } else if (IsDigit(c) && state == kAfterSeparator) {
            if (c == '0') {
                state = kInWord;
            } else {
                c = ' ';
                state = kAfterRemovedDigit;
            }
        } else if (IsDigit(c) && state == kAfterRemovedDigit) {
            c = ' ';
        } else {
            state = kInWord;
        }
    }
    // The marks: every run of "!" and "?" that ends a word.
    std::string unmarked;
    for (std::size_t i = 0; i <= m.size(); ++i) {
        if (i == m.size() || m[i] == ' ') {
            while (!unmarked.empty() && (unmarked.back() == '!' || unmarked.back() == '?')) {
                unmarked.pop_back();
            }
        }
        if (i < m.size()) unmarked += m[i];
    }
    m = unmarked;
    CollapseSpaces(m);
    return m + " ";
}

TEST(ExtractMoveText, AsWritten) {
    std::mt19937 random(2024);
    // With comments, glyphs and remarks, and without; either with marks now and then.
    const std::string full = "  ..1102ee.pp.NO-f3{}()[]$\r!?;";
    const std::string plain = "   ..11203ee.NOx-f3\r";
    const std::string marked = "   ..11203ee.NOx-f3\r!?";
    for (int round = 0; round < 100000; ++round) {
        const std::string& alphabet = round % 2 ? full : round % 8 ? plain : marked;
        // Every fourth plain text long enough to run over several blocks of 64 characters.
        const std::size_t longest = round % 2 ? 24 : round % 4 ? 60 : 300;
        std::string moves(1 + random() % longest, ' ');
        for (char& c : moves) c = alphabet[random() % alphabet.size()];
        GameRecord record;
        record.gameText = "[x]\r" + moves + " *";
        record.held = true;
        record.moveStart = 4;
        record.moveLength = static_cast<int32_t>(moves.size());
        // Both ways give the same text.
        GameRecord copy = record;
        const std::string expected = ReferenceMoveText(moves);
        ASSERT_EQ(ExtractMoveText(record), expected) << '"' << moves << '"';
        ASSERT_EQ(ExtractMoveText(copy, ReaderPaths::kBytewise), expected) << '"' << moves << '"';
    }
}

TEST(ExtractMoveText, ReleasesTheText) {
    testing::ReadOutcome out = testing::ReadEveryGame("1. e4 e5 *");
    ASSERT_EQ(out.games.size(), 1u);
    GameRecord& record = out.games[0];
    EXPECT_TRUE(record.held);
    EXPECT_EQ(ExtractMoveText(record), "e4 e5 ");
    EXPECT_FALSE(record.held);
    EXPECT_TRUE(record.gameText.empty());
    EXPECT_EQ(ExtractMoveText(record), "");
}

}  // namespace
}  // namespace korva
