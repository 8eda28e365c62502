// Any bytes read by the reader's fast paths and by its byte-by-byte paths give the same
// results. The reference reads the bytes byte by byte, handed over at once, in blocks of
// 4096; the same bytes are read again by the fast paths and by the byte-by-byte paths,
// handed over in pieces of a size the input chooses into a buffer of the block it chooses, so
// that lines run across the places where the buffer is filled again. Compared, by the
// input's choice:
//   - the lines: each line, whether it was cut at 65,533 characters, whether the text is at
//     its end after it, the count of lines read and how the text ended;
//   - the games one by one (ReadGame): each result's reason, line count and end, the game's
//     normalised text with the place and length of its moves, and its move text;
//   - a whole file read into the index (GameReader::ReadGames): the move texts, the console
//     notices and the count of lines read.
//
// The input's first byte: bits 0-1 which of the three; bits 2-3 how the text ends (wholly,
// at damaged data, at a read that failed); bits 4-7 the most bytes a piece holds. Its second
// byte: the size of the buffer's block. Its third byte, when its two top bits are set: bits
// 0-4 how far before the first refill of the buffer the input's own bytes begin, bit 5
// whether the lines of blanks in front of them end with line feeds or carriage returns. The
// rest is the text.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "fuzz_support.h"
#include "gametext/game_reader.h"

using namespace korva;

namespace {

// Hands out the bytes in pieces of 1 to most bytes, then ends as told.
class PieceSource : public ByteSource {
  public:
    PieceSource(const std::string& bytes, std::size_t most, uint32_t seed, SourceState end)
        : bytes_(bytes), most_(most), random_(seed), end_(end) {}
    SourceRead read(char* to, std::size_t room) override {
        const std::size_t piece = 1 + random_() % most_;
        const std::size_t n = std::min({room, piece, bytes_.size() - pos_});
        std::memcpy(to, bytes_.data() + pos_, n);
        pos_ += n;
        return {n, pos_ < bytes_.size() ? SourceState::kMore : end_};
    }
    int errorCode() const override { return end_ == SourceState::kReadFailed ? 5 : 0; }

  private:
    const std::string& bytes_;
    std::size_t pos_ = 0;
    std::size_t most_;
    std::minstd_rand random_;
    SourceState end_;
};

constexpr std::array<std::size_t, 16> kPieces = {
    1, 2, 3, 7, 16, 63, 64, 65, 255, 1000, 4095, 4096, 4097, 16384, 65536, 1 << 20};
// The refills come at the same places in the code whatever the block; small blocks keep the
// buffer within what the allocator reuses, so that an input costs no fresh pages.
constexpr std::array<std::size_t, 8> kBlocks = {1, 15, 64, 100, 1000, 4096, 4160, 30000};

std::vector<std::string> Lines(LineSource& file) {
    std::vector<std::string> seen;
    while (!file.atEnd()) {
        const std::optional<std::string_view> line = file.readLine();
        if (!line) {
            // Damage cut the bytes after the last line: atEnd() had not looked at them yet
            // (it looks only once every byte read is taken), so this is the end too.
            if (!seen.empty()) seen.back() += "<end>";
            break;
        }
        seen.emplace_back(*line);
        seen.back() += file.lastLineCut() ? "<cut>" : "";
        seen.back() += file.atEnd() ? "<end>" : "";
    }
    seen.push_back(std::to_string(file.linesRead()) + (file.atEnd() ? "" : " not at end") +
                   (file.damaged() ? " damaged" : "") +
                   (file.readFailed() ? " failed " + std::to_string(file.errorCode()) : ""));
    return seen;
}

std::vector<std::string> Games(LineSource& file) {
    std::vector<std::string> seen;
    ReaderBuffers buffers;
    PrepareReader(buffers);
    int64_t lastLines = -1;
    for (;;) {
        ReadGameResult r = ReadGame(file, buffers);
        // Damage that cuts the bytes after a game: the game's end may not know of it yet
        // (see LineSource::atEnd), and the next read finds it, giving no game.
        if (r.reason == kReadDamaged && r.lines == lastLines && !seen.empty()) {
            seen.back() += " end";
            break;
        }
        lastLines = r.lines;
        std::string one = std::to_string(r.reason) + " " + std::to_string(r.lines);
        if (r.game) {
            GameRecord& g = *r.game;
            one += " " + std::to_string(g.moveStart) + " " + std::to_string(g.moveLength) + "\n" +
                   g.gameText + "\n" + ExtractMoveText(g, file.paths());
        }
        seen.push_back(std::move(one));
        if (r.atEnd) seen.back() += " end";
        if (r.atEnd || r.reason == kReadAtEnd) break;
    }
    ReleaseReader(buffers);
    seen.push_back(file.damaged() ? "damaged" : "whole");
    return seen;
}

std::vector<std::string> Index(LineSource& file) {
    fuzz::KeepingConsole console;
    ConsoleBinding binding(console);
    GameReader reader;
    std::vector<std::string> seen;
    seen.push_back(reader.ReadGames(file, kMaxGamesPerFile) ? "read" : "not read");
    for (int i = 1; i <= reader.recordCount(); ++i) seen.push_back(reader.ExtractMoveText(i));
    reader.ReleaseGameFile();
    seen.push_back(console.text());
    seen.push_back(std::to_string(file.linesRead()));
    return seen;
}

// With KORVA_FUZZ_SHOW set, the first entry in which the two readings differ.
void ShowDifference(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
    if (std::getenv("KORVA_FUZZ_SHOW") == nullptr) return;
    for (std::size_t i = 0; i < std::max(expected.size(), got.size()); ++i) {
        const std::string a = i < expected.size() ? expected[i] : "<missing>";
        const std::string b = i < got.size() ? got[i] : "<missing>";
        if (a == b) continue;
        std::fprintf(
            stderr, "entry %zu of %zu and %zu:\n--- byte by byte, whole:\n%s\n--- in pieces:\n%s\n",
            i, expected.size(), got.size(), a.c_str(), b.c_str());
        return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const unsigned pass = data[0] & 3;
    const unsigned ending = (data[0] >> 2) & 3;
    const SourceState end = ending == 2   ? SourceState::kDamaged
                            : ending == 3 ? SourceState::kReadFailed
                                          : SourceState::kEnded;
    std::size_t most = kPieces[data[0] >> 4];
    const std::size_t block = kBlocks[data[1] % kBlocks.size()];
    // The buffer is first filled again once its first block and line have been read: a
    // filler that ends a little before that puts the input's bytes across it.
    std::string bytes;
    if (data[2] >= 0xC0) {
        const std::size_t before = static_cast<std::size_t>(data[2] & 31) * 389;
        const std::size_t filler = block + kLineBuffer + kLineWindow - before;
        bytes.assign(filler, ' ');
        for (std::size_t i = 127; i < filler; i += 128) bytes[i] = data[2] & 32 ? '\r' : '\n';
        // The buffer is filled to the full whatever the pieces: tiny ones would only cost.
        most = std::max<std::size_t>(most, 4096);
    }
    bytes.append(reinterpret_cast<const char*>(data + 3), size - 3);

    auto run = [&](LineSource& file) {
        return pass == 0 ? Lines(file) : pass == 1 ? Games(file) : Index(file);
    };
    fuzz::SinkConsole quiet;
    ConsoleBinding binding(quiet);
    try {
        LineSource reference(std::make_unique<PieceSource>(bytes, bytes.size() + 1, 1, end),
                             ReaderPaths::kBytewise, 4096);
        const std::vector<std::string> expected = run(reference);
        LineSource fast(std::make_unique<PieceSource>(bytes, most, data[1], end),
                        ReaderPaths::kFast, block);
        const std::vector<std::string> fastRead = run(fast);
        if (fastRead != expected) {
            ShowDifference(expected, fastRead);
            fuzz::Fail("the fast paths read the text otherwise");
        }
        LineSource bytewise(std::make_unique<PieceSource>(bytes, most, data[1], end),
                            ReaderPaths::kBytewise, block);
        const std::vector<std::string> inPieces = run(bytewise);
        if (inPieces != expected) {
            ShowDifference(expected, inPieces);
            fuzz::Fail("the text in pieces reads otherwise");
        }
    } catch (const ProgramEnd&) {
        fuzz::Fail("reading games ended the program");
    }
    return 0;
}
