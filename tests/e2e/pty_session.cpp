/*
 * Drives a program through a pseudo-terminal: lines are typed into the master side, and all output
 * is gathered from it. Nothing reads in the background, so output_ and text_ grow only while
 * waitFor or wait runs. Both alternate between reading and reap, which notes the end of the
 * program once and drains what it left.
 */
#include "e2e/pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace korva::test {

PtySession::PtySession(const std::string& program, const std::string& workDir) {
    struct winsize size {};
    size.ws_row = 100;
    size.ws_col = 100;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) throw std::runtime_error("forkpty failed");
    if (child_ == 0) {
        // 126 tells a failed change of directory from 127, a program that could not be started.
        if (chdir(workDir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

PtySession::~PtySession() {
    // Once reap has collected the child its number may belong to another process, so only a child
    // not yet collected is killed. The wait keeps it from staying a zombie.
    if (!ended_ && child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void PtySession::type(const std::string& line) {
    // Enter sends a carriage return, which the terminal by default turns into a line feed for the
    // program.
    std::string bytes = line + "\r";
    ssize_t written = write(master_, bytes.data(), bytes.size());
    (void)written;
}

void PtySession::endInput() {
    char eof = 4;  // Ctrl-D
    ssize_t written = write(master_, &eof, 1);
    (void)written;
}

bool PtySession::readAvailable(int timeoutMs) {
    struct pollfd fd {
        master_, POLLIN, 0
    };
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the program has closed its side
    output_.append(buffer, static_cast<std::size_t>(n));
    for (ssize_t k = 0; k < n; ++k) {
        if (buffer[k] != '\r') text_.push_back(buffer[k]);
    }
    return true;
}

void PtySession::reap() {
    if (ended_) return;
    int status = 0;
    // WNOHANG gives 0 at once while the program still runs, so the callers' loops go on reading.
    if (waitpid(child_, &status, WNOHANG) == child_) {
        ended_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // What the program wrote before it ended is still in the terminal's buffer.
        while (readAvailable(10)) {
        }
    }
}

bool PtySession::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t at;
    // The search comes before the checks for end and timeout, so text drained by the last reap is
    // still found.
    while ((at = text_.find(text, searchFrom_)) == std::string::npos) {
        if (ended_ || std::chrono::steady_clock::now() > deadline) return false;
        readAvailable(50);
        reap();
    }
    // Moves past the match: with "> " printed twice, a second wait for it needs the second one.
    searchFrom_ = at + text.size();
    return true;
}

int PtySession::wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended_) {
        // Reading goes on during the wait, as a program that fills the terminal's buffer would
        // block and never end.
        readAvailable(50);
        reap();
        if (!ended_ && std::chrono::steady_clock::now() > deadline) return -1;
    }
    return exitCode_;
}

}  // namespace korva::test
