// A whole run of build/korva over the sample collections with both reports selected: the
// report files must equal the checked-in ones byte for byte, in create and in append mode.
// The expected files were recomputed apart from KORVA, with another chess library replaying
// the collections; they agree with the collections' own counts: 23 games reach the key line's
// position after 9 halfmoves, one of them in the key line's order, and 234 games match.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "settings/settings.h"
#include "settings/settings_file.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class SampleReportsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korva-sample-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The sample collections, and a key line that most games reach by
        // another order of moves.
        const fs::path samples = fs::path(KORVA_FIXTURES) / "gametext";
        for (const char* name : {"Sample1.pgn", "Sample2-rich.pgn", "ServerExport.pgn"}) {
            fs::copy_file(samples / name, dir_ / name);
        }
        fs::copy_file(fs::path(KORVA_FIXTURES) / "reports" / "Key2-medium.txt",
                      dir_ / "Key2-medium.txt");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void WriteSettings(bool append, const char* firstFile = "Sample1.pgn") {
        SettingsRecord settings;
        SetDefaultSettings(settings);
        settings.perspective = kPerspectiveBoth;
        settings.reports = kLineReportBit | kTabbedReportBit;
        settings.appendReports = append ? 1 : 0;
        settings.lineKeyFile = "Key2-medium.txt";
        settings.lineReportFile = "Lines.txt";
        settings.tabbedReportFile = "Tabbed.txt";
        settings.searchFiles[0] = firstFile;
        settings.searchFiles[1] = "Sample2-rich.pgn";
        SettingsImage image = ToImage(settings);
        std::optional<std::string> line = EncodeSettings(image);
        ASSERT_TRUE(line.has_value());
        std::ofstream(dir_ / kSettingsFileName, std::ios::binary) << *line << "\r\n";
    }

    // Runs korva in the directory: Enter at the settings menu and at " Done... ".
    int RunKorva() {
        std::string command =
            "cd '" + dir_.string() + "' && printf '\\n\\n' | '" KORVA_BINARY "' > console.txt 2>&1";
        int status = std::system(command.c_str());
        console_ = ReadFile(dir_ / "console.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
    std::string console_;
};

TEST_F(SampleReportsTest, BothReportsOverTheSampleCollections) {
    const std::string lines =
        ReadFile(fs::path(KORVA_FIXTURES) / "reports" / "SampleKey2Both.line.txt");
    const std::string tabbed =
        ReadFile(fs::path(KORVA_FIXTURES) / "reports" / "SampleKey2Both.tabbed.txt");
    ASSERT_FALSE(lines.empty());
    ASSERT_FALSE(tabbed.empty());

    WriteSettings(false);
    ASSERT_EQ(RunKorva(), 0) << console_;
    EXPECT_NE(console_.find("\n Stop recs = 211\n Stop summary recs = 8\n"), std::string::npos)
        << console_;
    EXPECT_NE(console_.find("\n Report file Lines.txt created\n"), std::string::npos) << console_;
    EXPECT_NE(console_.find("\n Analysis file Tabbed.txt created\n"), std::string::npos)
        << console_;
    EXPECT_EQ(ReadFile(dir_ / "Lines.txt"), lines);
    EXPECT_EQ(ReadFile(dir_ / "Tabbed.txt"), tabbed);

    // A second run in append mode adds the same reports after the first ones.
    WriteSettings(true);
    ASSERT_EQ(RunKorva(), 0) << console_;
    EXPECT_NE(console_.find("\n Report file Lines.txt appended\n"), std::string::npos) << console_;
    EXPECT_NE(console_.find("\n Analysis file Tabbed.txt appended\n"), std::string::npos)
        << console_;
    EXPECT_EQ(ReadFile(dir_ / "Lines.txt"), lines + lines);
    EXPECT_EQ(ReadFile(dir_ / "Tabbed.txt"), tabbed + tabbed);
}

// ServerExport.pgn holds the games of Sample1.pgn as an online server exports them (an
// evaluation and a clock comment after every move, "N..." before Black's moves, some moves
// marked "?!" or "??" with an analysis, games past 7000 characters with their comments) and
// three games from set-up positions (see make_server_export.sh). Every game of Sample1.pgn is
// kept, the three are skipped, and the run is the one over the plain games.
TEST_F(SampleReportsTest, AServerExportOfTheSameGamesGivesTheSameRun) {
    WriteSettings(false);
    ASSERT_EQ(RunKorva(), 0) << console_;
    const std::string plain = console_;
    const std::string lines = ReadFile(dir_ / "Lines.txt");
    const std::string tabbed = ReadFile(dir_ / "Tabbed.txt");

    WriteSettings(false, "ServerExport.pgn");
    ASSERT_EQ(RunKorva(), 0) << console_;
    // The run's text from the first file on (the menu shows the other name).
    const std::string loading = "\n Loading games from Sample1.pgn\n";
    const std::size_t at = plain.find(loading);
    ASSERT_NE(at, std::string::npos) << plain;
    const std::string expected =
        "\n Loading games from ServerExport.pgn\n"
        "\n Games from a set-up position skipped: 3\n" +
        plain.substr(at + loading.size());
    const std::size_t from = console_.find("\n Loading games from ");
    ASSERT_NE(from, std::string::npos) << console_;
    EXPECT_EQ(console_.substr(from), expected);
    EXPECT_NE(console_.find("\n Stop recs = 211\n Stop summary recs = 8\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "Lines.txt"), lines);
    EXPECT_EQ(ReadFile(dir_ / "Tabbed.txt"), tabbed);
}

}  // namespace
}  // namespace korva::test
