// Writes the JSON result and the map page of one run, for the browser tests, without the
// command line: make_result_pages JSON MAP PERSPECTIVE KEY [SEARCH...]. The run's console
// text goes to standard error; the exit code is the run's.
#include <cstdio>
#include <string>

#include "app/run_driver.h"
#include "console/program_end.h"
#include "console/scripted_console.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    using namespace korva;
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: make_result_pages JSON MAP white|black|both KEY [SEARCH...]\n");
        return 2;
    }
    Settings settings;
    SetDefaultSettings(settings);
    settings.reports = 0;
    const std::string perspective = argv[3];
    settings.perspective = perspective == "white"   ? kPerspectiveWhite
                           : perspective == "black" ? kPerspectiveBlack
                                                    : kPerspectiveBoth;
    settings.lineKeyFile = argv[4];
    settings.searchFiles = {};
    for (int i = 5; i < argc && i - 5 < kSearchSlots; ++i) {
        settings.searchFiles[static_cast<std::size_t>(i - 5)] = argv[i];
    }
    ScriptedConsole console;
    int code = 0;
    {
        ConsoleBinding binding(console);
        try {
            RunWithSettings(settings, ResultOutputs{argv[1], argv[2]});
        } catch (const ProgramEnd& end) {
            code = end.exitCode;
        }
    }
    std::fputs(console.output().c_str(), stderr);
    return code;
}
