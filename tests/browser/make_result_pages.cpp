// Writes the JSON result and the map page of one run, for the browser tests, with the options
// of the command line they use: make_result_pages [--quiet] --key KEY [--perspective P]
// [--json FILE] [--map FILE] SEARCH... The run's console text goes to standard error (none
// with --quiet); the exit code is the run's.
#include <cstdio>
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "console/program_end.h"
#include "console/scripted_console.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    using namespace korva;
    Settings settings;
    SetDefaultSettings(settings);
    settings.reports = 0;
    settings.perspective = kPerspectiveBoth;
    settings.searchFiles = {};
    ResultOutputs outputs;
    bool quiet = false;
    std::size_t slot = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued =
            arg == "--key" || arg == "--perspective" || arg == "--json" || arg == "--map";
        if (valued && i + 1 >= argc) {
            std::fprintf(stderr, "make_result_pages: %s needs a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--key") {
            settings.lineKeyFile = argv[++i];
        } else if (arg == "--perspective") {
            const std::string p = argv[++i];
            settings.perspective = p == "white"   ? kPerspectiveWhite
                                   : p == "black" ? kPerspectiveBlack
                                                  : kPerspectiveBoth;
        } else if (arg == "--json") {
            outputs.jsonFile = argv[++i];
        } else if (arg == "--map") {
            outputs.mapFile = argv[++i];
        } else if (slot < static_cast<std::size_t>(kSearchSlots)) {
            settings.searchFiles[slot++] = arg;
        }
    }
    // Enter for every notice that waits for it.
    ScriptedConsole console(std::vector<std::string>(1000, ""));
    int code = 0;
    {
        ConsoleBinding binding(console);
        try {
            RunWithSettings(settings, outputs);
        } catch (const ProgramEnd& end) {
            code = end.exitCode;
        }
    }
    if (!quiet || code != 0) std::fputs(console.output().c_str(), stderr);
    return code;
}
