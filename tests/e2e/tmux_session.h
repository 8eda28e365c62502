#pragma once
// Runs build/korva in a tmux window of 100 by 100 characters on a private tmux server, so
// tests can type at its prompts and read the screen a person sees (the terminal's echo of
// what was typed included, escape sequences interpreted) and the window title.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korva::test {

class TmuxSession {
  public:
    // Why tmux cannot be used on this machine; empty when it can.
    static std::string Unavailable();

    // The window's title before KORVA starts: KORVA saves it and brings it back when its
    // window "closes".
    static constexpr const char* kTitleBefore = "terminal before KORVA";

    // Starts a tmux server of its own and the program in workDir in its only window.
    TmuxSession(const std::string& program, const std::string& workDir);
    // Kills the server with everything in it.
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Types a line and Enter.
    void type(const std::string& line);
    // Ctrl-D: end of input at the start of a line.
    void endInput();
    // Polls the screen until it holds text after the end of the text last waited for, or the
    // timeout passes; true when it was seen.
    bool waitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for the program to end and gives its exit code (-1 when it did not end in time).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Every line the program put on the screen, scrolled off or not, each followed by a line
    // end, up to the last line that is not empty. Blanks written at a line's end are kept.
    std::string screen();
    // The window's title.
    std::string title();

  private:
    // Runs a tmux command on the session's server; gives its standard output.
    std::string tmux(const std::vector<std::string>& args, int* exitCode = nullptr,
                     bool readOutput = true);
    // The program's exit code once it has ended and the screen shows all it wrote.
    std::optional<int> exitCode();

    std::filesystem::path dir_;
    std::string socket_;
    std::filesystem::path exitFile_;
    std::size_t searchFrom_ = 0;
};

}  // namespace korva::test
