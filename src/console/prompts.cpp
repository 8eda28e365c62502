#include "console/prompts.h"

#include "console/console.h"
#include "console/program_end.h"
#include "console/text_util.h"

namespace korva {

void SetUpConsole() {
    CurrentConsole().setUp();
}

void Beep() {
    Console& console = CurrentConsole();
    if (console.interaction().bell) console.beep();
}

void WritePrompt(std::string_view prompt) {
    Console& console = CurrentConsole();
    console.write(prompt);
    console.flush();
}

std::string ReadCollapsedAnswer(std::string_view prompt, std::size_t maxChars) {
    WritePrompt(prompt);
    std::string answer = ReadAnswer(maxChars);
    CollapseIfNeeded(answer);
    return answer;
}

bool AskYesNo() {
    std::string answer = ReadAnswer(3);
    if (answer.empty()) return false;
    char first = answer[0];
    if (first == 'q' || first == 'Q') QuitProgram();
    return first == 'y' || first == 'Y';
}

void PressEnterToContinue(int eofExitCode) {
    if (!CurrentConsole().interaction().waitsForEnter) return;
    CurrentConsole().writeLine();
    WritePrompt(" Press Enter to continue... ");
    ReadAnswer(kMaxText, eofExitCode);
}

}  // namespace korva
