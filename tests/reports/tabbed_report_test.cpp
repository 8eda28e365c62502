#include "reports/tabbed_report.h"

#include <gtest/gtest.h>

#include <string>

#include "report_test_support.h"
#include "reports/line_report.h"
#include "run/stop_summary.h"
#include "support/failure_text.h"

namespace korva::test {
namespace {

// The key line 1.e4 c5 2.Nf3 d6 3.d4 with the keys 101..105 after its halfmoves. Summary line
// a is the position after 1.e4 (key 101), line b the one after 2.Nf3 (key 103).
void AddWorkedExampleSummary(StopSummary& summary) {
    std::vector<StopRecord> records = {
        {3, 103, 302, "Nc6"}, {1, 101, 201, "e5"},  {3, 103, 301, "e6"}, {3, 103, 302, "Nc6"},
        {1, 101, 201, "e5"},  {3, 103, 302, "Nc6"}, {3, 103, 301, "e6"}, {3, 103, 302, "Nc6"},
        {1, 101, 201, "e5"},  {3, 103, 302, "Nc6"}};
    Result<StopSummary, std::string> built = BuildStopSummary(std::move(records));
    ASSERT_TRUE(built.ok());
    summary = std::move(built.value());
}

// The variations after the variation table: the first reaches position b by transposition
// after its third halfmove, the fourth plays 2.Nf3 c5 to the key line's position after 2...d6.
void AddWorkedExampleEntries(RunResult& result) {
    result.keyLine.halfmoves = 5;
    SetEntries(result,
               {{""},
                {"Nf3 c5 e4 d6 d4 ", 2, 2, 5, {501, 502, 103, 104, 105}},
                {"Nf3 d6 e4 c5 d4 ", 1, 1, 5, {501, 602, 603, 104, 105}},
                {""},
                {"e4 c5 Nf3 d6 d4 ", 12, 10, 5, {101, 102, 103, 104, 105}},
                {"e4 d6 Nf3 c5 ", 1, 1, 4, {101, 402, 403, 104}}},
               5);
}

class TabbedReportTest : public ReportFilesTest {
  protected:
    void SetUp() override {
        ReportFilesTest::SetUp();
        tabbed_.name = PathOf("Tabbed.txt");
        lines_.name = PathOf("Lines.txt");
    }
    // Writes the report as WriteTabbedReport does, keeping what the writer tells.
    std::string Write() {
        {
            Result<ReportFile, std::string> file = ReportFile::Open(tabbed_);
            EXPECT_TRUE(file.ok());
            if (!file.ok()) return {};
            TabbedReportWriter writer(result_);
            writer.write(file.value());
            EXPECT_EQ(testing::FailureText(file.value().close()), "");
            headerAtBottom_ = writer.headerAtBottom();
        }
        return ReadFile(tabbed_.name);
    }
    RunResult result_;
    StopSummary& summary_ = result_.summary;
    ReportTarget tabbed_;
    ReportTarget lines_;
    bool headerAtBottom_ = false;
};

TEST_F(TabbedReportTest, WorkedExample) {
    AddWorkedExampleSummary(summary_);
    AddWorkedExampleEntries(result_);
    summary_ = MarkKeyLineSummary(summary_, result_.games, result_.variations);
    EXPECT_EQ(Write(),
              "\n"
              "a * 1...e5 {3}\n"
              "b * 2...Nc6 {5}, e6 {2}\n"
              "\n"
              "1.\t\t2.\t\t3.\n"
              "-------- \t-------- \t-------- \n"
              " 1\n"
              "Nf3\tc5\te4\td6\td4\t{2/2}\n"
              "\t\t\t(b)\t\t\n"
              " 2\n"
              "Nf3\td6\te4\tc5\td4\t{1/1}\n"
              "\t\t\t\t\t\n"
              " 3\n"
              "e4*\tc5\tNf3\td6\td4\t{12/10}\n"
              "\t(a)\t\t(b)\t\t\n"
              " 4\n"
              "e4\td6\tNf3\tc5\t{1/1}\n"
              "\t(a)\t\t\t\n");
    EXPECT_FALSE(headerAtBottom_);

    // The same variations in the Line report: only the counter marks the key line's entry.
    SetMaxCounts(result_, 12, 10);
    WriteLineReport(result_, lines_);
    EXPECT_EQ(ReadFile(lines_.name),
              "\n"
              " 1   {2/2} 1.Nf3 c5 e4 d6 d4 *\n"
              " 2   {1/1} 1.Nf3 d6 e4 c5 d4 *\n"
              " 3 {12*10} 1.e4 c5 Nf3 d6 d4 *\n"
              " 4   {1/1} 1.e4 d6 Nf3 c5 *\n");
}

TEST_F(TabbedReportTest, MarkingTouchesOnlyLinesOnTheKeyEntry) {
    summary_.lines = {{1, 101, "a - 1...e5 {3}", {}},
                      {2, 999, "b - 2.d4 {1}", {}},
                      {3, 103, "c - 2...Nc6 {5}", {}},
                      {4, 103, "d - 3.c3 {1}", {}}};
    AddWorkedExampleEntries(result_);
    summary_ = MarkKeyLineSummary(summary_, result_.games, result_.variations);
    summary_ = MarkKeyLineSummary(summary_, result_.games, result_.variations);
    std::string texts;
    for (const SummaryLine& line : summary_.lines) texts += line.lineText + "|";
    EXPECT_EQ(texts, "a * 1...e5 {3}|b - 2.d4 {1}|c * 2...Nc6 {5}|d - 3.c3 {1}|");
    // The variations are the entries with texts: the key line's own is the third.
    const std::vector<Variation>& variations = result_.variations.entries;
    EXPECT_EQ(SummaryLabel(result_, variations[2], 1), "(a)");
    EXPECT_EQ(SummaryLabel(result_, variations[2], 2), "");
    EXPECT_EQ(SummaryLabel(result_, variations[0], 3), "(c)");
}

// Past 61 summary lines the labels take two characters, in the summary and in the label rows.
TEST_F(TabbedReportTest, TwoCharacterLabels) {
    std::vector<StopRecord> records;
    for (uint16_t key = 1; key <= 62; ++key) records.push_back({1, key, 500, "e5"});
    records.push_back({2, 7, 501, "Nf3"});
    Result<StopSummary, std::string> built = BuildStopSummary(std::move(records));
    ASSERT_TRUE(built.ok());
    summary_ = std::move(built.value());
    result_.keyLine.halfmoves = 3;
    SetEntries(result_, {{"e4 e5 Nf3 ", 1, 1, 3, {62, 7, 9}}, {"d4 d5 ", 1, 1, 2, {61, 8}}}, 1);
    summary_ = MarkKeyLineSummary(summary_, result_.games, result_.variations);
    std::string summary;
    for (uint16_t key = 1; key <= 61; ++key) {
        summary += SummaryLineLabel(key) + " - 1...e5 {1}\n";
    }
    summary += "aa * 1...e5 {1}\nab * 2.Nf3 {1}\n";
    EXPECT_EQ(Write(), "\n" + summary +
                           "\n1.\t\t2.\n-------- \t-------- \n"
                           " 1\ne4*\te5\tNf3\t{1/1}\n\t(aa)\t(ab)\t\n"
                           " 2\nd4\td5\t{1/1}\n\t(Z)\t\n");
}

// Without variations the file holds the summary and the header; without stop records it
// starts with two empty lines.
TEST_F(TabbedReportTest, NoSurvivingEntry) {
    result_.keyLine.halfmoves = 4;
    SetEntries(result_, {{""}});
    EXPECT_EQ(Write(), "\n\n1.\t\t2.\n-------- \t-------- \n");
    AddWorkedExampleSummary(summary_);
    EXPECT_EQ(Write(),
              "\na - 1...e5 {3}\nb - 2...Nc6 {5}, e6 {2}\n\n1.\t\t2.\n-------- \t-------- \n");
}

// More than 12 variations bring the header back below them, dashes first.
TEST_F(TabbedReportTest, HeaderAgainAfterMoreThanTwelveVariations) {
    result_.keyLine.halfmoves = 1;
    for (int variations : {12, 13}) {
        SetEntries(result_, {});
        for (int i = 0; i < variations; ++i) AddEntry(result_, {"e4 ", 1, 1, 1, {101}});
        std::string expected = "\n\n1.\n-------- \n";
        for (int n = 1; n <= variations; ++n) {
            expected += (n < 10 ? " " : "") + std::to_string(n) + "\ne4\t{1/1}\n\t\n";
        }
        if (variations == 13) expected += "-------- \n1.\n";
        EXPECT_EQ(Write(), expected) << variations;
        EXPECT_EQ(headerAtBottom_, variations == 13);
    }
}

// The header and label rows are cut at 255 characters; a moves row is never cut.
TEST_F(TabbedReportTest, LongKeyLine) {
    result_.keyLine.halfmoves = 300;
    std::string moves;
    std::string row;
    std::vector<uint16_t> keys;
    for (int k = 1; k <= 300; ++k) {
        moves += "Nf3 ";
        row += "Nf3\t";
        keys.push_back(static_cast<uint16_t>(k));
    }
    SetEntries(result_, {{moves, 1, 1, 300, keys}});
    summary_.lines = {{299, 299, "a - 150.Nf3 {1}", {}}};
    std::string header;
    for (int m = 1; m <= 150; ++m) header += std::to_string(m) + ".\t\t";
    std::string dashes;
    for (int m = 1; m <= 150; ++m) dashes += "-------- \t";
    std::string report = Write();
    EXPECT_EQ(report, "\na - 150.Nf3 {1}\n\n" + header.substr(0, 255) + "\n" +
                          dashes.substr(0, 255) + "\n 1\n" + row + "{1/1}\n" +
                          std::string(255, '\t') + "\n");
}

TEST_F(TabbedReportTest, AppendingAndUnopenableFiles) {
    result_.keyLine.halfmoves = 1;
    SetEntries(result_, {{"e4 ", 1, 1, 1, {101}}});
    WriteFile(tabbed_.name, "earlier\n");
    tabbed_.append = true;
    EXPECT_EQ(Write(), "earlier\n\n\n1.\n-------- \n 1\ne4\t{1/1}\n\t\n");
    tabbed_.append = false;
    EXPECT_EQ(Write(), "\n\n1.\n-------- \n 1\ne4\t{1/1}\n\t\n");

    struct Case {
        std::string name;
        bool append;
    } cases[] = {{PathOf("Missing.txt"), true}, {PathOf("no-such-dir/Tabbed.txt"), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(testing::FailureText(WriteTabbedReport(result_, {c.name, c.append})), c.name);
        EXPECT_FALSE(std::filesystem::exists(c.name));
    }
}

}  // namespace
}  // namespace korva::test
