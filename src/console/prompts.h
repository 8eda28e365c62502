#pragma once
// The small prompts every dialogue uses, the underwrite field editor and the file prompt.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/program_end.h"

namespace korva {

// Sets the console window up (title, place, size) before anything is written.
void SetUpConsole();
// Writes the bell character and flushes, when the front-end allows the bell.
void Beep();
// Writes a prompt without a line end and flushes, so that the user types on its line.
void WritePrompt(std::string_view prompt);
// Writes the prompt and reads the answer (at most maxChars characters kept), collapsed.
std::string ReadCollapsedAnswer(std::string_view prompt, std::size_t maxChars);
// Reads a line (3 characters kept): empty is no, "Q"/"q" quits the program, "Y"/"y" is yes,
// anything else no.
bool AskYesNo();
// An empty line, " Press Enter to continue... ", and a wait for Enter; nothing when the
// front-end waits for nobody. End of input there ends the program with eofExitCode.
void PressEnterToContinue(int eofExitCode = kExitNormal);

// The underwrite field editor: shows the value under its label and lets the user overwrite
// it position by position until Enter alone accepts it.
void EditField(std::string_view label, std::string& value);
// One pass of the file prompt: edit the name, then check that the file exists. Gives true
// when the name is accepted; the caller repeats it until then. changed tells whether the
// name differs from the one presented.
bool FilePrompt(std::string_view label, std::string& name, bool& changed);

}  // namespace korva
