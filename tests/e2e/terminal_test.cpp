// KORVA on a real pseudo-terminal: the window title is saved, set and restored with escape
// sequences, and closing the input ends the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/pty_session.h"

namespace korva::test {
namespace {

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("korva-pty-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(TerminalTest, TitleIsSetFirstAndRestoredWhenTheInputCloses) {
    PtySession session(KORVA_BINARY, dir_.string());
    ASSERT_TRUE(session.waitFor("Repertoire Analyis")) << session.output();
    session.endInput();
    EXPECT_EQ(session.wait(), 0) << session.output();
    const std::string& out = session.output();
    std::string program = std::filesystem::canonical(KORVA_BINARY).string();
    std::string setUp = "\x1b[22;0t\x1b]0;" + program + "\x07\x1b[3;0;0t\x1b[4;415;639t";
    EXPECT_EQ(out.rfind(setUp, 0), 0u) << out;
    EXPECT_NE(out.find("\x1b[23;0t"), std::string::npos) << out;
}

}  // namespace
}  // namespace korva::test
