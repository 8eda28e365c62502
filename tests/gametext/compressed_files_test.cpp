// Game files by their content: the form their first bytes show, the text each compression
// and archive gives (the members an archive's text is made of, padding, several streams), and
// where damaged data ends it. The compressed files are made here from plain texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gametext/byte_source.h"
#include "support/archive_writer.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using namespace std::string_literals;
using testing::Compressed;
using testing::Member;
using testing::Tar;
using testing::Zip;

TEST(FormOf, TheFirstBytesDecide) {
    struct Case {
        std::string bytes;
        TextForm form;
    };
    const std::string ustar = std::string(257, ' ') + "ustar";
    const Case cases[] = {
        {"\x1F\x8B\x08"s, TextForm::kGzip},
        {"\x1F\x8B"s, TextForm::kGzip},
        {"\x1F"s, TextForm::kPlain},
        {"BZh91AY&SY"s, TextForm::kBzip2},
        {"BZh1\x17\x72\x45\x38\x50\x90"s, TextForm::kBzip2},  // an empty stream
        {"BZh9"s, TextForm::kPlain},
        {"BZh91AY&SX"s, TextForm::kPlain},
        {"BZh01AY&SY"s, TextForm::kPlain},
        {"\xFD"
         "7zXZ\0"s,
         TextForm::kXz},
        {"\xFD"
         "7zXZ"s,
         TextForm::kPlain},
        {"\x28\xB5\x2F\xFD"s, TextForm::kZstd},
        {"\x50\x2A\x4D\x18"s, TextForm::kZstd},  // a skippable frame
        {"\x5F\x2A\x4D\x18"s, TextForm::kZstd},
        {"\x60\x2A\x4D\x18"s, TextForm::kPlain},
        {"PK\x03\x04"s, TextForm::kZip},
        {"PK\x05\x06"s, TextForm::kZip},  // an empty zip
        {"PK\x01\x02"s, TextForm::kPlain},
        {ustar, TextForm::kTar},
        {ustar.substr(0, 261), TextForm::kPlain},
        {"1. e4 e5 *\n"s, TextForm::kPlain},
        {""s, TextForm::kPlain},
    };
    for (const Case& c : cases) EXPECT_EQ(FormOf(c.bytes), c.form) << c.bytes.substr(0, 12);
}

struct Read {
    std::string text;
    SourceState end = SourceState::kMore;
};

// The whole text of a file through the source its content calls for.
Read ReadText(const std::string& bytes) {
    testing::TempWorkDir::WriteFile("file.txt", bytes);
    OpenedText opened = OpenGameText("file.txt");
    Read read;
    if (!opened.source) return read;
    std::string block(70000, '\0');
    for (int calls = 0; read.end == SourceState::kMore && calls < 1000000; ++calls) {
        const SourceRead r = opened.source->read(block.data(), block.size());
        read.text.append(block, 0, r.bytes);
        read.end = r.state;
    }
    return read;
}

const TextForm kCompressions[] = {TextForm::kGzip, TextForm::kBzip2, TextForm::kXz,
                                  TextForm::kZstd};

std::string Collection() {
    return testing::ReadFile(std::string(KORVA_FIXTURES) + "/gametext/Sample2-rich.pgn");
}

TEST(CompressedFiles, EachCompressionGivesTheText) {
    testing::TempWorkDir dir;
    const std::string text = Collection();
    const std::string other = "1. d4 d5 *\r\n";
    for (TextForm form : kCompressions) {
        const std::string stream = Compressed(text, form);
        ASSERT_EQ(FormOf(stream), form);
        SCOPED_TRACE(static_cast<int>(form));
        struct Case {
            std::string bytes;
            std::string text;
        };
        const Case cases[] = {
            {stream, text},
            // Several streams are one text.
            {stream + Compressed(other, form) + Compressed(text, form), text + other + text},
            // Zero bytes after the last stream are padding, as many as there are.
            {stream + std::string(1, '\0'), text},
            {stream + std::string(3, '\0'), text},
            {stream + std::string(4, '\0'), text},
            {stream + std::string(300000, '\0'), text},
            // A stream of no text.
            {Compressed("", form), ""},
            {Compressed("", form) + Compressed(other, form), other},
        };
        for (const Case& c : cases) {
            const Read read = ReadText(c.bytes);
            EXPECT_EQ(read.end, SourceState::kEnded) << c.bytes.size() << " bytes";
            EXPECT_TRUE(read.text == c.text)
                << c.bytes.size() << " bytes gave " << read.text.size() << " of " << c.text.size();
        }
    }
    // A zstd file may begin with a skippable frame, and hold them between its frames.
    const std::string skippable = "\x50\x2A\x4D\x18\x05\x00\x00\x00hello"s;
    const Read read = ReadText(skippable + Compressed(other, TextForm::kZstd) + skippable +
                               Compressed(other, TextForm::kZstd));
    EXPECT_EQ(read.end, SourceState::kEnded);
    EXPECT_EQ(read.text, other + other);
}

TEST(CompressedFiles, ArchivesGiveTheirMembersAsOneText) {
    testing::TempWorkDir dir;
    const Member readme{"README", "read me\n"};
    const Member a{"a.pgn", "1. e4 e5 *"};  // no line end at its end
    const Member b{"games/b.PGN", "1. d4 d5 *\r\n"};
    const Member folder{"games/", "", true};
    struct Case {
        const char* what;
        std::vector<Member> members;
        std::string text;
    };
    const Case cases[] = {
        {"the .pgn members, in order, each last line ended",
         {readme, a, folder, b},
         "1. e4 e5 *\n1. d4 d5 *\r\n"},
        {"a .pgn member after others", {readme, readme, b}, "1. d4 d5 *\r\n"},
        {"every regular member when none is named .pgn",
         {readme, folder, {"notes", "1. c4"}},
         "read me\n1. c4\n"},
        {"a member ending in CR keeps the next one's LF a line of its own",
         {{"x.pgn", "1. e4 *\r"}, {"y.pgn", "\n1. d4 *"}},
         "1. e4 *\r\n\n1. d4 *\n"},
        {"a Ctrl-Z ends its member's text",
         {{"x.pgn",
           "1. e4 *\n\x1A"
           "1. c4 *\n"},
          {"y.pgn",
           "1. d4\x1A"
           "d5 *\n"},
          a},
         "1. e4 *\n1. d4\n1. e4 e5 *\n"},
        {"an empty member", {{"x.pgn", ""}, a}, "1. e4 e5 *\n"},
        {"only a folder", {folder}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> archives = {Zip(c.members), Zip(c.members, nullptr, true),
                                             Tar(c.members)};
        for (TextForm form : kCompressions) archives.push_back(Tar(c.members, form));
        for (const std::string& bytes : archives) {
            const Read read = ReadText(bytes);
            EXPECT_EQ(read.end, SourceState::kEnded) << bytes.substr(0, 4);
            EXPECT_EQ(read.text, c.text) << bytes.substr(0, 4);
        }
    }
    // An empty zip holds no member and is an empty text. (An empty tar is zero bytes alone,
    // without "ustar", so it is text of its own.)
    const Read empty = ReadText(Zip({}));
    EXPECT_EQ(empty.end, SourceState::kEnded);
    EXPECT_EQ(empty.text, "");
}

// Damaged data ends the text where the library reports it; what it gave before is the text
// as far as it goes.
TEST(CompressedFiles, DamagedDataEndsTheText) {
    testing::TempWorkDir dir;
    const std::string text = Collection();
    auto expectCut = [&text](const std::string& bytes, const std::string& what) {
        const Read read = ReadText(bytes);
        EXPECT_EQ(read.end, SourceState::kDamaged) << what << " (" << bytes.substr(0, 2) << ")";
        EXPECT_LT(read.text.size(), text.size()) << what;
        EXPECT_TRUE(text.starts_with(read.text)) << what;
    };
    for (TextForm form : kCompressions) {
        const std::string stream = Compressed(text, form);
        // From the shortest cut that still shows the form.
        const std::size_t magic = form == TextForm::kGzip   ? 2
                                  : form == TextForm::kZstd ? 4
                                  : form == TextForm::kXz   ? 6
                                                            : 10;
        for (std::size_t cut = magic; cut < stream.size(); cut += stream.size() / 13 + 1) {
            expectCut(stream.substr(0, cut), "cut at " + std::to_string(cut));
        }
        expectCut(stream.substr(0, stream.size() - 1), "its last byte missing");
        // Cut in the header of a stream after a whole one.
        const std::string two = stream + Compressed(text, form);
        for (std::size_t k = 1; k < 4; ++k) {
            const Read read = ReadText(two.substr(0, stream.size() + k));
            EXPECT_EQ(read.end, SourceState::kDamaged) << k << " bytes of the second header";
            EXPECT_TRUE(text.starts_with(read.text) || read.text == text);
        }
        // A changed byte is found by the checks of the data (the library does not check a
        // gzip stream's own checksum); what was given before may hold the change.
        std::string corrupt = stream;
        corrupt[corrupt.size() / 2] ^= 0x55;
        if (form != TextForm::kGzip) {
            EXPECT_EQ(ReadText(corrupt).end, SourceState::kDamaged);
        }
    }
    std::string zip = Zip({{"a.pgn", text}}, nullptr, true);
    zip[zip.size() / 2] ^= 0x55;
    EXPECT_EQ(ReadText(zip).end, SourceState::kDamaged) << "a stored member, checksum wrong";
    expectCut(Zip({{"a.pgn", text}}).substr(0, 20000), "a zip cut short");
    expectCut(Zip({{"a.pgn", text}}, "secret"), "an encrypted zip");
    expectCut(Zip({{"a.pgn", text}, {"b.pgn", text}}, "secret"), "an encrypted zip of two");
    for (const std::string& magic : {"\x1F\x8B"s, "BZh91AY&SY"s,
                                     "\xFD"
                                     "7zXZ\0"s,
                                     "\x28\xB5\x2F\xFD"s, "PK\x03\x04"s}) {
        expectCut(magic, "only a magic number");
    }
}

}  // namespace
}  // namespace korva
