// Any answer lines at the field editor and the file prompt: the value stays a collapsed name
// of at most 63 characters, and the prompt ends only in the ways the dialogue allows.
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/text_util.h"
#include "fuzz_support.h"

using namespace korva;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDirectory("korva-fuzz-prompts");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> lines = fuzz::SplitLines(data, size);
    std::string value = lines.empty() ? std::string("LineRpt1.txt") : lines.front();
    if (value.size() > kMaxFileName) value.resize(kMaxFileName);
    CollapseIfNeeded(value);
    {
        fuzz::SinkConsole console(lines);
        ConsoleBinding binding(console);
        std::string edited = value;
        try {
            EditField(CurrentConsole(), "Line report file name", edited);
            if (edited.size() > kMaxFileName) fuzz::Fail("edited value too long");
            if (!IsCollapsed(edited)) fuzz::Fail("edited value not collapsed");
        } catch (const ProgramEnd& end) {
            if (end.exitCode != kExitNormal) fuzz::Fail("the field editor ended with a failure");
        }
    }
    {
        fuzz::SinkConsole console(lines);
        ConsoleBinding binding(console);
        std::string name = value;
        bool changed = false;
        try {
            for (int pass = 0;
                 pass < 64 && !FilePrompt(CurrentConsole(), "Search file", name, changed); ++pass) {
            }
        } catch (const ProgramEnd& end) {
            // Quitting, closing the input, or a malformed name at "Press Enter to Halt...".
            if (end.exitCode != kExitNormal && end.exitCode != kExitFailedRun &&
                end.exitCode != kExitFatalWindow) {
                fuzz::Fail("unexpected exit code");
            }
        }
    }
    return 0;
}
