#pragma once
// Runs build/korva on a real pseudo-terminal, the way a person at a terminal would, so tests
// can type at its prompts and read what it wrote (escape sequences included).

#include <sys/types.h>

#include <chrono>
#include <string>

namespace korva::test {

class PtySession {
public:
    // Starts the program in workDir with the given pseudo-terminal as its standard input,
    // output and error.
    PtySession(const std::string& program, const std::string& workDir);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Types a line and Enter.
    void type(const std::string& line);
    // Signals end of input, as Ctrl-D at the start of a line does.
    void endInput();
    // Reads until the output holds text (from the first byte on) or the timeout passes;
    // true when it was seen.
    bool waitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for the program to end and gives its exit code (-1 when it did not end in time).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    const std::string& output() const { return output_; }

private:
    void readAvailable(int timeoutMs);
    pid_t child_ = -1;
    int master_ = -1;
    std::string output_;
    int exitCode_ = -1;
    bool ended_ = false;
};

}  // namespace korva::test
