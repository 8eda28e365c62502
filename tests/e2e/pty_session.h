#pragma once
// Runs build/korva on a real pseudo-terminal, the way a person at a terminal would, so tests
// can type at its prompts and read what it wrote (escape sequences and the terminal's echo of
// the typed lines included).

#include <sys/types.h>

#include <chrono>
#include <string>

namespace korva::test {

class PtySession {
  public:
    // Starts the program in workDir with the given pseudo-terminal (100 by 100) as its
    // standard input, output and error.
    PtySession(const std::string& program, const std::string& workDir);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Types a line and Enter.
    void type(const std::string& line);
    // Signals end of input, as Ctrl-D at the start of a line does.
    void endInput();
    // Reads until the output holds text after the end of the text last waited for (from the
    // first byte on at the first call), or the timeout passes; true when it was seen. Waiting
    // for each prompt in turn thus follows a dialogue even where prompts repeat. The output is
    // searched without its carriage returns, so "\n" in text stands for a line end.
    bool waitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for the program to end and gives its exit code (-1 when it did not end in time).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Every byte the program and the terminal's echo wrote.
    const std::string& output() const { return output_; }
    // The same without carriage returns: line ends as single line feeds.
    const std::string& text() const { return text_; }

  private:
    // Reads what is there, waiting at most timeoutMs for it; false when nothing came.
    bool readAvailable(int timeoutMs);
    // Notes the exit code once the program has ended.
    void reap();
    pid_t child_ = -1;
    int master_ = -1;
    std::string output_;
    std::string text_;  // output_ without carriage returns
    std::size_t searchFrom_ = 0;
    int exitCode_ = -1;
    bool ended_ = false;
};

}  // namespace korva::test
