// Writes KORVA.Ini into the working directory for a benchmark run:
//   korva_make_ini LINE_KEY_FILE REPORTS PERSPECTIVE SEARCH_FILE...
// (REPORTS 1 Line, 2 Tabbed, 3 both; PERSPECTIVE 0 White, 1 Black, 2 Both) with the default
// report names and no append.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/settings.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 14) {
        std::fprintf(stderr,
                     "usage: %s LINE_KEY_FILE REPORTS PERSPECTIVE [SEARCH_FILE...] (at most 10)\n",
                     argv[0]);
        return 2;
    }
    korva::SettingsRecord settings;
    korva::SetDefaultSettings(settings);
    settings.lineKeyFile = argv[1];
    settings.reports = static_cast<int16_t>(std::atoi(argv[2]));
    settings.perspective = static_cast<uint8_t>(std::atoi(argv[3]));
    settings.searchFiles = {};
    for (int k = 4; k < argc; ++k) settings.searchFiles[static_cast<std::size_t>(k - 4)] = argv[k];
    korva::SaveSettings(settings);
    return 0;
}
