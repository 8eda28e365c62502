#include "reports/line_report.h"

#include <gtest/gtest.h>

#include <string>

#include "report_test_support.h"
#include "support/failure_text.h"

namespace korva::test {
namespace {

class LineReportTest : public ReportFilesTest {
  protected:
    void SetUp() override {
        ReportFilesTest::SetUp();
        target_.name = PathOf("Lines.txt");
    }
    // Writes the report with the merge's largest counts as given.
    std::string Write(int64_t maxTotal, int64_t maxExact) {
        SetMaxCounts(result_, maxTotal, maxExact);
        WriteLineReport(result_, target_);
        return ReadFile(target_.name);
    }
    RunResult result_;
    ReportTarget target_;
};

// The four variations of the key line 1.e4 c5 2.Nf3 d6 3.d4, among entries that were merged
// away or never matched (their texts are empty): the key entry is counted among them.
TEST_F(LineReportTest, WorkedExample) {
    SetEntries(result_,
               {{""},
                {"Nf3 c5 e4 d6 d4 ", 2, 2},
                {""},
                {"Nf3 d6 e4 c5 d4 ", 1, 1},
                {"e4 c5 Nf3 d6 d4 ", 12, 10},
                {"e4 d6 Nf3 c5 ", 1, 1}},
               5);
    EXPECT_EQ(Write(12, 10),
              "\n"
              " 1   {2/2} 1.Nf3 c5 e4 d6 d4 *\n"
              " 2   {1/1} 1.Nf3 d6 e4 c5 d4 *\n"
              " 3 {12*10} 1.e4 c5 Nf3 d6 d4 *\n"
              " 4   {1/1} 1.e4 d6 Nf3 c5 *\n");
}

TEST_F(LineReportTest, NoSurvivingEntryGivesTheEmptyLineOnly) {
    SetEntries(result_, {{""}, {""}});
    EXPECT_EQ(Write(0, 0), "\n");
}

// No merge: both maxima 0, so the counter field is five wide and every {1/1} fills it.
TEST_F(LineReportTest, NoMergeGivesTheNarrowestCounterField) {
    SetEntries(result_, {{"d4 "}, {"e4 "}});
    EXPECT_EQ(Write(0, 0),
              "\n"
              " 1 {1/1} 1.d4 *\n"
              " 2 {1/1} 1.e4 *\n");
}

// The running number counts the printed lines modulo 100.
TEST_F(LineReportTest, RunningNumbersWrapAtOneHundred) {
    for (int i = 0; i < 101; ++i) AddEntry(result_, {"e4 "});
    std::string report = Write(0, 0);
    EXPECT_NE(report.find("\n 9 {1/1} 1.e4 *\n10 {1/1}"), std::string::npos);
    EXPECT_NE(report.find("\n99 {1/1} 1.e4 *\n 0 {1/1} 1.e4 *\n 1 {1/1} 1.e4 *\n"),
              std::string::npos);
    EXPECT_EQ(report.size(), 1 + 101 * std::string(" 1 {1/1} 1.e4 *\n").size());
}

// A line is at most 255 characters: longer moves are cut after the last whole halfmove that
// leaves room for " *", which always ends the line, so that the report reads back as a game
// collection. The moves start in column 12 (" 1 ", "{1/1}", " 1.").
TEST_F(LineReportTest, LongLinesAreCutAfterAWholeHalfmoveAndKeepTheirEnd) {
    std::string sevens;
    for (int k = 0; k < 40; ++k) sevens += "abcdefg ";
    struct Case {
        std::string moves;
        std::size_t length;
    } cases[] = {
        // 30 tokens of eight characters end at 251, the 31st would reach 259.
        {sevens, 11 + 30 * 8 - 1 + 2},
        {"abc " + sevens, 11 + 4 + 29 * 8 - 1 + 2},
        // The last token ends at 253 exactly: " *" just fits.
        {"ab " + sevens.substr(0, 240), 255},
        // One character more, and the last token goes.
        {"abc " + sevens.substr(0, 240), 11 + 4 + 29 * 8 - 1 + 2},
        // Moves that fit whole are kept whole.
        {sevens.substr(0, 80), 11 + 80 - 1 + 2},
    };
    for (const Case& c : cases) {
        SetEntries(result_, {{c.moves}});
        std::string report = Write(0, 0);
        ASSERT_EQ(report.substr(0, 12), "\n 1 {1/1} 1.");
        ASSERT_EQ(report.back(), '\n');
        std::string line = report.substr(1, report.size() - 2);
        EXPECT_EQ(line.size(), c.length) << c.moves;
        EXPECT_TRUE(line.ends_with("g *") || line.ends_with("ab *")) << line;
        // Only whole tokens: what is left of the moves is a prefix of them up to a blank.
        const std::string kept = line.substr(11, line.size() - 13);
        EXPECT_EQ(c.moves.substr(0, kept.size() + 1), kept + " ") << line;
    }
}

TEST_F(LineReportTest, AppendingAddsAfterTheContentAndCreatingReplacesIt) {
    SetEntries(result_, {{"e4 "}});
    WriteFile(target_.name, "earlier\n");
    target_.append = true;
    EXPECT_EQ(Write(0, 0), "earlier\n\n 1 {1/1} 1.e4 *\n");
    EXPECT_EQ(Write(0, 0), "earlier\n\n 1 {1/1} 1.e4 *\n\n 1 {1/1} 1.e4 *\n");
    target_.append = false;
    EXPECT_EQ(Write(0, 0), "\n 1 {1/1} 1.e4 *\n");
}

// A report file that cannot be opened fails with its name; nothing is created.
TEST_F(LineReportTest, UnopenableFileFailsWithItsName) {
    SetEntries(result_, {{"e4 "}});
    struct Case {
        std::string name;
        bool append;
    } cases[] = {{PathOf("Missing.txt"), true}, {PathOf("no-such-dir/Lines.txt"), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(testing::FailureText(WriteLineReport(result_, {c.name, c.append})), c.name);
        EXPECT_FALSE(std::filesystem::exists(c.name));
    }
}

}  // namespace
}  // namespace korva::test
