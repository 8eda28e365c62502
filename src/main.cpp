// KORVA: repertoire analysis over game collections.
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "console/interrupted_writes.h"
#include "console/terminal_console.h"

int main(int argc, char** argv) {
    korva::InstallSignalHandling();
    korva::TerminalConsole console;
    // The program's own name in argv[0] is left out. With argc 0 both ends are argv, giving no
    // arguments.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return korva::RunProgram(console, args);
}
