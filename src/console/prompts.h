#pragma once
// The small prompts every dialogue uses, the underwrite field editor and the file prompt.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/program_end.h"

namespace korva {

class Console;

// Each works on the console it is given.

// Writes the bell character and flushes, when the front-end allows the bell.
void Beep(Console& console);
// Writes a prompt without a line end and flushes, so that the user types on its line.
void WritePrompt(Console& console, std::string_view prompt);
// Writes the prompt and reads the answer (at most maxChars characters kept), collapsed.
std::string ReadCollapsedAnswer(Console& console, std::string_view prompt, std::size_t maxChars);
// Reads a line (3 characters kept): empty is no, "Q"/"q" quits the program, "Y"/"y" is yes,
// anything else no.
bool AskYesNo(Console& console);
// An empty line, " Press Enter to continue... ", and a wait for Enter; nothing when the
// front-end waits for nobody. End of input there ends the program with eofExitCode.
void PressEnterToContinue(Console& console, int eofExitCode = kExitNormal);

// The underwrite field editor: shows the value under its label and lets the user overwrite
// it position by position until Enter alone accepts it.
void EditField(Console& console, std::string_view label, std::string& value);
// One pass of the file prompt: edit the name, then check that the file exists. Gives true
// when the name is accepted; the caller repeats it until then. changed tells whether the
// name differs from the one presented.
bool FilePrompt(Console& console, std::string_view label, std::string& name, bool& changed);

}  // namespace korva
