// KORVA: repertoire analysis over game collections.
#include "app/run_driver.h"
#include "console/interrupted_writes.h"
#include "console/terminal_console.h"

int main() {
    korva::InstallSignalHandling();
    korva::TerminalConsole console;
    return korva::RunProgram(console);
}
