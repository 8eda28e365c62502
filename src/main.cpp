// KORVA: repertoire analysis over game collections.
#include "app/run_driver.h"
#include "console/terminal_console.h"

int main() {
    korva::TerminalConsole console;
    return korva::RunProgram(console);
}
