// KORVA with its standard input and output on pipes, in an empty folder: the banner comes
// first, exactly, without any escape sequence, and end of input ends it with exit code 0.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace korva::e2e {
namespace {

TEST(PipedStart, BannerFirstNoEscapesEndOfInputEndsWithZero) {
    for (const char* input : {"", "\n"}) {
        TempDir dir;
        RunResult run = RunProgramIn(dir, input);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.rfind(BannerText(), 0), 0u) << run.output;
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
        EXPECT_FALSE(dir.exists("KORVA.Ini"));
    }
    EXPECT_EQ(BannerText(),
              "\n"
              "                            KORVA\n"
              "                         Version 1.5.1\n"
              "                      Repertoire Analyis\n"
              "\n"
              "           __________________________________________\n");
}

}  // namespace
}  // namespace korva::e2e
