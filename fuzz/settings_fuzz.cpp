// KORVA.Ini of any bytes: loading it either gives a record or says the file is obsolete, and a
// record that loads saves and loads back unchanged.
#include <fstream>

#include "console/program_end.h"
#include "fuzz_support.h"
#include "settings/settings_file.h"

using namespace korva;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDirectory("korva-fuzz-settings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::SinkConsole console;
    ConsoleBinding binding(console);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        SettingsRecord decoded;
        DecodeSettings(bytes, decoded);

        std::ofstream(kSettingsFileName, std::ios::binary | std::ios::trunc) << bytes;
        SettingsRecord loaded;
        if (LoadSettings(loaded)) {
            SaveSettings(loaded);
            SettingsRecord again;
            if (!LoadSettings(again)) fuzz::Fail("a saved record does not load");
            // The reserved name is always saved empty.
            loaded.reservedFile.clear();
            if (ToImage(again) != ToImage(loaded)) fuzz::Fail("a saved record loads differently");
        }
    } catch (const ProgramEnd&) {
        fuzz::Fail("loading settings ended the program");
    }
    return 0;
}
