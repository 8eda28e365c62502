// Whole runs of the built program from the command line with one job and with eight: the
// same exit code, standard output, standard error, report files and JSON, byte for byte, on files
// side by side, a file of many batches (batches that end next to long comments and tags, a
// game longer than a batch), a file big enough to be read in pieces, a compressed file, and
// games left out for a bad move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "gametext/byte_source.h"
#include "run/run_cases.h"
#include "support/archive_writer.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::FileList;

std::string Fixture(const std::string& name) {
    return testing::ReadFile(std::string(KORVA_FIXTURES) + "/gametext/" + name);
}

// More games than a batch holds many times over: the samples again and again, with games of
// long comments and long tag lines among them and one game whose comments alone are longer
// than a batch's bytes.
std::string ManyBatches() {
    const std::string samples = Fixture("Sample1.pgn") + Fixture("ServerExport.pgn");
    std::string text;
    for (int copy = 0; copy < 5; ++copy) {
        text += samples;
        text += "[Event \"" + std::string(5000, 't') + "\"]\n\n1. e4 {" + std::string(20000, 'c') +
                "} c5 2. Nf3 d6 3. d4 *\n\n";
    }
    text += "1. e4 c5";
    for (int i = 0; i < 40; ++i) text += " {" + std::string(8000, 'x') + "}";
    text += " 2. Nf3 d6 *\n\n";
    return text + Fixture("Sample2-rich.pgn");
}

// Games with moves that cannot be played, among good ones.
const std::string kBadGames =
    "1. e4 c5 2. Nf3 d6 *\n\n1. e4 Zz5 *\n\n[Event \"x\"]\n\n1. e4 c5 2. Qxh7 d6 *\n\n"
    "1. e4 c5 2. Nf3 Nc6 *\n\n";

// A plain file big enough to be read in pieces side by side: many batches again and again,
// bad games among them, and text after the last game.
std::string InPieces() {
    std::string text;
    while (text.size() < (3u << 20)) text += ManyBatches() + kBadGames;
    return text + "1. e4 c5 2. Nf3";
}

struct Row {
    std::string name;
    FileList files;
    std::vector<std::string> args;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

std::vector<Row> Rows() {
    const std::string key =
        testing::ReadFile(std::string(KORVA_FIXTURES) + "/reports/Key2-medium.txt");
    const std::vector<std::string> reports = {"-k",    "Key.txt", "-p",    "both",   "-l",
                                              "L.txt", "-t",      "T.txt", "--json", "R.json"};
    auto with = [&reports](std::vector<std::string> files) {
        std::vector<std::string> args = reports;
        args.insert(args.end(), files.begin(), files.end());
        return args;
    };
    std::vector<Row> rows;
    rows.push_back({"FilesSideBySide",
                    {{"Key.txt", key},
                     {"A.pgn", Fixture("Sample1.pgn")},
                     {"B.pgn", Fixture("Sample2-rich.pgn")},
                     {"C.pgn", Fixture("ServerExport.pgn")}},
                    with({"--search-key", "A.pgn", "B.pgn", "C.pgn"})});
    rows.push_back(
        {"ManyBatches", {{"Key.txt", key}, {"Big.pgn", ManyBatches()}}, with({"Big.pgn"})});
    rows.push_back({"ManyBatchesPastTheClassicRoom",
                    {{"Key.txt", key}, {"Big.pgn", ManyBatches()}, {"More.pgn", ManyBatches()}},
                    with({"Big.pgn", "More.pgn", "Big.pgn"})});
    rows.push_back({"Compressed",
                    {{"Key.txt", key},
                     {"Big.pgn.zst", testing::Compressed(ManyBatches(), TextForm::kZstd)},
                     {"A.pgn.gz", testing::Compressed(Fixture("Sample1.pgn"), TextForm::kGzip)}},
                    with({"Big.pgn.zst", "A.pgn.gz"})});
    rows.push_back({"BigFileInPieces",
                    {{"Key.txt", key}, {"Big.pgn", InPieces()}, {"A.pgn", Fixture("Sample1.pgn")}},
                    with({"Big.pgn", "A.pgn"})});
    rows.push_back({"BigFileInPiecesPastTheClassicLimits",
                    {{"Key.txt", key}, {"Big.pgn", InPieces()}},
                    with({"--limits", "classic", "Big.pgn", "Big.pgn"})});
    rows.push_back({"BadGamesLeftOut",
                    {{"Key.txt", key}, {"Bad.pgn", kBadGames}, {"Big.pgn", ManyBatches()}},
                    with({"Bad.pgn", "Big.pgn", "Bad.pgn"})});
    rows.push_back({"BadGameEndsAStrictRun",
                    {{"Key.txt", key}, {"Big.pgn", ManyBatches()}, {"Bad.pgn", kBadGames}},
                    with({"--strict", "Big.pgn", "Bad.pgn"})});
    return rows;
}

struct Outcome {
    e2e::RunResult result;
    std::string line;
    std::string tabbed;
    std::string json;
};

Outcome RunWithJobs(const Row& row, const std::string& jobs) {
    e2e::TempDir dir;
    for (const auto& [name, bytes] : row.files) dir.write(name, bytes);
    std::vector<std::string> args = {"-j", jobs};
    args.insert(args.end(), row.args.begin(), row.args.end());
    Outcome outcome;
    outcome.result = e2e::RunCommandIn(dir, args);
    outcome.line = dir.read("L.txt");
    outcome.tabbed = dir.read("T.txt");
    outcome.json = dir.read("R.json");
    return outcome;
}

class JobsTest : public ::testing::TestWithParam<Row> {};

TEST_P(JobsTest, OneJobAndEightGiveTheSameRun) {
    const Row& row = GetParam();
    const Outcome one = RunWithJobs(row, "1");
    for (const char* jobs : {"8", "3"}) {
        const Outcome many = RunWithJobs(row, jobs);
        EXPECT_EQ(many.result.exitCode, one.result.exitCode) << jobs;
        EXPECT_EQ(many.result.output, one.result.output) << jobs;
        EXPECT_EQ(many.result.errors, one.result.errors) << jobs;
        EXPECT_EQ(many.line, one.line) << jobs;
        EXPECT_EQ(many.tabbed, one.tabbed) << jobs;
        EXPECT_EQ(many.json, one.json) << jobs;
    }
    // The runs are what the rows are about.
    if (row.name == "BadGamesLeftOut") {
        EXPECT_EQ(one.result.exitCode, 0);
        EXPECT_NE(one.result.errors.find("File Bad.pgn, game 2 (line 3): (1...Zz5) bad move"),
                  std::string::npos)
            << one.result.errors;
        EXPECT_NE(one.result.errors.find("File Bad.pgn, game 3 (line 5): (2.Qxh7) bad move"),
                  std::string::npos)
            << one.result.errors;
    } else if (row.name == "BadGameEndsAStrictRun") {
        EXPECT_EQ(one.result.exitCode, 1);
        EXPECT_NE(one.result.errors.find("(1...Zz5) bad move"), std::string::npos);
    } else {
        EXPECT_EQ(one.result.exitCode, 0) << one.result.errors;
        EXPECT_FALSE(one.line.empty());
        EXPECT_NE(one.json.find("\"games_indexed\""), std::string::npos) << one.result.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, JobsTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& p) { return p.param.name; });

}  // namespace
}  // namespace korva
