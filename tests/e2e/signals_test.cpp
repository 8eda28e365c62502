// An interrupt (SIGINT, SIGTERM, SIGHUP) ends the built program by that very signal, so that a
// shell sees 128 + its number (130, 143, 129), wherever it waits: at the settings menu, at a
// notice during the run, at " Done... ". Nothing is left behind: no temporary file, no report
// that was not complete, KORVA.Ini as it was. (The files being written when the signal comes
// are undone as the file-writes suite shows, on children of its own.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

namespace fs = std::filesystem;

using testing::Entries;

// Starts the program in dir with standard input from a pipe, types input, waits until its
// output ends with waitFor, sends the signal and gives the wait status (-1 when the text
// never came).
int InterruptAt(const e2e::TempDir& dir, const std::string& input, const std::string& waitFor,
                int signal) {
    int in[2];
    if (pipe(in) != 0) return -1;
    const fs::path out = dir.path() / ".stdout";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdErr = open("/dev/null", O_WRONLY);
        if (fdOut < 0 || fdErr < 0) _exit(127);
        dup2(in[0], 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        close(in[1]);
        execl(KORVA_BINARY, KORVA_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) return -1;
    bool reached = false;
    for (int k = 0; k < 2000 && !reached; ++k) {
        reached = dir.read(".stdout").ends_with(waitFor);
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, reached ? signal : SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(in[1]);
    fs::remove(out);
    return reached ? status : -1;
}

struct Moment {
    const char* name;
    std::string input;                 // typed before the wait
    std::string waitFor;               // the output's end when the signal comes
    std::vector<std::string> reports;  // the reports there afterwards
};

TEST(Signals, AnInterruptEndsTheProgramByItsSignalAndLeavesNothingBehind) {
    const Moment moments[] = {
        {"at the settings menu", "", "Change item number? > ", {}},
        {"at a notice during the run",
         "\n",
         "Move 1 not found\n\n Press Enter to continue... ",
         {}},
        {"at Done", "\n\n", " Done... ", {"LineRpt1.txt"}},
    };
    for (const Moment& moment : moments) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(moment.name) + ", signal " + std::to_string(signal));
            e2e::TempDir dir;
            dir.write("Key.txt", "1.e4 e5 2.Nf3 Nc6 *\n");
            // The first game has no move 1: a notice.
            dir.write("Games.txt", "e4 e5 *\n1.e4 e5 2.Nf3 Nc6 *\n");
            const SettingsRecord settings = e2e::MakeSettings("Key.txt", {"Games.txt"}, 1);
            e2e::WriteSettingsFile(dir, settings);
            const int status = InterruptAt(dir, moment.input, moment.waitFor, signal);
            ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), signal);
            std::vector<std::string> expected = {"Games.txt", "KORVA.Ini", "Key.txt"};
            expected.insert(expected.end(), moment.reports.begin(), moment.reports.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Entries(dir.path()), expected);
            EXPECT_EQ(dir.read("KORVA.Ini"), e2e::SettingsFileBytes(settings));
        }
    }
}

}  // namespace
}  // namespace korva
