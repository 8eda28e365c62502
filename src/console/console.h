#pragma once
// The text console KORVA talks through: write text, end a line, flush, read a line of at
// most n characters, sound the bell, and handle the window title. Every dialogue writes and
// reads through the console bound with ConsoleBinding, so tests drive it with a scripted one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

class Console {
  public:
    virtual ~Console() = default;

    virtual void write(std::string_view text) = 0;
    virtual void flush() = 0;
    // One line of input without its line end (a CR before the LF is dropped), cut to
    // maxChars characters. Nothing at end of input: the user closed the console window.
    virtual std::optional<std::string> readLine(std::size_t maxChars) = 0;

    // Window handling. Only a real terminal does anything here.
    virtual void setUp() {}
    virtual void restoreTitle() {}
    virtual void markInactive() {}

    void writeLine(std::string_view text = {}) {
        write(text);
        write("\n");
    }
    void beep() {
        write("\a");
        flush();
    }
};

// The console every routine of KORVA uses.
Console& CurrentConsole();

// Binds a console as the current one for the lifetime of the binding; the previous one comes
// back afterwards. main binds the terminal, tests bind a ScriptedConsole.
class ConsoleBinding {
  public:
    explicit ConsoleBinding(Console& console);
    ~ConsoleBinding();
    ConsoleBinding(const ConsoleBinding&) = delete;
    ConsoleBinding& operator=(const ConsoleBinding&) = delete;

  private:
    Console* previous_;
};

}  // namespace korva
