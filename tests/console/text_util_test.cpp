/*
 * Checks the text helpers against literal inputs and expected results, then the file name test
 * against real files in a temporary working directory. Several helpers edit the caller's string in
 * place, so those tests keep one string through successive calls and each step starts from what
 * the last one left. Character positions and word numbers count from 1, and the helpers that
 * lengthen a text stop at 255 characters.
 */
#include "console/text_util.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/broken_invariant.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

TEST(Collapse, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},       {" \t \t", ""},    {"a\tb", "a b"}, {"  a  b  ", "a b"},
        {"abc", "abc"}, {"a \t b", "a b"}, {" x", "x"},     {"x ", "x"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        CollapseSpaces(s);
        EXPECT_EQ(s, c.out) << '"' << c.in << '"';
        // By now s is collapsed, so the right side is true just when collapsing changed nothing.
        // "a\tb" has a single separator yet counts as not collapsed, because its tab became a
        // blank.
        EXPECT_EQ(IsCollapsed(c.in), s == c.in) << '"' << c.in << '"';
    }
}

TEST(TrimRight, DropsBlanksNotTabs) {
    std::string a = "ab  ";
    TrimRight(a);
    EXPECT_EQ(a, "ab");
    // The tab stops the trimming: only the blank after it goes.
    std::string b = "ab\t ";
    TrimRight(b);
    EXPECT_EQ(b, "ab\t");
    std::string c = "   ";
    TrimRight(c);
    EXPECT_EQ(c, "");
}

TEST(PosFrom, Bounds) {
    EXPECT_EQ(PosFrom('b', 1, "abcb"), 2);
    // The result counts from the start of the text, not from the starting position: searching from
    // 3 gives 4, not 2.
    EXPECT_EQ(PosFrom('b', 3, "abcb"), 4);
    EXPECT_EQ(PosFrom('b', 5, "abcb"), -1);
    EXPECT_EQ(PosFrom('b', 0, "abcb"), -1);
    EXPECT_EQ(PosFrom('b', 1, ""), -1);
    EXPECT_EQ(PosFrom('z', 1, "abcb"), -1);
}

TEST(GetWord, Table) {
    EXPECT_EQ(GetWord("Search file", 1), "Search");
    EXPECT_EQ(GetWord("Search file", 2), "file");
    EXPECT_EQ(GetWord("Search file", 3), "");
    EXPECT_EQ(GetWord("Search file", 0), "");
    // Blanks and tabs both separate words, and leading ones make no empty word, so "7" is word 1.
    EXPECT_EQ(GetWord("  7\t Games.pgn ", 2), "Games.pgn");
    EXPECT_EQ(GetWord("", 1), "");
    EXPECT_EQ(GetWord("   ", 1), "");
}

// Zero is also the answer for text that is not wholly a number or does not fit: 2147483648 is one
// past the largest int32_t, while -2147483648 still fits.
TEST(TextToIntOr0, Table) {
    struct Case {
        const char* in;
        int32_t out;
    } cases[] = {{"12", 12},
                 {"-7", -7},
                 {"+3", 3},
                 {"", 0},
                 {"1x", 0},
                 {" 1", 0},
                 {"-", 0},
                 {"2147483647", 2147483647},
                 {"2147483648", 0},
                 {"-2147483648", INT32_MIN},
                 {"99999999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(TextToIntOr0(c.in), c.out) << c.in;
}

// The width includes the minus sign: -5 at 4 has room for three digits, "-005", while -1234 needs
// five places and becomes four asterisks.
TEST(FormatZeroPadded, Table) {
    struct Case {
        int16_t v;
        int width;
        const char* out;
    } cases[] = {{7, 4, "0007"},  {0, 4, "0000"},    {100, 2, "**"},     {999, 4, "0999"},
                 {-5, 4, "-005"}, {-123, 4, "-123"}, {-1234, 4, "****"}, {2, 3, "002"},
                 {61, 3, "061"},  {12, 2, "12"},     {5, 1, "5"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatZeroPadded(c.v, c.width), c.out) << c.v << " at " << c.width;
    }
}

TEST(ShortTexts, LimitsAt255) {
    std::string full(255, 'a');
    AppendChar(full, 'b');
    EXPECT_EQ(full.size(), 255u);
    std::string s(250, 'a');
    // Only five places are left, so the text is cut to "01234" rather than refused whole.
    AppendText(s, "0123456789");
    EXPECT_EQ(s, std::string(250, 'a') + "01234");
    std::string p = "ab";
    PadRight(p, 5, '*');
    EXPECT_EQ(p, "ab***");
    // A width below the current length cuts the text.
    PadRight(p, 1);
    EXPECT_EQ(p, "a");
    PadRight(p, 300);
    EXPECT_EQ(p.size(), 255u);
}

TEST(StartsWith, Table) {
    EXPECT_TRUE(StartsWith("ab", "abc"));
    // An empty prefix does not match here, unlike std::string::starts_with.
    EXPECT_FALSE(StartsWith("", "abc"));
    EXPECT_FALSE(StartsWith("abcd", "abc"));
    EXPECT_TRUE(IsDigit('0') && IsDigit('9') && !IsDigit('a'));
}

TEST(ReplaceFirst, ShortTexts) {
    std::string t = "a-b-c";
    // The replacement comes first, the sought text second; only the first "-" changes.
    EXPECT_TRUE(ReplaceFirst("+", "-", t));
    EXPECT_EQ(t, "a+b-c");
    EXPECT_TRUE(ReplaceFirst("xyz", "b", t));
    EXPECT_EQ(t, "a+xyz-c");
    EXPECT_FALSE(ReplaceFirst("q", "w", t));
    // On a full text a growing replacement that begins with what it replaces would never end.
    std::string full(255, 'a');
    // Failure here also overwrites the text with an error message, whereas a sought text that is
    // absent just returns false.
    EXPECT_FALSE(ReplaceFirst("aa", "a", full));
    EXPECT_EQ(full, "***programmer error***");
}

class FileExistsTest : public ::testing::Test {
  protected:
    // The member dir_ is constructed before SetUp runs, so these relative names land in the
    // temporary directory.
    void SetUp() override {
        std::filesystem::create_directory("Sub.txt");
        testing::TempWorkDir::WriteFile("Games01.pgn");
        testing::TempWorkDir::WriteFile(".hidden");
    }
    testing::TempWorkDir dir_;
};

TEST_F(FileExistsTest, OrdinaryFilesAndPatterns) {
    EXPECT_TRUE(FileExists("Games01.pgn"));
    EXPECT_TRUE(FileExists((dir_.path() / "Games01.pgn").string()));
    EXPECT_FALSE(FileExists("Games02.pgn"));
    EXPECT_FALSE(FileExists("Sub.txt"));  // a directory
    // SetUp wrote this file, yet a name beginning with a dot is answered false.
    EXPECT_FALSE(FileExists(".hidden"));
    EXPECT_TRUE(FileExists("Games*.pgn"));
    EXPECT_TRUE(FileExists("G?mes01.pgn"));
    EXPECT_FALSE(FileExists("X*.pgn"));
    EXPECT_FALSE(FileExists("S*"));  // only the directory matches
}

// A name the file test cannot take is its caller's fault: thrown, not a false answer.
TEST(FileExists, MalformedNamesAreABrokenInvariant) {
    for (const char* name : {"", " a.txt", "*", "*a.txt"}) {
        EXPECT_FALSE(IsWellFormedFileName(name)) << '"' << name << '"';
        try {
            FileExists(name);
            ADD_FAILURE() << "no invariant error for \"" << name << '"';
        } catch (const InvariantError& error) {
            // what() returns a char pointer; EXPECT_STREQ compares the characters, not the
            // addresses.
            EXPECT_STREQ(error.what(), "***bad file name");
        }
    }
    // A star is refused only as the first character.
    EXPECT_TRUE(IsWellFormedFileName("a*.txt"));
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Every control byte (0 to 31, 127) is shown as "?"; the blank, the printable characters and
// bytes 128 to 255 (Latin-1 and UTF-8 names) stay.
TEST(TextUtil, PrintableShowsControlBytesAsQuestionMarks) {
    std::string all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string shown = Printable(all);
    // A fatal check, since the loop below indexes all 256 places.
    ASSERT_EQ(shown.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        const char expected = b < 32 || b == 127 ? '?' : static_cast<char>(b);
        EXPECT_EQ(shown[static_cast<std::size_t>(b)], expected) << b;
    }
    EXPECT_EQ(Printable("N\x1b[2J\x07"), "N?[2J?");
}

}  // namespace
}  // namespace korva
