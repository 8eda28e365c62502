/*
 * Asks short questions on a given console, leaving end of input to ReadAnswer, which then throws
 * instead of returning. The console's interaction settings decide whether the bell rings and
 * whether the wait for Enter takes place.
 */
#include "console/prompts.h"

#include "console/console.h"
#include "console/program_end.h"
#include "console/text_util.h"

namespace korva {

void Beep(Console& console) {
    if (console.interaction().bell) console.beep();
}

void WritePrompt(Console& console, std::string_view prompt) {
    console.write(prompt);
    console.flush();
}

std::string ReadCollapsedAnswer(Console& console, std::string_view prompt, std::size_t maxChars) {
    WritePrompt(console, prompt);
    std::string answer = ReadAnswer(console, maxChars);
    CollapseIfNeeded(answer);
    return answer;
}

bool AskYesNo(Console& console) {
    std::string answer = ReadAnswer(console, 3);
    if (answer.empty()) return false;
    char first = answer[0];
    // Only the first character decides: "quit" ends the program, "yes" is yes, "nay" is no.
    if (first == 'q' || first == 'Q') QuitProgram();
    return first == 'y' || first == 'Y';
}

void PressEnterToContinue(Console& console, int eofExitCode) {
    if (!console.interaction().waitsForEnter) return;
    console.writeLine();
    WritePrompt(console, " Press Enter to continue... ");
    ReadAnswer(console, kMaxText, eofExitCode);
}

}  // namespace korva
