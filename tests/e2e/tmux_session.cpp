#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace korva::test {

namespace {

constexpr const char* kTarget = "korva";
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Runs tmux with the arguments (no shell in between) and gives what it wrote to standard
// output; its standard error is dropped. Its server sockets go into socketDir.
std::string RunTmux(const std::vector<std::string>& args, const std::string& socketDir,
                    bool readOutput, int* exitCode) {
    int out[2] = {-1, -1};
    if (readOutput && pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(readOutput ? out[1] : null, 1);
        dup2(null, 2);
        if (readOutput) close(out[1]);
        unsetenv("TMUX");  // not a client of a tmux session the tests may run in
        if (!socketDir.empty()) setenv("TMUX_TMPDIR", socketDir.c_str(), 1);
        std::vector<char*> argv;
        std::string name = "tmux";
        argv.push_back(name.data());
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("tmux", argv.data());
        _exit(127);
    }
    std::string text;
    if (readOutput) {
        close(out[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        close(out[0]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

std::string TmuxSession::Unavailable() {
    int code = -1;
    RunTmux({"-V"}, "", true, &code);
    if (code != 0) return "tmux is not installed (the screen tests need it; CI installs it)";
    return "";
}

TmuxSession::TmuxSession(const std::string& program, const std::string& workDir) {
    // The server's socket and the exit code's file live in a directory of their own, which
    // goes with the session.
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-tmux-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    static std::atomic<int> sessions{0};
    socket_ = "korva-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    exitFile_ = dir_ / "exit-code";
    // The shell names the window, runs the program and notes its exit code: tmux itself
    // does not always collect the exit status of a program that has ended. The dead window
    // stays, so that its last screen and its title can be read.
    const std::string script = "printf '\\033]0;%s\\007' \"$1\"; \"$0\"; echo $? > \"$2\"";
    // clang-format off
    const std::vector<std::string> start = {
        "-f", "/dev/null",
        "new-session", "-d", "-s", kTarget, "-x", "100", "-y", "100", "-c", workDir,
            "/bin/sh", "-c", script, program, kTitleBefore, exitFile_.string(), ";",
        "set-option", "-g", "remain-on-exit", "on", ";",
        "set-option", "-g", "status", "off"};
    // clang-format on
    // The server that this starts must not hold on to an output pipe.
    int code = -1;
    tmux(start, &code, false);
    if (code != 0) {
        tmux({"kill-server"});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        throw std::runtime_error("tmux new-session failed");
    }
}

TmuxSession::~TmuxSession() {
    tmux({"kill-server"});
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string TmuxSession::tmux(const std::vector<std::string>& args, int* exitCode,
                              bool readOutput) {
    std::vector<std::string> all = {"-L", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return RunTmux(all, dir_.string(), readOutput, exitCode);
}

void TmuxSession::type(const std::string& line) {
    if (!line.empty()) tmux({"send-keys", "-t", kTarget, "-l", "--", line});
    tmux({"send-keys", "-t", kTarget, "Enter"});
}

void TmuxSession::endInput() {
    tmux({"send-keys", "-t", kTarget, "C-d"});
}

std::optional<int> TmuxSession::exitCode() {
    std::ifstream in(exitFile_);
    std::string code;
    if (!std::getline(in, code) || in.eof()) return std::nullopt;  // not (completely) written
    // The window is dead once everything the program wrote has reached the screen.
    if (tmux({"display-message", "-p", "-t", kTarget, "#{pane_dead}"}) != "1\n") {
        return std::nullopt;
    }
    return std::atoi(code.c_str());
}

bool TmuxSession::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Whether the program has ended is asked before the screen is read, so that nothing
        // it wrote last is missed.
        bool over = exitCode().has_value();
        std::string now = screen();
        std::size_t at = now.find(text, searchFrom_);
        if (at != std::string::npos) {
            searchFrom_ = at + text.size();
            return true;
        }
        if (over || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

int TmuxSession::wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<int> code;
    while (!(code = exitCode())) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(kPollInterval);
    }
    return *code;
}

std::string TmuxSession::screen() {
    std::vector<std::string> lines =
        Lines(tmux({"capture-pane", "-p", "-N", "-t", kTarget, "-S", "-", "-E", "-"}));
    // tmux may note the end of the program on the dead window's last line.
    auto trim = [&] {
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
    };
    trim();
    if (!lines.empty() && lines.back().starts_with("Pane is dead")) lines.pop_back();
    trim();
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::string TmuxSession::title() {
    std::string title = tmux({"display-message", "-p", "-t", kTarget, "#{pane_title}"});
    if (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

}  // namespace korva::test
