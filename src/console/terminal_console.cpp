#include "console/terminal_console.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace korva {

namespace {

std::string ProgramPath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "korva";
    return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

TerminalConsole::TerminalConsole() : terminal_(isatty(STDOUT_FILENO) == 1) {}

void TerminalConsole::write(std::string_view text) {
    // An empty view may hold no pointer at all, and fwrite must not be given none.
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void TerminalConsole::writeError(std::string_view text) {
    if (text.empty()) return;
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void TerminalConsole::flush() {
    std::fflush(stdout);
}

std::optional<std::string> TerminalConsole::readLine(std::size_t maxChars) {
    flush();
    // At most maxChars characters and one more are kept (the one more tells a CR that ends
    // the line from one in the kept part); the rest of the line is read past, never held.
    const std::size_t keep = maxChars < SIZE_MAX ? maxChars + 1 : maxChars;
    std::string line;
    bool cut = false;
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() < keep) {
            line.push_back(static_cast<char>(c));
        } else {
            cut = true;
        }
    }
    if (!any) return std::nullopt;
    if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maxChars) line.resize(maxChars);
    return line;
}

void TerminalConsole::setUp() {
    if (!terminal_) return;
    programPath_ = ProgramPath();
    // Save the title, name the window after the program, place it at the top left corner
    // and size it 639 by 415 pixels. Terminals that do not know these simply ignore them.
    write("\x1b[22;0t");
    write("\x1b]0;" + programPath_ + "\x07");
    write("\x1b[3;0;0t");
    write("\x1b[4;415;639t");
    flush();
    titleSaved_ = true;
}

void TerminalConsole::restoreTitle() {
    if (!terminal_ || !titleSaved_) return;
    write("\x1b[23;0t");
    flush();
}

void TerminalConsole::markInactive() {
    if (!terminal_) return;
    if (programPath_.empty()) programPath_ = ProgramPath();
    write("\x1b]0;(Inactive " + programPath_ + ")\x07");
    flush();
}

}  // namespace korva
