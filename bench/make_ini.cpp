// Writes KORVA.Ini into the working directory for a benchmark run:
//   korva_make_ini LINE_KEY_FILE REPORTS SEARCH_FILE...
// with the default report names, perspective White and no append.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/settings.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 13) {
        std::fprintf(stderr, "usage: %s LINE_KEY_FILE REPORTS [SEARCH_FILE...] (at most 10)\n",
                     argv[0]);
        return 2;
    }
    korva::Settings settings;
    korva::SetDefaultSettings(settings);
    settings.lineKeyFile = argv[1];
    settings.reports = static_cast<int16_t>(std::atoi(argv[2]));
    settings.searchFiles = {};
    for (int k = 3; k < argc; ++k) settings.searchFiles[static_cast<std::size_t>(k - 3)] = argv[k];
    korva::SaveSettings(settings);
    return 0;
}
