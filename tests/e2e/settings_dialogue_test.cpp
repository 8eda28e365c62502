// build/korva started twice in a directory holding only game files, with piped input: the
// first start goes through the whole first-time setup and saves KORVA.Ini, the second shows
// the change menu from the saved file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_work_dir.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;

const fs::path kFixtures = fs::path(KORVA_FIXTURES) / "settings" / "e2e";

struct Start {
    int exitCode = -1;
    std::string out;
};

// Runs the program in dir with the given input lines on standard input.
Start RunKorva(const fs::path& dir, const std::vector<std::string>& lines) {
    {
        std::ofstream input(dir / ".input", std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines) input << line << '\n';
    }
    const std::string command = "cd '" + dir.string() + "' && '" + std::string(KORVA_BINARY) +
                                "' < .input > .stdout 2> .stderr";
    const int status = std::system(command.c_str());
    Start start;
    if (WIFEXITED(status)) start.exitCode = WEXITSTATUS(status);
    start.out = ReadFile(dir / ".stdout");
    fs::remove(dir / ".input");
    fs::remove(dir / ".stdout");
    fs::remove(dir / ".stderr");
    return start;
}

class SettingsDialogueEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"LinesZ8.txt", "Trial01.txt", "Trial02.txt"}) {
            fs::copy_file(kFixtures / name, dir_ / name);
        }
    }
    testing::TempWorkDir work_;
    const fs::path dir_ = work_.path();
};

// What the run writes once the settings are accepted depends on the phases of the run; the
// settings dialogue before it is compared byte for byte, and every run ends at " Done... ".
void ExpectDialogue(const Start& start, const std::string& expectedStart) {
    EXPECT_EQ(start.exitCode, 0) << start.out;
    ASSERT_GE(start.out.size(), expectedStart.size()) << start.out;
    EXPECT_EQ(start.out.substr(0, expectedStart.size()), expectedStart);
    const std::string done = "\n Done... ";
    ASSERT_GE(start.out.size(), done.size());
    EXPECT_EQ(start.out.substr(start.out.size() - done.size()), done);
}

TEST_F(SettingsDialogueEndToEnd, FirstStartBuildsKorvaIniAndTheNextStartShowsTheMenu) {
    // Enter everywhere; at the missing Trial03.txt: not again, but excluded.
    const std::vector<std::string> setup = {"", "", "", "", "", "", "n", "y", "", "", ""};
    std::vector<std::string> first = setup;
    first.push_back("");  // accept the menu
    first.push_back("");  // " Done... "
    Start start = RunKorva(dir_, first);
    ExpectDialogue(start, ReadFile(kFixtures / "first_start.out"));

    // The worked example of the settings file: 130 bytes.
    const std::string ini = ReadFile(dir_ / "KORVA.Ini");
    EXPECT_EQ(ini.size(), 130u);
    EXPECT_EQ(ini.substr(0, 13), std::string("\x04\x05\x07\x08\x09\x0e\x06@1.5.1"));
    EXPECT_EQ(ini.substr(ini.size() - 2), "\r\n");

    Start second = RunKorva(dir_, {"", ""});
    ExpectDialogue(second, ReadFile(kFixtures / "second_start.out"));
    EXPECT_EQ(ReadFile(dir_ / "KORVA.Ini"), ini);

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // No temporary file is left behind (report files may come from the run's phases).
    for (const std::string& name : names) EXPECT_NE(name[0], '.') << name;
}

TEST_F(SettingsDialogueEndToEnd, EndOfInputDuringTheSetupEndsQuietlyWithoutKorvaIni) {
    Start start = RunKorva(dir_, {"", ""});
    EXPECT_EQ(start.exitCode, 0);
    const std::string tail = " Perspective? W/B > ";
    ASSERT_GE(start.out.size(), tail.size());
    EXPECT_EQ(start.out.substr(start.out.size() - tail.size()), tail);
    EXPECT_FALSE(fs::exists(dir_ / "KORVA.Ini"));
}

TEST_F(SettingsDialogueEndToEnd, QuitAtTheMenuLeavesKorvaIniAsItWas) {
    RunKorva(dir_, {"", "", "", "", "", "", "n", "y", "", "", "", "", ""});
    const std::string ini = ReadFile(dir_ / "KORVA.Ini");
    Start start = RunKorva(dir_, {"1", "w", "q"});
    EXPECT_EQ(start.exitCode, 0);
    EXPECT_EQ(ReadFile(dir_ / "KORVA.Ini"), ini);
    const std::string tail = "         Change item number? > ";
    EXPECT_EQ(start.out.substr(start.out.size() - tail.size()), tail);
}

}  // namespace
}  // namespace korva
