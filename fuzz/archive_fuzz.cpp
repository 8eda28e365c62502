// Any bytes as a compressed search file. The input's first byte picks the magic number put in
// front of the rest (gzip, bzip2, bzip2's empty stream, xz, zstd, a zstd skippable frame, zip,
// an empty zip, a tar with "ustar" at its offset 257, or nothing: the rest is a whole file of
// its own, such as the small compressed collections seeded from the test games). The file is
// read as a run reads a search file, through the decompressor its first bytes call for:
//   - nothing crashes, and the heap the reading takes at its highest stays below a bound that
//     no text can move (the decompressors' own tables and window, the reader's buffer, one
//     game), however far the text decompresses (it is read up to 4 MiB);
//   - the text ends at damaged data exactly when the reader says so, and then the notice is
//     the one a run shows, with the lines read before the damage and the games read;
//   - every move text the index keeps is made of tokens each ended by one blank.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/program_end.h"
#include "fuzz_support.h"
#include "gametext/byte_source.h"
#include "gametext/game_reader.h"

using namespace korva;

namespace {

using namespace std::string_view_literals;

// The heap in use while an input is read, and its highest point.
std::atomic<long long> g_heap{0};
std::atomic<long long> g_peak{0};

void OnMalloc(const volatile void*, std::size_t size) {
    const long long now = g_heap += static_cast<long long>(size);
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
void OnFree(const volatile void* p) {
    g_heap -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}

// What the reading may hold at once: the decompressor's tables and window (an xz stream of
// the tool's largest preset asks for 64 MiB), the reader's buffer, one game of at most
// 1,048,576 characters and the move texts of the index. Nothing may grow with the text.
constexpr long long kHeapBound = 200LL << 20;

constexpr std::string_view kMagic[] = {
    ""sv,                              // the input as it is
    "\x1F\x8B"sv,                      // gzip
    "BZh9\x31\x41\x59\x26\x53\x59"sv,  // bzip2
    "BZh9\x17\x72\x45\x38\x50\x90"sv,  // bzip2, an empty stream
    "\xFD\x37\x7A\x58\x5A\x00"sv,      // xz
    "\x28\xB5\x2F\xFD"sv,              // zstd
    "\x50\x2A\x4D\x18"sv,              // zstd, a skippable frame first
    "PK\x03\x04"sv,                    // zip
    "PK\x05\x06"sv,                    // zip, empty
};
constexpr std::size_t kForms = std::size(kMagic) + 1;  // and the tar

// The text is read up to 4 MiB, then ends: far more than the reader holds at once (its
// buffer, one game), so the bound on the heap means what it says, while a small input that
// decompresses to gigabytes costs a fuzzing run no more than a few milliseconds.
constexpr std::size_t kTextRead = 4 << 20;

class CappedSource : public ByteSource {
  public:
    explicit CappedSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {}
    SourceRead read(char* to, std::size_t room) override {
        if (left_ == 0) return {0, SourceState::kEnded};
        SourceRead r = inner_->read(to, std::min(room, left_));
        left_ -= r.bytes;
        if (left_ == 0 && r.state == SourceState::kMore) r.state = SourceState::kEnded;
        return r;
    }
    int errorCode() const override { return inner_->errorCode(); }

  private:
    std::unique_ptr<ByteSource> inner_;
    std::size_t left_ = kTextRead;
};

constexpr std::string_view kDamageNotice =
    "Compressed data damaged: the rest of the file is not read";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDirectory("archive_fuzz");
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t form = data[0] % kForms;
    std::string bytes(form < std::size(kMagic) ? kMagic[form] : ""sv);
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    if (form == std::size(kMagic)) {
        if (bytes.size() < kFormBytes) bytes.resize(kFormBytes, '\0');
        bytes.replace(257, 5, "ustar");
    }
    {
        std::FILE* out = std::fopen("search.pgn", "wb");
        if (out == nullptr) fuzz::Fail("the scratch file could not be written");
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (std::fclose(out) != 0 || !written) fuzz::Fail("the scratch file could not be written");
    }

    fuzz::KeepingConsole console;
    ConsoleBinding binding(console);
    const long long start = g_heap.load();
    g_peak = start;
    try {
        OpenedText opened = OpenGameText("search.pgn");
        if (!opened.source) fuzz::Fail("the file written could not be opened");
        if (form != 0 && form < std::size(kMagic) && opened.form == TextForm::kPlain) {
            fuzz::Fail("a magic number was not known");
        }
        // A small block keeps the buffer where the allocator reuses it; the lines read are the
        // same for any block.
        LineSource file(std::make_unique<CappedSource>(std::move(opened.source)), kBuildPaths,
                        4096);
        GameReader reader;
        if (!(file.atEnd() && !file.damaged())) {
            reader.ReadGames(file, kMaxGamesPerFile);
            for (int i = 1; i <= reader.recordCount(); ++i) {
                const std::string moves = reader.ExtractMoveText(i);
                if (moves.empty() || moves.back() != ' ')
                    fuzz::Fail("move text not ended by a blank");
                if (moves.find("  ") != std::string::npos) fuzz::Fail("two blanks in a move text");
            }
        }
        const std::string& shown = console.text();
        const std::size_t notice = shown.find(kDamageNotice);
        if (file.damaged()) {
            const std::string expected =
                "\nError in game text at or about Line " + std::to_string(file.linesRead()) +
                ", Game " + std::to_string(reader.recordCount()) + " or " +
                std::to_string(reader.recordCount() + 1) + "\n\n" + std::string(kDamageNotice) +
                "\n\n Press Enter to continue... ";
            if (notice == std::string::npos) fuzz::Fail("damaged data without its notice");
            if (shown.find(expected) == std::string::npos)
                fuzz::Fail("the damage notice is not as a run shows it");
            if (shown.find(kDamageNotice, notice + 1) != std::string::npos)
                fuzz::Fail("the damage notice twice");
        } else if (notice != std::string::npos) {
            fuzz::Fail("the damage notice for a text that was not damaged");
        }
        reader.ReleaseGameFile();
    } catch (const ProgramEnd&) {
        fuzz::Fail("reading games ended the program");
    }
    if (std::getenv("KORVA_FUZZ_SHOW") != nullptr) {
        std::fprintf(stderr, "%s\n-- form %d, heap at its highest %lld bytes more\n",
                     console.text().c_str(), static_cast<int>(form), g_peak.load() - start);
    }
    if (g_peak.load() - start > kHeapBound) {
        std::fprintf(stderr, "heap at its highest: %lld bytes more\n", g_peak.load() - start);
        fuzz::Fail("the reading took more memory than its bound");
    }
    return 0;
}
