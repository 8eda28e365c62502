#include "console/error_channel_console.h"

#include <gtest/gtest.h>

#include "console/scripted_console.h"

namespace korva {
namespace {

// The console text of a run from the command line goes to the error channel; there is
// nothing to read, whatever the console underneath holds.
TEST(ErrorChannelConsole, WritesToTheErrorChannelAndReadsNothing) {
    ScriptedConsole base({"typed"});
    ErrorChannelConsole console(base, false);
    console.writeLine(" Loading games from A.pgn");
    console.writeError("korva: x\n");
    console.showProgress(" Reading 1.0 MB");
    EXPECT_EQ(base.errors(), " Loading games from A.pgn\nkorva: x\n");
    EXPECT_EQ(base.output(), "");
    EXPECT_EQ(console.readLine(10), std::nullopt);
    EXPECT_EQ(base.pendingInput(), 1u);
}

// The progress line is redrawn in place with a carriage return and blanks over what is left
// of a longer one, and taken away before any other text; never an escape sequence.
TEST(ErrorChannelConsole, RedrawsTheProgressLineAndTakesItAwayBeforeText) {
    ScriptedConsole base;
    ErrorChannelConsole console(base, true);
    console.showProgress("abcd");
    console.showProgress("ab");
    console.writeLine(" Indexing 3 games");
    console.showProgress("xyz");
    console.showProgress({});
    console.showProgress({});
    EXPECT_EQ(base.errors(), "\rabcd\rab  \r  \r Indexing 3 games\n\rxyz\r   \r");
}

}  // namespace
}  // namespace korva
