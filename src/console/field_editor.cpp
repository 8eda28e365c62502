// The underwrite field editor and the file prompt.
//
// The editor shows the value under its label and puts the cursor right under the value's
// first character, so the user types over it: a blank keeps the character above it, "*"
// blanks it out, any other character replaces it. Each change is shown again until Enter
// alone accepts it.

#include <algorithm>
#include <cctype>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/termination.h"
#include "console/text_util.h"

namespace korva {

namespace {

// True for the one-character answers that the editor takes as the whole new value.
bool IsSingleCharAnswer(char c) {
    return c == '*' || c == 'H' || c == 'Q' || c == 'h' || c == 'q';
}

// One typed line laid over the value.
void Underwrite(std::string& value, std::string input) {
    // A name with a three-letter extension typed over a longer name: the rest of the old
    // name is blanked out.
    if (input.size() >= 4 && input.size() < value.size() && input[input.size() - 4] == '.') {
        input.append(value.size() - input.size(), '*');
    }
    // Blanks typed at the end are meant to erase, not to keep.
    for (std::size_t i = input.size(); i > 0 && input[i - 1] == ' '; --i) input[i - 1] = '*';

    const std::size_t width = std::max(value.size(), input.size());
    value.resize(width, ' ');
    input.resize(width, ' ');
    for (std::size_t i = 0; i < width; ++i) {
        if (input[i] == '*') {
            value[i] = ' ';
        } else if (input[i] != ' ') {
            value[i] = input[i];
        }
    }
}

}  // namespace

void EditField(Console& console, std::string_view rawLabel, std::string& value) {
    const std::string_view label = rawLabel.substr(0, std::min(rawLabel.size(), kMaxFileName));
    if (value.size() > kMaxFileName) value.resize(kMaxFileName);
    const std::string startingValue = value;

    console.writeLine();
    console.writeLine(" Underwrite with changes or press Enter to accept.");
    for (int pass = 1;; ++pass) {
        if (pass == 3 || pass == 5 || pass == 7) {
            console.writeLine();
            console.writeLine(" (use asterisks (*) to blank-out, delete, collapse, and shorten)");
            if (pass != 3) {
                console.writeLine(
                    " (fill the entire field with spaces to restore the original text)");
            }
        }
        console.writeLine();
        std::string shown = " ";
        shown.append(label);
        shown.append(" > ");
        shown.append(Printable(value));
        if (pass > 1) shown.append(" (press Enter if ok)");
        console.writeLine(shown);
        std::string prompt(label.size() + 1, ' ');
        prompt.append(" > ");
        WritePrompt(console, prompt);

        std::string input = ReadAnswer(console, kMaxFileName);
        if (input.empty()) return;
        if (input.size() == 1 && IsSingleCharAnswer(input[0])) {
            value.assign(1, static_cast<char>(std::toupper(static_cast<unsigned char>(input[0]))));
            return;
        }
        Underwrite(value, std::move(input));
        CollapseIfNeeded(value);
        if (value.empty()) value = startingValue;
    }
}

bool FilePrompt(Console& console, std::string_view label, std::string& name, bool& changed) {
    CollapseIfNeeded(name);
    const std::string oldName = name;
    changed = false;

    EditField(console, label, name);
    changed = name != oldName;

    if (name == "*") return true;  // no file for this prompt
    if (name.empty()) {
        name.assign(1, '*');
        return true;
    }
    // A name the file test cannot take ("*x") ends the program.
    if (!IsWellFormedFileName(name)) TerminatingError("***bad file name");
    if (FileExists(name)) return true;

    console.writeLine();
    std::string question = " File ";
    question.append(Printable(name));
    question.append(" could not be found. Try again? y/n > ");
    WritePrompt(console, question);
    if (AskYesNo(console)) return false;

    console.writeLine();
    console.writeLine(" If this file is the last in a series it can be excluded.");
    console.writeLine();
    WritePrompt(console, " Exclude this file? y/n > ");
    if (AskYesNo(console)) {
        name.assign(1, '*');
        return true;
    }
    QuitProgram();
}

}  // namespace korva
