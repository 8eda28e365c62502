// The lines of a text read a block at a time: the same lines, line counts and ends of text
// however the bytes arrive, on both of the reader's paths; and where damaged data ends a
// text.
#include "gametext/line_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/scripted_console.h"
#include "gametext/game_reader.h"
#include "gametext/reader_test_util.h"

namespace korva {
namespace {

// Gives its bytes in pieces of random sizes (1 to most), then ends as end says.
class PieceSource : public ByteSource {
  public:
    PieceSource(std::string bytes, std::size_t most, uint32_t seed,
                SourceState end = SourceState::kEnded, int errorCode = 0)
        : bytes_(std::move(bytes)), most_(most), random_(seed), end_(end), errorCode_(errorCode) {}
    SourceRead read(char* to, std::size_t room) override {
        const std::size_t piece = 1 + random_() % most_;
        const std::size_t n = std::min({room, piece, bytes_.size() - pos_});
        std::memcpy(to, bytes_.data() + pos_, n);
        pos_ += n;
        return {n, pos_ < bytes_.size() ? SourceState::kMore : end_};
    }
    int errorCode() const override { return errorCode_; }

  private:
    std::string bytes_;
    std::size_t pos_ = 0;
    std::size_t most_;
    std::mt19937 random_;
    SourceState end_;
    int errorCode_;
};

struct Lines {
    std::vector<std::string> lines;
    std::vector<bool> atEnd;  // after each line
    std::vector<bool> cut;    // each line cut at 65,533 characters (its rest skipped)
    int64_t count = 0;
    bool operator==(const Lines&) const = default;
};

// The lines as the rules give them, from the whole text at once: the text ends at its first
// Ctrl-Z; a line ends at CR, LF or CR LF; its text ends at its first NUL and holds at most
// 65,533 characters.
Lines ReferenceLines(const std::string& bytes) {
    Lines out;
    const std::size_t end = std::min(bytes.find('\x1A'), bytes.size());
    std::size_t pos = 0;
    while (pos < end) {
        std::size_t i = pos;
        while (i < end && bytes[i] != '\r' && bytes[i] != '\n') ++i;
        std::string line = bytes.substr(pos, i - pos);
        const std::size_t nul = line.find('\0');
        out.cut.push_back(line.size() > kLineBuffer &&
                          (nul == std::string::npos || nul >= kLineBuffer));
        line = line.substr(0, std::min(nul, kLineBuffer));
        out.lines.push_back(line);
        if (i < end) i += bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n' ? 2 : 1;
        pos = i;
        out.atEnd.push_back(pos >= end);
    }
    out.count = static_cast<int64_t>(out.lines.size());
    return out;
}

Lines ReadLines(LineSource& file) {
    Lines out;
    while (!file.atEnd()) {
        const std::optional<std::string_view> line = file.readLine();
        if (!line) break;
        out.lines.emplace_back(*line);
        out.cut.push_back(file.lastLineCut());
        out.atEnd.push_back(file.atEnd());
    }
    out.count = file.linesRead();
    return out;
}

// Texts of every kind of line end, NULs, tabs, Ctrl-Z now and then, and lines longer than
// what is kept, long enough to run over many blocks.
std::string RandomText(std::mt19937& random, std::size_t size) {
    static const char kAlphabet[] = {'a', 'b', ' ', '.', '1', '\t', '\r', '\n', '\n', '\0'};
    std::string bytes;
    while (bytes.size() < size) {
        const auto r = static_cast<unsigned>(random() % 1000);
        if (r == 0) {
            bytes.append(65533 - 3 + random() % 8, 'x');  // about the longest line kept
        } else if (r == 1) {
            bytes.append(70000 + random() % 100000, 'y');
        } else if (r == 2) {
            bytes += "\r";  // a CR, perhaps the last byte of a block, before its LF
            bytes += "\n";
        } else {
            bytes.append(1 + random() % 40, kAlphabet[random() % sizeof kAlphabet]);
        }
    }
    return bytes;
}

TEST(LineSource, TheSameLinesHoweverTheBytesArrive) {
    std::mt19937 random(77);
    for (int round = 0; round < 12; ++round) {
        std::string bytes = RandomText(random, round < 4 ? 3000 : 600000);
        if (round % 3 == 2) bytes.insert(bytes.size() * 3 / 4, 1, '\x1A');
        const Lines expected = ReferenceLines(bytes);
        for (ReaderPaths paths : {ReaderPaths::kFast, ReaderPaths::kBytewise}) {
            for (std::size_t block :
                 {std::size_t{1}, std::size_t{100}, std::size_t{5000}, kReadBlock}) {
                LineSource file(bytes, paths, block);
                ASSERT_EQ(ReadLines(file), expected) << "round " << round << " block " << block;
            }
            for (std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{70000}}) {
                LineSource file(std::make_unique<PieceSource>(bytes, most, round), paths, 1000);
                ASSERT_EQ(ReadLines(file), expected) << "round " << round << " pieces " << most;
            }
        }
    }
}

// A line that fills the buffer to its last byte, its line end arriving with the next block:
// its rest is skipped, so it is a cut line, however short the part looked at last.
TEST(LineSource, ALineThatFillsTheBufferIsCut) {
    for (std::size_t block : {std::size_t{1}, std::size_t{100}}) {
        const std::size_t capacity = block + kLineBuffer + kLineWindow;
        for (std::size_t length : {capacity - 1, capacity, capacity + 1}) {
            for (ReaderPaths paths : {ReaderPaths::kFast, ReaderPaths::kBytewise}) {
                LineSource file(std::string(length, 'x') + "\nabc", paths, block);
                Lines expected{
                    {std::string(kLineBuffer, 'x'), "abc"}, {false, true}, {true, false}, 2};
                EXPECT_EQ(ReadLines(file), expected) << block << " " << length;
            }
        }
    }
}

// Whole collections: the same games, notices and line counts on both paths and however the
// bytes arrive. Some lines hold brackets, whose contents the count of 7000 passes over.
TEST(LineSource, TheSameGamesHoweverTheBytesArrive) {
    std::mt19937 random(5);
    const std::vector<std::string> lines = {"[Event \"x\"]",
                                            "",
                                            "1. e4 e5 2. Nf3 {a (b) c} Nc6",
                                            "3.  Bb5\ta6 1-0",
                                            "\t",
                                            "1 .d4",
                                            "d5 *",
                                            "no move one 0-1",
                                            "1. c4 " + std::string(7000, 'c'),
                                            "e5 *",
                                            "1.Nf3 Draw",
                                            std::string(80000, 'z') + " *",
                                            "1. e4 $1 e5 *",
                                            "[Annotator \"" + std::string(5000, 'a') + "\"]",
                                            "{" + std::string(7000, 'k') + "} 1. d4 *",
                                            "{" + std::string(70000, ' ') + "x } 1. e4 *",
                                            "1. e4 ) ( " + std::string(7000, 'q') + " *",
                                            "1. e4 ; a comment ( [ {",
                                            "{a ( [ b} 1. d4 e5",
                                            "(" + std::string(7000, 'v') + " {)} ) ; x",
                                            "} (" + std::string(7000, 'w') + ")",
                                            "{White wins by forfeit} 1-0",
                                            "$1 0-1",
                                            "  [Site \"a ( b\"]  "};
    std::string bytes;
    for (int i = 0; i < 12000; ++i) {
        bytes += lines[random() % lines.size()];
        const unsigned end = random() % 4;
        bytes += end == 0 ? "\r\n" : end == 1 ? "\r" : "\n";
    }
    bytes += "1. e4";  // not terminated
    auto games = [](LineSource& file) {
        std::string console;
        ScriptedConsole scripted(std::vector<std::string>(40000, ""));
        ConsoleBinding binding(scripted);
        GameReader reader;
        std::vector<std::string> texts;
        reader.ReadGames(file, kMaxGamesPerFile);
        for (int i = 1; i <= reader.recordCount(); ++i) texts.push_back(reader.ExtractMoveText(i));
        texts.push_back(scripted.output());
        texts.push_back(std::to_string(file.linesRead()));
        return texts;
    };
    LineSource reference(bytes, ReaderPaths::kBytewise);
    const std::vector<std::string> expected = games(reference);
    ASSERT_GT(expected.size(), 1000u);
    LineSource fast(bytes, ReaderPaths::kFast);
    EXPECT_EQ(games(fast), expected);
    for (ReaderPaths paths : {ReaderPaths::kFast, ReaderPaths::kBytewise}) {
        LineSource pieces(std::make_unique<PieceSource>(bytes, 3000, 9), paths, 4096);
        EXPECT_EQ(games(pieces), expected);
    }
}

// A UTF-8 byte-order mark at the very start of the text is no part of it; anywhere else it is.
TEST(LineSource, AByteOrderMarkAtTheStartIsNoText) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {bom + "abc\n" + bom + "x", {{"abc", bom + "x"}, {false, true}, {false, false}, 2}},
        {bom + "\nabc", {{"", "abc"}, {false, true}, {false, false}, 2}},
        {bom, {{}, {}, {}, 0}},
        {"\xEF\xBB", {{"\xEF\xBB"}, {true}, {false}, 1}},
        {"a" + bom, {{"a" + bom}, {true}, {false}, 1}},
    };
    for (const Case& c : cases) {
        for (ReaderPaths paths : {ReaderPaths::kFast, ReaderPaths::kBytewise}) {
            LineSource whole(c.bytes, paths, 1);
            EXPECT_EQ(ReadLines(whole), c.lines) << c.bytes;
            LineSource pieces(std::make_unique<PieceSource>(c.bytes, 1, 3), paths, 1);
            EXPECT_EQ(ReadLines(pieces), c.lines) << c.bytes;
        }
    }
}

// Damaged data ends the text at the last line end read before it; the line the damage cuts
// is not read. A Ctrl-Z before the damage ends the text there.
TEST(LineSource, DamageEndsTheTextAtItsLastLineEnd) {
    const std::string longLine(200000, 'x');
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        bool damaged;
    };
    const Case cases[] = {
        {"a\nb\nc", {"a", "b"}, true},
        {"a\nb\n", {"a", "b"}, true},
        {"a\r", {"a"}, true},
        {"a\r\nb\r", {"a", "b"}, true},
        {"abc", {}, true},
        {"", {}, true},
        {"a\nb\x1A c", {"a", "b"}, false},
        {"a\n\x1A", {"a"}, false},
        {longLine, {}, true},
        {"a\n" + longLine + "\nb\nc", {"a", longLine.substr(0, kLineBuffer), "b"}, true},
        {"a\n" + longLine, {"a"}, true},
    };
    for (const Case& c : cases) {
        for (std::size_t most : {std::size_t{1}, std::size_t{3000}, std::size_t{1000000}}) {
            LineSource file(std::make_unique<PieceSource>(c.bytes, most, 3, SourceState::kDamaged),
                            ReaderPaths::kFast, 1000);
            std::vector<std::string> got;
            while (!file.atEnd()) {
                const std::optional<std::string_view> line = file.readLine();
                if (!line) break;
                got.emplace_back(*line);
            }
            EXPECT_EQ(got, c.lines) << c.bytes.substr(0, 20) << " pieces " << most;
            EXPECT_TRUE(file.atEnd());
            EXPECT_EQ(file.damaged(), c.damaged) << c.bytes.substr(0, 20);
            EXPECT_EQ(file.readLine().has_value(), !c.damaged);  // the empty line at the end
            EXPECT_EQ(file.linesRead(), static_cast<int64_t>(got.size()) + (c.damaged ? 0 : 1));
        }
    }
    // A read that failed ends the text the same way, with its result code.
    LineSource failed(std::make_unique<PieceSource>("a\nb", 10, 1, SourceState::kReadFailed, 5));
    EXPECT_EQ(failed.readLine(), std::optional<std::string_view>("a"));
    EXPECT_EQ(failed.readLine(), std::nullopt);
    EXPECT_TRUE(failed.readFailed());
    EXPECT_FALSE(failed.damaged());
    EXPECT_EQ(failed.errorCode(), 5);
}

// The buffer holds whole lines and the start of one more when damage follows that line's
// start: atEnd() cannot know the line will be cut until it reads on, so readLine gives
// nothing and the text is at its end then. The lines and the games are those of the text read
// whole.
TEST(LineSource, DamageJustAfterTheBufferIsFull) {
    const std::size_t capacity = 1 + kLineBuffer + kLineWindow;  // of a source with blocks of 1
    std::string bytes = "1. e4 e5 *\n";
    while (bytes.size() + 128 <= capacity) bytes += std::string(127, ' ') + "\n";
    bytes += "1. d4 d5 *\n";
    bytes.append(capacity - bytes.size(), ' ');
    bytes += "1. c4 *";  // the line the damage cuts, begun in the buffer's last bytes
    auto games = [&](ReaderPaths paths, std::size_t block) {
        ScriptedConsole console(std::vector<std::string>(10, ""));
        ConsoleBinding binding(console);
        LineSource file(std::make_unique<PieceSource>(bytes, 5000, 1, SourceState::kDamaged), paths,
                        block);
        GameReader reader;
        reader.ReadGames(file, kMaxGamesPerFile);
        EXPECT_TRUE(file.atEnd());
        EXPECT_TRUE(file.damaged());
        std::vector<std::string> seen;
        for (int i = 1; i <= reader.recordCount(); ++i) seen.push_back(reader.ExtractMoveText(i));
        seen.push_back(console.output());
        return seen;
    };
    // Game by game: the same games and line counts. After the last game the reading is at
    // its end, or (the damage not yet found) the next read gives no game at the same line.
    auto oneByOne = [&](ReaderPaths paths, std::size_t block) {
        LineSource file(std::make_unique<PieceSource>(bytes, 5000, 1, SourceState::kDamaged), paths,
                        block);
        ReaderBuffers buffers;
        PrepareReader(buffers);
        std::vector<std::string> seen;
        for (;;) {
            const ReadGameResult r = ReadGame(file, buffers);
            if (r.reason == kReadDamaged && !r.game && !seen.empty() &&
                seen.back().starts_with(std::to_string(r.lines) + " ")) {
                break;
            }
            seen.push_back(std::to_string(r.lines) + " " + std::to_string(r.reason) +
                           (r.game ? " " + r.game->gameText : ""));
            if (r.atEnd || r.reason == kReadAtEnd) break;
        }
        EXPECT_TRUE(file.atEnd());
        return seen;
    };
    const std::vector<std::string> whole = games(ReaderPaths::kBytewise, bytes.size() + 1);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(whole[1], "d4 d5 ");
    EXPECT_NE(whole[2].find("Line 546, Game 2 or 3"), std::string::npos) << whole[2];
    const std::vector<std::string> each = oneByOne(ReaderPaths::kBytewise, bytes.size() + 1);
    EXPECT_EQ(each.size(), 2u);
    for (ReaderPaths paths : {ReaderPaths::kFast, ReaderPaths::kBytewise}) {
        for (std::size_t block : {std::size_t{1}, std::size_t{100}, bytes.size() + 1}) {
            EXPECT_EQ(games(paths, block), whole) << "block " << block;
            EXPECT_EQ(oneByOne(paths, block), each) << "block " << block;
        }
    }

    LineSource file(std::make_unique<PieceSource>(bytes, 5000, 1, SourceState::kDamaged),
                    ReaderPaths::kFast, 1);
    int lines = 0;
    while (!file.atEnd() && file.readLine()) ++lines;
    EXPECT_EQ(lines, 546);
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(file.linesRead(), 546);
}

}  // namespace
}  // namespace korva
