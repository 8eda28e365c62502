/*
 * Prints a fatal message on the console and ends the program, with no return to the caller. The
 * message is cut to kMaxText and made printable before it is shown. Where the console waits for
 * Enter, the reply to the prompt picks the ending: an empty one ends the run at once, anything
 * else leads to a framed box that waits for one more line.
 */
#include "console/termination.h"

#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/text_util.h"

namespace korva {

namespace {

constexpr std::size_t kBoxInner = 66;

// Pads text with blanks to the 64 columns left inside the frame. The text must hold at most
// kBoxInner - 2 characters, since the unsigned subtraction would wrap for a longer one.
std::string BoxLine(std::string_view text) {
    std::string line = "| ";
    line.append(text);
    line.append(kBoxInner - 2 - text.size(), ' ');
    line.append(" |");
    return line;
}

}  // namespace

void TerminatingError(std::string_view message) {
    TerminatingError(CurrentConsole(), message);
}

void TerminatingError(Console& console, std::string_view rawMessage) {
    const std::string message =
        Printable(rawMessage.substr(0, std::min(rawMessage.size(), kMaxText)));
    console.writeLine();
    console.write("Terminating Error: ");
    console.write(message);
    console.writeLine();
    if (!console.interaction().waitsForEnter) EndProgram(kExitFailedRun, WindowEnd::Inactive);
    WritePrompt(console, "Press Enter to Halt...");
    std::string answer = ReadAnswer(console, 5, kExitFailedRun);
    if (answer.empty()) EndProgram(kExitFailedRun, WindowEnd::Inactive);
    ShowFatalWindow(console, message);
}

void ShowFatalWindow(Console& console, std::string_view rawMessage) {
    const std::string message =
        Printable(rawMessage.substr(0, std::min(rawMessage.size(), kMaxText)));
    const std::string title = " FATALD ";
    std::size_t left = (kBoxInner - title.size()) / 2;
    std::string top = "+" + std::string(left, '-') + title +
                      std::string(kBoxInner - left - title.size(), '-') + "+";
    console.writeLine();
    console.writeLine(top);
    console.writeLine(BoxLine(""));
    // The message wrapped to the box, at word boundaries where it can be.
    const std::size_t width = kBoxInner - 2;
    std::size_t at = 0;
    while (at < message.size()) {
        std::size_t take = std::min(width, message.size() - at);
        if (at + take < message.size()) {
            // The search includes the character just after the full width, so a word ending
            // exactly at column 64 stays whole. With no blank beyond at, a long word is split at
            // the width; blank > at also keeps take above 0, so the loop advances.
            std::size_t blank = message.rfind(' ', at + take);
            if (blank != std::string::npos && blank > at) take = blank - at;
        }
        console.writeLine(BoxLine(std::string_view(message).substr(at, take)));
        at += take;
        while (at < message.size() && message[at] == ' ') ++at;
    }
    console.writeLine(BoxLine(""));
    const std::string prompt = " Press Enter to close ";
    std::size_t pad = (width - prompt.size()) / 2;
    console.writeLine(BoxLine(std::string(pad, ' ') + prompt));
    console.writeLine("+" + std::string(kBoxInner, '-') + "+");
    console.flush();
    console.readLine(kMaxText);  // end of input also closes the window
    EndProgram(kExitFatalWindow, WindowEnd::Inactive);
}

}  // namespace korva
