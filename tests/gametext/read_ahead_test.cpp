// Files decoded ahead on workers: each slot gives, at its turn, exactly what OpenGameText gives
// for it when it is read there (the same bytes, the same end, the same failed open), however
// small the queues and however many workers; only regular compressed files are opened ahead,
// and files left part way, or never reached, stop their workers.
#include "gametext/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "gametext/byte_source.h"
#include "support/archive_writer.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

using testing::Compressed;
using testing::Tar;
using testing::Zip;

// All a source gives, read in pieces of changing sizes, and how it ended.
struct Text {
    bool opened = false;
    int openError = 0;
    TextForm form = TextForm::kPlain;
    std::string bytes;
    SourceState end = SourceState::kMore;
    int errorCode = 0;

    bool operator==(const Text&) const = default;
};

Text ReadAll(OpenedText opened, std::size_t most = std::string::npos) {
    Text text;
    text.opened = opened.source != nullptr;
    text.openError = opened.errorCode;
    text.form = opened.form;
    if (!opened.source) return text;
    const std::size_t rooms[] = {1, 13, 4096, 70000, 300000};
    std::string piece(300000, '\0');
    for (std::size_t k = 0; text.end == SourceState::kMore && text.bytes.size() < most; ++k) {
        const SourceRead r = opened.source->read(piece.data(), rooms[k % 5]);
        text.bytes.append(piece, 0, r.bytes);
        text.end = r.state;
    }
    text.errorCode = opened.source->errorCode();
    return text;
}

std::string Collection() {
    return testing::ReadFile(std::string(KORVA_FIXTURES) + "/gametext/Sample2-rich.pgn");
}

// The files of a run's slots: every compression and archive, whole and damaged, beside plain
// and missing files.
std::vector<std::string> WriteSlots() {
    const std::string text = Collection();
    const std::string small = "1. e4 e5 2. Nf3 *\r\n1. d4 d5 *\n";
    std::string zstdCorrupt = Compressed(text, TextForm::kZstd);
    zstdCorrupt[zstdCorrupt.size() / 2] ^= 0x55;
    const std::string gzip = Compressed(text, TextForm::kGzip);
    const std::vector<std::string> files = {
        gzip,
        Compressed(text, TextForm::kBzip2),
        text,  // plain
        Compressed(text, TextForm::kXz),
        Compressed(text, TextForm::kZstd) + Compressed(small, TextForm::kZstd),
        gzip.substr(0, gzip.size() / 2),  // cut inside a game
        zstdCorrupt,
        Zip({{"a.pgn", text}, {"README", "read me\n"}, {"b.pgn", small}}),
        Zip({{"a.pgn", text}}, "secret"),  // encrypted
        Tar({{"a.pgn", small}, {"b.pgn", text}}, TextForm::kXz),
        Compressed("", TextForm::kGzip),  // no text at all
        "\x1F\x8B",                       // only a magic number
        Zip({}),
    };
    std::vector<std::string> names;
    for (std::size_t k = 0; k < files.size(); ++k) {
        names.push_back("slot" + std::to_string(k));
        testing::TempWorkDir::WriteFile(names.back(), files[k]);
    }
    names.push_back("missing");
    return names;
}

TEST(ReadAhead, EverySlotGivesAtItsTurnWhatItGivesReadThere) {
    testing::TempWorkDir dir;
    const std::vector<std::string> names = WriteSlots();
    std::vector<Text> direct;
    for (const std::string& name : names) direct.push_back(ReadAll(OpenGameText(name)));
    ASSERT_EQ(direct[5].end, SourceState::kDamaged);
    ASSERT_EQ(direct[6].end, SourceState::kDamaged);
    ASSERT_EQ(direct[8].end, SourceState::kDamaged);
    ASSERT_FALSE(direct.back().opened);
    struct Case {
        const char* what;
        ReadAheadLimits limits;
    };
    const Case cases[] = {
        {"no worker", {0, 256 * 1024, 4 << 20, 16 << 20}},
        {"one worker, the machine's queues", {1, 256 * 1024, 4 << 20, 16 << 20}},
        {"four workers, queues of a block or two", {4, 1000, 2000, 3000}},
        {"three workers, a block each", {3, 999, 1, 1}},
        {"more workers than files", {20, 4096, 8192, 4096}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadAhead ahead(names, c.limits);
        if (c.limits.workers == 0) {
            EXPECT_TRUE(ahead.aheadSlots().empty());
        } else {
            // Every compressed file, and no other.
            EXPECT_EQ(ahead.aheadSlots(),
                      (std::vector<std::size_t>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        }
        for (std::size_t slot = 0; slot < names.size(); ++slot) {
            EXPECT_TRUE(ReadAll(ahead.open(slot)) == direct[slot]) << "slot " << slot;
        }
    }
}

TEST(ReadAhead, FilesLeftPartWayOrNeverReachedStopTheirWorkers) {
    testing::TempWorkDir dir;
    std::string text;
    while (text.size() < (2 << 20)) text += Collection();
    std::vector<std::string> names;
    for (int k = 0; k < 6; ++k) {
        names.push_back("big" + std::to_string(k) + ".gz");
        testing::TempWorkDir::WriteFile(names.back(), Compressed(text, TextForm::kGzip, true));
    }
    const Text whole = ReadAll(OpenGameText(names[0]));
    ASSERT_EQ(whole.bytes, text);
    for (unsigned workers : {1u, 2u, 5u}) {
        SCOPED_TRACE(workers);
        ReadAhead ahead(names, {workers, 4096, 16384, 32768});
        // The first file left after its first bytes, the second never taken, the third read
        // whole, the fourth left part way; the last two never reached.
        const Text first = ReadAll(ahead.open(0), 100);
        EXPECT_TRUE(first.bytes.size() >= 100 && text.starts_with(first.bytes));
        EXPECT_TRUE(ReadAll(ahead.open(2)) == whole);
        const Text part = ReadAll(ahead.open(3), 100000);
        EXPECT_TRUE(text.starts_with(part.bytes));
        EXPECT_EQ(part.end, SourceState::kMore);
    }
}

// The descriptor limit under which exactly n more descriptors can be opened (the limit counts
// descriptor numbers, and the lowest free number is always the one given).
rlim_t LimitLeaving(int n) {
    int fd = 0;
    for (int free = 0;; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && ++free == n) break;
    }
    return static_cast<rlim_t>(fd + 1);
}

// With only as many descriptors free as there are compressed files, holding them all open
// ahead would leave none for the plain file before them: files are opened ahead only while
// descriptors are to spare, and every file opens at its turn. Run in a child, whose limit is
// its own.
TEST(ReadAhead, FilesAreOpenedAheadOnlyWhileDescriptorsAreToSpare) {
    testing::TempWorkDir dir;
    // Longer than the queues hold: each file stays open until it is read.
    const std::string text = Collection();
    std::vector<std::string> names = {"plain.pgn"};
    testing::TempWorkDir::WriteFile(names.back(), text);
    for (int k = 0; k < 12; ++k) {
        names.push_back("games" + std::to_string(k) + ".gz");
        testing::TempWorkDir::WriteFile(names.back(), Compressed(text, TextForm::kGzip));
    }
    for (const int spare : {12, 40}) {
        const pid_t child = fork();
        if (child == 0) {
            const rlimit limit{LimitLeaving(spare), LimitLeaving(spare)};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(100);
            ReadAhead ahead(names, {2, 4096, 8192, 16384});
            // With descriptors enough, all compressed files but the last few are read ahead.
            if (spare == 40 && ahead.aheadSlots().size() < 8) _exit(101);
            for (std::size_t slot = 0; slot < names.size(); ++slot) {
                if (ReadAll(ahead.open(slot)).bytes != text) _exit(static_cast<int>(slot + 1));
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "spare " << spare;
    }
}

TEST(ReadAhead, AFifoIsOpenedOnlyAtItsTurn) {
    testing::TempWorkDir dir;
    const std::string text = Collection();
    testing::TempWorkDir::WriteFile("first.gz", Compressed(text, TextForm::kGzip));
    testing::TempWorkDir::WriteFile("last.zst", Compressed(text, TextForm::kZstd));
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    // Opening a FIFO for writing without waiting fails (ENXIO) while nothing has it open for
    // reading.
    auto readerPresent = [] {
        const int fd = ::open("pipe", O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        return fd >= 0 || errno != ENXIO;
    };
    ReadAhead ahead({"first.gz", "pipe", "last.zst"}, {2, 4096, 8192, 16384});
    EXPECT_EQ(ahead.aheadSlots(), (std::vector<std::size_t>{0, 2}));
    EXPECT_FALSE(readerPresent());
    EXPECT_EQ(ReadAll(ahead.open(0)).bytes, text);
    EXPECT_FALSE(readerPresent());
    // At its turn it is opened as any file is, and read whole.
    std::thread writer([&text] {
        const int fd = ::open("pipe", O_WRONLY);
        if (fd < 0) return;
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    const Text piped = ReadAll(ahead.open(1));
    writer.join();
    EXPECT_EQ(piped.bytes, text);
    EXPECT_EQ(piped.end, SourceState::kEnded);
    EXPECT_EQ(ReadAll(ahead.open(2)).bytes, text);
}

}  // namespace
}  // namespace korva
