#include "app/reading_progress.h"

#include <gtest/gtest.h>

#include "console/scripted_console.h"

namespace korva {
namespace {

TEST(ReadingProgress, TellsBytesGamesASecondAndTimeLeft) {
    EXPECT_EQ(ReadingProgress::Text(5'000'000, 20'000'000, 1000, 2.0),
              " Reading 5.0 of 20.0 MB, 500 games a second, 0:06 left");
    EXPECT_EQ(ReadingProgress::Text(150'000'000, 900'000'000, 90000, 30.0),
              " Reading 150.0 of 900.0 MB, 3000 games a second, 2:30 left");
    // Standard input among the files: no total, no time left.
    EXPECT_EQ(ReadingProgress::Text(2'500'000, 0, 10, 4.0), " Reading 2.5 MB, 2 games a second");
    // All read: no time left.
    EXPECT_EQ(ReadingProgress::Text(7'000'000, 7'000'000, 70, 1.0),
              " Reading 7.0 of 7.0 MB, 70 games a second");
}

// Within its first second a reading shows nothing, and finishing it writes nothing.
TEST(ReadingProgress, AShortReadingShowsNoLine) {
    ScriptedConsole console;
    ReadingProgress progress({});
    progress.update(console, 100);
    progress.finish(console);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(console.errors(), "");
}

}  // namespace
}  // namespace korva
