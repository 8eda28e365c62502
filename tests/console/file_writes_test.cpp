// The file writes under attack: whatever a report's or KORVA.Ini's name stands for, and
// whatever happens while it is written (a failed write, a file-size limit, an interrupt,
// another run appending), nothing the user had is lost and nothing is left behind. The
// children forked here are real processes: the limits and the signals act on them as they
// would on the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/interrupted_writes.h"
#include "support/temp_work_dir.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempWorkDir;

using testing::Entries;

// TMPDIR set to a folder of the working directory while the object lives, so that the copies
// of in-place writes can be seen (and must be gone afterwards).
class SystemTemporaryFolder {
  public:
    SystemTemporaryFolder() {
        const char* before = std::getenv("TMPDIR");
        if (before != nullptr) previous_ = before;
        fs::create_directory("tmp");
        setenv("TMPDIR", fs::absolute("tmp").c_str(), 1);
    }
    ~SystemTemporaryFolder() {
        if (previous_) {
            setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

  private:
    std::optional<std::string> previous_;
};

// Passes the writes on until limit bytes have gone through, then fails with ENOSPC.
class FailingAfter final : public FileSink {
  public:
    FailingAfter(std::unique_ptr<FileSink> inner, std::size_t limit)
        : inner_(std::move(inner)), left_(limit) {}
    int write(std::string_view bytes) override {
        if (bytes.size() > left_) {
            inner_->write(bytes.substr(0, left_));
            left_ = 0;
            return ENOSPC;
        }
        left_ -= bytes.size();
        return inner_->write(bytes);
    }
    int sync() override { return inner_->sync(); }
    int close() override { return inner_->close(); }

  private:
    std::unique_ptr<FileSink> inner_;
    std::size_t left_;
};

SinkWrapper FailAfter(std::size_t limit) {
    return [limit](std::unique_ptr<FileSink> inner) -> std::unique_ptr<FileSink> {
        return std::make_unique<FailingAfter>(std::move(inner), limit);
    };
}

// Writes the text through the mode; the error code (0 when everything succeeded).
int Write(const std::string& name, WriteMode mode, const std::string& text,
          const SinkWrapper& wrap = {}) {
    Result<OutputFile, OutputFile::Failure> file = OutputFile::Open(name, mode, wrap);
    if (!file) return file.error().code;
    file.value().write(text);
    file.value().close();
    return file.value().errorCode();
}

// Runs body in a child process and gives its wait status.
int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

const std::string kOld = "the old report, which must never be lost\n";
const std::string kBig(200000, 'n');  // more than the buffer: part of it reaches the file
constexpr std::size_t kNever = SIZE_MAX;

// ---------------------------------------------------------------------------------------
// What a name stands for

// A symbolic link to a pipe or a device is written through, never replaced: the node stays a
// node. A pipe with no reader is a failed write (ENXIO), at once rather than waiting for one.
// The device is made in the temporary folder when the test may make one (root); otherwise
// the link goes to /dev/null, which such a user could not replace anyway.
TEST(FileWrites, ALinkToAPipeOrADeviceKeepsTheNode) {
    TempWorkDir dir;
    ASSERT_EQ(mkfifo("Pipe", 0600), 0);
    const bool madeDevice = mknod("Null", S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                            Descriptor(open("Null", O_WRONLY)).valid();
    if (!madeDevice) fs::remove("Null");
    const std::string device = madeDevice ? "Null" : "/dev/null";
    fs::create_symlink("Pipe", "ToPipe");
    fs::create_symlink(device, "ToDevice");

    for (WriteMode mode : {WriteMode::kReplace, WriteMode::kReplaceWhole, WriteMode::kAppend}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(Write("ToPipe", mode, "text\n"), ENXIO);
        EXPECT_EQ(Write("ToDevice", mode, kBig), 0);
        EXPECT_TRUE(fs::is_fifo("Pipe"));
        EXPECT_TRUE(fs::is_character_file(device));
        EXPECT_TRUE(fs::is_symlink("ToPipe") && fs::is_symlink("ToDevice"));
    }
    // With a reader, the text goes through the pipe.
    const Descriptor reader(open("Pipe", O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(Write("ToPipe", WriteMode::kReplaceWhole, "through\n"), 0);
    char bytes[16] = {};
    EXPECT_EQ(read(reader.get(), bytes, sizeof bytes), 8);
    EXPECT_TRUE(fs::is_fifo("Pipe"));
    std::vector<std::string> expected = {"Pipe", "ToDevice", "ToPipe"};
    if (madeDevice) expected.insert(expected.begin(), "Null");
    EXPECT_EQ(Entries(), expected);
}

// Beside a file whose name is nearly as long as a name may be, ".NAME.PID.tmp" is too long:
// the temporary file takes the short name ".korva.PID.N.tmp".
TEST(FileWrites, ATemporaryNameTooLongForTheFolderIsShort) {
    TempWorkDir dir;
    const std::string longName(250, 'r');
    TempWorkDir::WriteFile(longName, kOld);
    Result<OutputFile, OutputFile::Failure> file = OutputFile::Open(longName, WriteMode::kReplace);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.value().write("new\n"));
    const std::vector<std::string> during = Entries();
    ASSERT_EQ(during.size(), 2u);
    const std::string prefix = ".korva." + std::to_string(getpid()) + ".";
    EXPECT_TRUE(during[0].starts_with(prefix) && during[0].ends_with(".tmp")) << during[0];
    EXPECT_TRUE(file.value().close());
    EXPECT_EQ(ReadFile(longName), "new\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{longName});
}

// ---------------------------------------------------------------------------------------
// A write that fails

// A report with a second hard link is written in place, after its old content is copied to
// the system's temporary folder. Whenever the write fails (at once, within the buffer, past
// it, at the close) the old content is written back and the copy removed; a write that
// succeeds removes the copy too.
TEST(FileWrites, AnInPlaceWriteThatFailsGivesTheOldContentBack) {
    TempWorkDir dir;
    SystemTemporaryFolder tmp;
    for (const std::size_t failAfter :
         {std::size_t{0}, std::size_t{10}, std::size_t{70000}, kBig.size() + 1, kNever}) {
        SCOPED_TRACE(failAfter);
        TempWorkDir::WriteFile("Report.txt", kOld);
        fs::remove("Other.txt");
        fs::create_hard_link("Report.txt", "Other.txt");
        const int code = Write("Report.txt", WriteMode::kReplace, kBig + "end\n",
                               failAfter == kNever ? SinkWrapper{} : FailAfter(failAfter));
        const std::string expected = failAfter == kNever ? kBig + "end\n" : kOld;
        EXPECT_EQ(code, failAfter == kNever ? 0 : ENOSPC);
        EXPECT_EQ(ReadFile("Report.txt"), expected);
        EXPECT_EQ(ReadFile("Other.txt"), expected);
        EXPECT_EQ(fs::hard_link_count("Report.txt"), 2u);
        EXPECT_EQ(Entries("tmp"), std::vector<std::string>{});
        EXPECT_EQ(Entries(), (std::vector<std::string>{"Other.txt", "Report.txt", "tmp"}));
    }
}

// A file-size limit (ulimit -f) reached by a child: SIGXFSZ is ignored, so the write fails
// with EFBIG instead of killing it, and what was written goes: an append is cut back, a
// temporary file removed, a file written in place filled again. The child ends normally,
// with the code it found.
TEST(FileWrites, AFileSizeLimitIsAFailedWriteThatLeavesTheOldFile) {
    TempWorkDir dir;
    SystemTemporaryFolder tmp;
    for (WriteMode mode : {WriteMode::kAppend, WriteMode::kReplace, WriteMode::kReplaceWhole}) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(static_cast<int>(mode) * 2 + linked);
            TempWorkDir::WriteFile("Report.txt", kOld);
            if (linked) fs::create_hard_link("Report.txt", "Other.txt");
            const int status = InChild([mode] {
                InstallSignalHandling();
                const rlimit limit{100000, 100000};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
                return Write("Report.txt", mode, kBig);
            });
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), EFBIG);
            EXPECT_EQ(ReadFile("Report.txt"), kOld);
            EXPECT_EQ(Entries("tmp"), std::vector<std::string>{});
            fs::remove("Other.txt");
            EXPECT_EQ(Entries(), (std::vector<std::string>{"Report.txt", "tmp"}));
        }
    }
}

// An old report larger than the file-size limit that comes once it is open, written in place:
// the new text fails at the limit, and so does writing the old content back. The copy then stays,
// and the failure names it; it holds the old content whole.
TEST(FileWrites, AnInPlaceWriteThatCannotBePutBackKeepsTheCopy) {
    TempWorkDir dir;
    SystemTemporaryFolder tmp;
    const std::string old(150000, 'o');
    TempWorkDir::WriteFile("Report.txt", old);
    fs::create_hard_link("Report.txt", "Other.txt");
    const int status = InChild([] {
        InstallSignalHandling();
        // The limit comes once the copy is made.
        Result<OutputFile, OutputFile::Failure> file =
            OutputFile::Open("Report.txt", WriteMode::kReplace);
        if (!file) return 101;
        const rlimit limit{100000, 100000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
        file.value().write(kBig);
        if (file.value().close() || file.value().errorCode() != EFBIG) return 102;
        const std::string& copy = file.value().keptCopy();
        return copy.starts_with(fs::absolute("tmp").string() + "/") &&
                       ReadFile(copy).size() == 150000
                   ? 0
                   : 103;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> copies = Entries("tmp");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile("tmp/" + copies[0]), old);
}

// ---------------------------------------------------------------------------------------
// Interrupts and other runs

// A child interrupted while it writes (the signal comes when more than the buffer has gone to
// the file): it ends by that very signal, the temporary file is gone, an append is cut back,
// a file written in place has its old content again and the copy is gone.
TEST(FileWrites, AnInterruptWhileWritingUndoesTheWriteAndEndsByTheSignal) {
    TempWorkDir dir;
    SystemTemporaryFolder tmp;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (WriteMode mode : {WriteMode::kAppend, WriteMode::kReplace, WriteMode::kReplaceWhole}) {
            for (const bool linked : {false, true}) {
                SCOPED_TRACE(std::to_string(signal) + " " + std::to_string(static_cast<int>(mode)) +
                             (linked ? " linked" : ""));
                TempWorkDir::WriteFile("Report.txt", kOld);
                if (linked) fs::create_hard_link("Report.txt", "Other.txt");
                const int status = InChild([mode, signal] {
                    InstallSignalHandling();
                    Result<OutputFile, OutputFile::Failure> file =
                        OutputFile::Open("Report.txt", mode);
                    if (!file || !file.value().write(kBig)) return 100;
                    kill(getpid(), signal);
                    return 101;  // never reached
                });
                ASSERT_TRUE(WIFSIGNALED(status)) << status;
                EXPECT_EQ(WTERMSIG(status), signal);
                EXPECT_EQ(ReadFile("Report.txt"), kOld);
                EXPECT_EQ(Entries("tmp"), std::vector<std::string>{});
                fs::remove("Other.txt");
                EXPECT_EQ(Entries(), (std::vector<std::string>{"Report.txt", "tmp"}));
            }
        }
    }
}

// Two children append more than 64 KiB each to one report, in small writes, started at the
// same moment: the lock makes one wait for the other, so the report holds the old text and
// then one whole append after the other, never pieces of both.
TEST(FileWrites, TwoAppendsNeverInterleave) {
    TempWorkDir dir;
    for (int round = 0; round < 3; ++round) {
        TempWorkDir::WriteFile("Report.txt", kOld);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        auto appender = [&go](char letter) {
            return [&go, letter] {
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 0) return 100;  // waits for the start
                Result<OutputFile, OutputFile::Failure> file =
                    OutputFile::Open("Report.txt", WriteMode::kAppend);
                if (!file) return 101;
                const std::string piece(1000, letter);
                for (int k = 0; k < 300; ++k) {
                    if (!file.value().write(piece)) return 102;
                    if (k % 50 == 0) usleep(1000);
                }
                return file.value().close() ? 0 : 103;
            };
        };
        std::vector<pid_t> children;
        for (const char letter : {'A', 'B'}) {
            const pid_t child = fork();
            if (child == 0) _exit(appender(letter)());
            children.push_back(child);
        }
        close(go[0]);
        close(go[1]);  // both start
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        const std::string a(300000, 'A');
        const std::string b(300000, 'B');
        const std::string text = ReadFile("Report.txt");
        EXPECT_TRUE(text == kOld + a + b || text == kOld + b + a)
            << "round " << round << ": " << text.size() << " bytes";
    }
}

}  // namespace
}  // namespace korva
