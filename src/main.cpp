// KORVA: repertoire analysis over game collections.
#include "console/terminal_console.h"
#include "app/run_driver.h"

int main() {
    korva::TerminalConsole console;
    return korva::RunProgram(console);
}
