// The Tabbed report read the way a spreadsheet imports a tab-separated file: every halfmove of
// a variation lands in a column of its own, under the move number of its move, with the
// stop-summary label of the position before it one row below.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::string>;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Row Split(const std::string& line, char separator) {
    Row cells;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(cell);
    return cells;
}

const fs::path kFixtures = fs::path(KORVA_FIXTURES) / "reports";

// The variations of the Line report: their moves (after "1.") up to the closing " *".
std::vector<Row> LineReportMoves() {
    std::vector<Row> variations;
    for (const std::string& line : Lines(ReadFile(kFixtures / "SampleKey2Both.line.txt"))) {
        std::size_t start = line.find("} 1.");
        if (start == std::string::npos) continue;
        std::string moves = line.substr(start + 4, line.size() - 2 - (start + 4));
        variations.push_back(Split(moves, ' '));
    }
    return variations;
}

TEST(TabbedReportAsSpreadsheet, OneHalfmovePerColumnUnderItsMoveNumber) {
    std::string report = ReadFile(kFixtures / "SampleKey2Both.tabbed.txt");
    ASSERT_EQ(report.find('"'), std::string::npos) << "a quote would change the import";
    std::vector<Row> rows;
    for (const std::string& line : Lines(report)) rows.push_back(Split(line, '\t'));

    // The numbers line: move m in column 2m - 1, White's halfmove under it, Black's beside it.
    std::size_t header = 0;
    while (header < rows.size() && rows[header][0] != "1.") ++header;
    ASSERT_LT(header, rows.size());
    const Row& numbers = rows[header];
    for (std::size_t column = 0; column < numbers.size(); ++column) {
        if (column % 2 == 0) {
            EXPECT_EQ(numbers[column], std::to_string(column / 2 + 1) + ".");
        } else {
            EXPECT_EQ(numbers[column], "");
        }
    }

    std::vector<Row> variations = LineReportMoves();
    ASSERT_FALSE(variations.empty());
    std::size_t at = header + 2;  // after the dashes line
    for (const Row& expected : variations) {
        ASSERT_LT(at + 2, rows.size());
        const Row& moves = rows[at + 1];
        const Row& labels = rows[at + 2];
        ASSERT_EQ(moves.size(), expected.size() + 1) << "the halfmoves and the counter";
        for (std::size_t k = 0; k < expected.size(); ++k) {
            std::string cell = moves[k];
            if (!cell.empty() && cell.back() == '*') cell.pop_back();  // the key line's mark
            EXPECT_EQ(cell, expected[k]) << "halfmove " << k + 1;
        }
        EXPECT_EQ(moves.back().front(), '{');
        EXPECT_LE(moves.size(), numbers.size() + 1);
        // A label stands under the move the variation plays from the labelled position.
        ASSERT_EQ(labels.size(), expected.size() + 1);
        EXPECT_EQ(labels[0], "");
        for (const std::string& label : labels) {
            EXPECT_TRUE(label.empty() || (label.size() == 3 && label[0] == '(' && label[2] == ')'))
                << label;
        }
        at += 3;
    }
}

// Where LibreOffice is installed, its own import of the file gives the same cells.
TEST(TabbedReportAsSpreadsheet, LibreOfficeImportsTheSameColumns) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; the import is checked above";
    }
    std::string pattern = (fs::temp_directory_path() / "korva-calc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fs::path dir = pattern;
    fs::copy_file(kFixtures / "SampleKey2Both.tabbed.txt", dir / "Tabbed.txt");
    std::string command = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                          "' soffice --headless --infilter='Text - txt - csv (StarCalc):9,34,76,1'"
                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1'"
                          " --outdir out Tabbed.txt >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> csv = Lines(ReadFile(dir / "out" / "Tabbed.csv"));
    std::vector<std::string> tsv = Lines(ReadFile(dir / "Tabbed.txt"));
    fs::remove_all(dir);
    ASSERT_EQ(csv.size(), tsv.size());
    for (std::size_t i = 0; i < tsv.size(); ++i) {
        Row expected = Split(tsv[i], '\t');
        Row imported = Split(csv[i], ',');
        imported.resize(std::max(imported.size(), expected.size()));
        expected.resize(imported.size());
        for (std::size_t c = 0; c < expected.size(); ++c) {
            // The spreadsheet reads a move number such as "2." and a variation number such
            // as " 2" as the number 2.
            std::string want = expected[c];
            if (!want.empty() && want.find_first_not_of(' ') != std::string::npos &&
                want.find_first_not_of(" 0123456789") == std::string::npos) {
                want.erase(0, want.find_first_not_of(' '));
            }
            if (want.size() > 1 && want.back() == '.' &&
                want.find_first_not_of("0123456789") == want.size() - 1) {
                want.pop_back();
            }
            EXPECT_EQ(imported[c], want) << "line " << i + 1 << ", column " << c + 1;
        }
    }
}

}  // namespace
}  // namespace korva::test
