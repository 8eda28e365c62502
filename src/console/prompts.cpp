#include "console/prompts.h"

#include "console/console.h"
#include "console/program_end.h"

namespace korva {

void SetUpConsole() { CurrentConsole().setUp(); }

void Beep() { CurrentConsole().beep(); }

bool AskYesNo() {
    std::string answer = ReadAnswer(3);
    if (answer.empty()) return false;
    char first = answer[0];
    if (first == 'q' || first == 'Q') QuitProgram();
    return first == 'y' || first == 'Y';
}

void PressEnterToContinue() {
    Console& console = CurrentConsole();
    console.writeLine();
    console.write(" Press Enter to continue... ");
    console.flush();
    ReadAnswer(255);
}

}  // namespace korva
