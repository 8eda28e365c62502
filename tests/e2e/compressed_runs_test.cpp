// Whole runs of the built program on compressed search files, each beside the run on the plain
// text it holds: the same console text (but for the file's name) and the same reports, byte
// for byte. A damaged file gives the run on the text read before the damage, with the
// damage's notice. Several compressed files in a run (decoded ahead on workers) give the run on
// their texts, whatever ends it, and a FIFO among them is read at its turn. The compressed
// files are made here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "gametext/byte_source.h"
#include "gametext/line_source.h"
#include "run/run_cases.h"
#include "support/archive_writer.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::Compressed;
using testing::Member;
using testing::Tar;
using testing::Zip;

std::string Fixture(const std::string& name) {
    return korva::testing::ReadFile(std::string(KORVA_FIXTURES) + "/gametext/" + name);
}

struct RunText {
    std::string console;  // after the settings menu, the file's name replaced by "<file>"
    std::string lineReport;
    std::string tabbedReport;
    int exitCode = -1;
};

// One run with key as the Line Key file and bytes as the only search file, named name.
RunText RunOn(const std::string& key, const std::string& name, const std::string& bytes) {
    e2e::TempDir dir;
    dir.write("Key.txt", key);
    dir.write(name, bytes);
    SettingsRecord settings = e2e::MakeSettings("Key.txt", {name}, 3);
    settings.perspective = 2;
    e2e::WriteSettingsFile(dir, settings);
    const e2e::RunResult result = e2e::RunProgramIn(dir, std::string(20, '\n'));
    RunText run;
    run.console = e2e::AfterSettingsMenu(result.output);
    for (std::size_t at; (at = run.console.find(name)) != std::string::npos;) {
        run.console.replace(at, name.size(), "<file>");
    }
    run.lineReport = dir.read("LineRpt1.txt");
    run.tabbedReport = dir.read("LineRpt2.txt");
    run.exitCode = result.exitCode;
    EXPECT_EQ(result.errors, "");
    return run;
}

void ExpectSameRun(const RunText& got, const RunText& expected) {
    EXPECT_EQ(got.console, expected.console);
    EXPECT_EQ(got.exitCode, expected.exitCode);
    EXPECT_TRUE(got.lineReport == expected.lineReport) << "Line report differs";
    EXPECT_TRUE(got.tabbedReport == expected.tabbedReport) << "Tabbed report differs";
}

TEST(CompressedRuns, EveryFormGivesTheRunOfItsText) {
    const std::string key =
        korva::testing::ReadFile(std::string(KORVA_SOURCE_DIR) + "/demo/SicilianKey.txt");
    const std::string first = Fixture("Sample1.pgn");
    const std::string second = Fixture("Sample2-rich.pgn");
    ASSERT_EQ(first.back(), '\n');
    const RunText plain = RunOn(key, "Games.pgn", first);
    ASSERT_NE(plain.console.find(" Indexing 300 games"), std::string::npos) << plain.console;
    ASSERT_NE(plain.lineReport, "");
    ASSERT_NE(plain.tabbedReport, "");
    struct Form {
        const char* name;
        std::string bytes;
    };
    const Form forms[] = {
        {"gzip", Compressed(first, TextForm::kGzip)},
        {"bzip2", Compressed(first, TextForm::kBzip2)},
        {"xz", Compressed(first, TextForm::kXz)},
        {"zstd", Compressed(first, TextForm::kZstd)},
        {"zip of one member", Zip({{"Sample1.pgn", first}})},
        {"tar in zstd", Tar({{"Sample1.pgn", first}}, TextForm::kZstd)},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        ExpectSameRun(RunOn(key, "Games.pgn", form.bytes), plain);
    }
    // Two collections and a readme: the two as one text.
    SCOPED_TRACE("zip of two collections and a readme");
    const RunText both = RunOn(key, "Games.pgn", first + second);
    ASSERT_NE(both.console.find(" Indexing 600 games"), std::string::npos) << both.console;
    ExpectSameRun(RunOn(key, "Games.pgn",
                        Zip({{"Sample1.pgn", first},
                             {"README.txt", "Two collections of 300 games.\n"},
                             {"Sample2-rich.pgn", second}})),
                  both);
}

// A collection of one game a line, so that the lines read before damage are the games read.
std::string OneGameALine(int games) {
    const char* moves[] = {"1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *", "1.e4 e5 2.Nf3 Nf6 3.Nxe5 d6 1-0",
                           "1.e4 c5 2.Nf3 d6 0-1", "1.d4 d5 2.c4 e6 1/2-1/2"};
    std::string text;
    for (int k = 0; k < games; ++k) {
        text += "{game " + std::to_string(k + 1) + " of a collection made to test damaged files} " +
                moves[k % 4] + "\r\n";
    }
    return text;
}

// The offset of the header of the frame's block number n (from 0) in a zstd stream of one
// frame.
std::size_t ZstdBlockHeader(const std::string& frame, int n) {
    const unsigned fhd = static_cast<unsigned char>(frame[4]);
    const bool single = (fhd >> 5) & 1;
    const unsigned dictBytes[4] = {0, 1, 2, 4};
    const unsigned sizeBytes[4] = {single ? 1u : 0u, 2, 4, 8};
    std::size_t at = 5 + (single ? 0 : 1) + dictBytes[fhd & 3] + sizeBytes[fhd >> 6];
    for (int k = 0; k < n; ++k) {
        if (at + 3 > frame.size()) throw std::out_of_range("no such block");
        const uint32_t header = uint32_t{static_cast<unsigned char>(frame[at])} |
                                uint32_t{static_cast<unsigned char>(frame[at + 1])} << 8 |
                                uint32_t{static_cast<unsigned char>(frame[at + 2])} << 16;
        const unsigned type = (header >> 1) & 3;
        at += 3 + (type == 1 ? 1 : header >> 3);
    }
    if (at + 3 > frame.size()) throw std::out_of_range("no such block");
    return at;
}

// What the library gives of the file before the damage, as the reader keeps it: up to the
// last line end.
std::string TextBeforeDamage(const std::string& bytes) {
    korva::testing::TempWorkDir dir;
    korva::testing::TempWorkDir::WriteFile("file", bytes);
    OpenedText opened = OpenGameText("file");
    std::string text;
    std::string block(65536, '\0');
    SourceRead r;
    do {
        r = opened.source->read(block.data(), block.size());
        text.append(block, 0, r.bytes);
    } while (r.state == SourceState::kMore);
    EXPECT_EQ(r.state, SourceState::kDamaged);
    return text.substr(0, text.rfind('\n') + 1);
}

TEST(CompressedRuns, DamagedDataEndsTheFileWithItsNotice) {
    const std::string key = "1.e4 e5 2.Nf3 Nc6 *\n";
    const std::string text = OneGameALine(3000);
    // gzip streams of 100 games each, one after another.
    std::string gzip;
    std::vector<std::size_t> streamEnds;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = from;
        for (int k = 0; k < 100 && to < text.size(); ++k) to = text.find('\n', to) + 1;
        gzip += Compressed(text.substr(from, to - from), TextForm::kGzip);
        streamEnds.push_back(gzip.size());
        from = to;
    }
    const std::string zstd = Compressed(text, TextForm::kZstd);
    std::string zstdCorrupt = zstd;
    zstdCorrupt[ZstdBlockHeader(zstd, 2)] |= 0x06;  // a block of the reserved type
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"gzip cut inside a game", gzip.substr(0, gzip.size() * 3 / 5)},
        // In the header of the stream after a game's: the library would take what is left of
        // it for bytes after the last stream.
        {"gzip cut between games", gzip.substr(0, streamEnds[streamEnds.size() * 3 / 5] + 3)},
        {"zstd with a corrupt byte in the middle", zstdCorrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = TextBeforeDamage(c.bytes);
        int games = 0;
        for (char ch : before) games += ch == '\n';
        ASSERT_GT(games, 0);
        ASSERT_LT(games, 3000);
        RunText expected = RunOn(key, "Games.pgn", before);
        const std::string loading = "\n Loading games from <file>\n";
        ASSERT_TRUE(expected.console.starts_with("\n Loading games from Key.txt\n") ||
                    expected.console.find(loading) != std::string::npos);
        const std::string notice =
            "\nError in game text at or about Line " + std::to_string(games) + ", Game " +
            std::to_string(games) + " or " + std::to_string(games + 1) +
            "\n\nCompressed data damaged: the rest of the file is not read\n\n"
            " Press Enter to continue... ";
        expected.console.insert(expected.console.find(loading) + loading.size(), notice);
        ExpectSameRun(RunOn(key, "Games.pgn", c.bytes), expected);
    }
}

// A search file of a run: its bytes, or a FIFO that gives them, or nothing at all.
struct SearchFile {
    std::string name;
    std::string bytes;
    enum Kind { kFile, kFifo, kMissing } kind = kFile;
};

// One run on the search files in order, with input as its standard input. A FIFO is fed from
// a thread of its own once the program opens it.
RunText RunOnFiles(const std::string& key, const std::vector<SearchFile>& files,
                   const std::string& input = std::string(40, '\n')) {
    e2e::TempDir dir;
    dir.write("Key.txt", key);
    // The Line report only: the games of these files give more stop records than the Tabbed
    // report takes.
    SettingsRecord settings = e2e::MakeSettings("Key.txt", {}, 1);
    settings.perspective = 2;
    std::vector<std::thread> writers;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const SearchFile& file = files[k];
        settings.searchFiles[k] = file.name;
        const std::string path = (dir.path() / file.name).string();
        if (file.kind == SearchFile::kFile) dir.write(file.name, file.bytes);
        if (file.kind != SearchFile::kFifo) continue;
        if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
        writers.emplace_back([path, &file] {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            const int fd = ::open(path.c_str(), O_WRONLY);
            for (std::size_t at = 0; fd >= 0 && at < file.bytes.size();) {
                const ssize_t n = ::write(fd, file.bytes.data() + at, file.bytes.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            if (fd >= 0) ::close(fd);
        });
    }
    e2e::WriteSettingsFile(dir, settings);
    const e2e::RunResult result = e2e::RunProgramIn(dir, input);
    for (std::size_t k = 0; k < files.size(); ++k) {
        // A FIFO the run never reached: its writer is let go.
        if (files[k].kind != SearchFile::kFifo) continue;
        const int fd = ::open((dir.path() / files[k].name).c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    for (std::thread& writer : writers) writer.join();
    RunText run;
    run.console = e2e::AfterSettingsMenu(result.output);
    run.lineReport = dir.read("LineRpt1.txt");
    run.tabbedReport = dir.read("LineRpt2.txt");
    run.exitCode = result.exitCode;
    EXPECT_EQ(result.errors, "");
    return run;
}

// The files after the first are decoded ahead while it is read; what each gives, and every
// message about it, still comes at its turn, after the text of the files before it.
TEST(CompressedRuns, FilesDecodedAheadGiveTheirTextAtTheirTurn) {
    const std::string key = "1.e4 e5 2.Nf3 Nc6 *\n";
    const std::string a = OneGameALine(1500);
    const std::string b = OneGameALine(700);
    const std::string c = OneGameALine(3000);
    const std::string d = OneGameALine(900);
    const std::string zstd = Compressed(c, TextForm::kZstd);
    std::string corrupt = zstd;
    corrupt[ZstdBlockHeader(zstd, 2)] |= 0x06;  // a block of the reserved type
    const std::string before = TextBeforeDamage(corrupt);
    int games = 0;
    for (char ch : before) games += ch == '\n';
    ASSERT_GT(games, 0);
    ASSERT_LT(games, 3000);
    RunText expected =
        RunOnFiles(key, {{"A.pgn", a}, {"B.pgn", b}, {"C.pgn", before}, {"D.pgn", d}});
    const std::string loading = "\n Loading games from C.pgn\n";
    ASSERT_NE(expected.console.find(" Loading games from D.pgn"), std::string::npos);
    expected.console.insert(expected.console.find(loading) + loading.size(),
                            "\nError in game text at or about Line " + std::to_string(games) +
                                ", Game " + std::to_string(games) + " or " +
                                std::to_string(games + 1) +
                                "\n\nCompressed data damaged: the rest of the file is not read\n\n"
                                " Press Enter to continue... ");
    ExpectSameRun(RunOnFiles(key, {{"A.pgn", Compressed(a, TextForm::kGzip)},
                                   {"B.pgn", b},
                                   {"C.pgn", corrupt},
                                   {"D.pgn", Compressed(d, TextForm::kXz)}}),
                  expected);
}

// A run that ends at a file, while the files after it are still being decoded, ends as the
// run on the texts ends, and leaves nothing behind (the sanitizer build finds no leak, no
// thread left running).
TEST(CompressedRuns, ARunEndingWhileLaterFilesDecodeEndsAsOnTheirTexts) {
    const std::string key = "1.e4 e5 2.Nf3 Nc6 *\n";
    const std::string good = OneGameALine(400);
    // More than a file's queue holds, so that their workers are still at them.
    const std::string big = OneGameALine(60000);
    const std::vector<SearchFile> later = {
        {"Big1.pgn", Compressed(big, TextForm::kGzip, true)},
        {"Big2.pgn", Compressed(big, TextForm::kZstd, true)},
        {"Big3.pgn", Compressed(big, TextForm::kGzip, true)},
    };
    struct Case {
        const char* what;
        std::vector<SearchFile> plain;  // the first files, as text
        std::string input;
    };
    const Case cases[] = {
        {"a bad move in the key line part of the second file",
         {{"A.pgn", good}, {"Bad.pgn", "1.e4 e5 2.Nf3 Nc6 *\n1.e4 e5 2.Nd2 Nc6 *\n"}},
         std::string(40, '\n')},
        {"a second file without games",
         {{"A.pgn", good}, {"Empty.pgn", ""}},
         std::string(40, '\n')},
        {"the third file missing",
         {{"A.pgn", good}, {"B.pgn", good}, {"No.pgn", "", SearchFile::kMissing}},
         std::string(40, '\n')},
        {"the input ends at a notice of the first file", {{"A.pgn", good + "1. e4 e5"}}, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SearchFile> texts = c.plain;
        std::vector<SearchFile> compressed = c.plain;
        for (std::size_t k = 0; k < compressed.size(); ++k) {
            compressed[k].bytes =
                Compressed(c.plain[k].bytes, k % 2 ? TextForm::kZstd : TextForm::kGzip);
        }
        for (const SearchFile& file : later) {
            texts.push_back({file.name, big});
            compressed.push_back(file);
        }
        const RunText expected = RunOnFiles(key, texts, c.input);
        ASSERT_EQ(expected.console.find("Big1.pgn"), std::string::npos) << expected.console;
        ExpectSameRun(RunOnFiles(key, compressed, c.input), expected);
    }
}

// A FIFO among the search files is opened at its turn only, and read whole then.
TEST(CompressedRuns, AFifoAmongCompressedFilesIsReadAtItsTurn) {
    const std::string key = "1.e4 e5 2.Nf3 Nc6 *\n";
    const std::string a = OneGameALine(600);
    const std::string b = OneGameALine(900);
    const RunText expected = RunOnFiles(key, {{"A.pgn", a}, {"Pipe", b}, {"C.pgn", a}});
    ASSERT_NE(expected.console.find(" Indexing 900 games"), std::string::npos);
    ExpectSameRun(RunOnFiles(key, {{"A.pgn", Compressed(a, TextForm::kGzip)},
                                   {"Pipe", b, SearchFile::kFifo},
                                   {"C.pgn", Compressed(a, TextForm::kZstd)}}),
                  expected);
}

}  // namespace
}  // namespace korva
