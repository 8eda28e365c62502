// A game collection of any bytes: the reader splits it into games and turns each into a move
// text without reading or writing out of bounds and without ending the program. The bytes are
// read in blocks of 4096, as the reader-difference target reads them: the buffer stays within
// what the allocator reuses, so that an input costs no fresh pages, and lines run across the
// places where the buffer is filled again.
#include <cstddef>

#include "console/program_end.h"
#include "fuzz_support.h"
#include "gametext/game_reader.h"

using namespace korva;

namespace {
constexpr std::size_t kBlock = 4096;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::SinkConsole console;  // every "Press Enter" is answered
    ConsoleBinding binding(console);
    try {
        LineSource file(std::string(reinterpret_cast<const char*>(data), size), kBuildPaths,
                        kBlock);
        GameReader reader;
        if (reader.ReadGames(file, kMaxGamesPerFile)) {
            for (int i = 1; i <= reader.recordCount(); ++i) {
                std::string moves = reader.ExtractMoveText(i);
                if (moves.empty() || moves.back() != ' ')
                    fuzz::Fail("move text not ended by a blank");
                if (moves.find("  ") != std::string::npos) fuzz::Fail("two blanks in a move text");
            }
        }
        reader.ReleaseGameFile();
    } catch (const ProgramEnd&) {
        fuzz::Fail("reading games ended the program");
    }
    return 0;
}
