#pragma once
// The text console KORVA talks through: write text, end a line, flush, read a line of at
// most n characters, sound the bell, and handle the window title. Every dialogue writes and
// reads through the console bound with ConsoleBinding, so tests drive it with a scripted one.
// A console has two channels: its output, where the console text goes, and its errors. How
// it may talk with its user beyond writing (waits for Enter, the bell, the fatal-error
// window, the phase lines) is set by the front-end that started the program.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// What the front-end allows beyond writing the console text. The dialogue allows everything;
// a run from the command line waits for nobody and sounds no bell (and with -q writes no
// phase lines).
struct Interaction {
    // The "Press Enter" prompts are shown and answered; a terminating error typed past goes
    // on to the fatal-error window.
    bool waitsForEnter = true;
    bool bell = true;
    // The lines that tell how far the run has come; notices and the messages that end the run
    // are always written.
    bool phaseLines = true;

    static Interaction Dialogue() { return {}; }
    static Interaction CommandLine(bool quiet) { return {false, false, !quiet}; }
};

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

    // The error channel (standard error on a terminal). A console with one channel shows its
    // errors among its text.
    virtual void writeError(std::string_view text) { write(text); }

    // Draws the one progress line (an empty text takes it away). Only a console that can
    // redraw a line in place shows it; any other text written first takes it away.
    virtual void showProgress(std::string_view) {}

    const Interaction& interaction() const { return interaction_; }
    void setInteraction(const Interaction& interaction) { interaction_ = interaction; }

    void writeLine(std::string_view text = {}) {
        write(text);
        write("\n");
    }
    void beep() {
        write("\a");
        flush();
    }

  private:
    Interaction interaction_;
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
