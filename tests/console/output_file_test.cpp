// Where an OutputFile written anew goes: a temporary file beside the old one, renamed over it;
// in place where that cannot be. And what is left of a file given up before its close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/files.h"
#include "support/temp_work_dir.h"
#include "support/unprivileged.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempWorkDir;

using testing::Entries;

// Writes the text as the whole new file; the failure when it could not be opened.
std::optional<OutputFile::Failure> WriteAnew(const std::string& name, const std::string& text) {
    Result<OutputFile, OutputFile::Failure> file = OutputFile::Open(name, WriteMode::kReplace);
    if (!file) return file.error();
    EXPECT_TRUE(file.value().write(text));
    EXPECT_TRUE(file.value().close());
    return std::nullopt;
}

TEST(OutputFile, AFileWrittenAnewTakesTheOldOnesPermissionBits) {
    TempWorkDir dir;
    TempWorkDir::WriteFile("Report.txt", "old\n");
    fs::permissions("Report.txt", fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_exec);
    ASSERT_EQ(WriteAnew("Report.txt", "new\n"), std::nullopt);
    EXPECT_EQ(ReadFile("Report.txt"), "new\n");
    EXPECT_EQ(fs::status("Report.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_exec);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Report.txt"});
}

// Links are followed, through a chain and into another folder: the file they name is
// replaced, with its temporary file beside it, and the links stay; a link to nothing yet
// makes the file it names.
TEST(OutputFile, SymbolicLinksAreFollowed) {
    TempWorkDir dir;
    fs::create_directory("a");
    fs::create_directory("b");
    TempWorkDir::WriteFile("b/Real.txt", "old\n");
    fs::create_symlink("../b/Real.txt", "a/Link.txt");
    fs::create_symlink("Link.txt", "a/Chain.txt");
    fs::create_symlink("../b/New.txt", "a/Dangling.txt");

    ASSERT_EQ(WriteAnew("a/Chain.txt", "new\n"), std::nullopt);
    ASSERT_EQ(WriteAnew("a/Dangling.txt", "made\n"), std::nullopt);
    EXPECT_EQ(fs::read_symlink("a/Chain.txt"), "Link.txt");
    EXPECT_EQ(fs::read_symlink("a/Link.txt"), "../b/Real.txt");
    EXPECT_EQ(fs::read_symlink("a/Dangling.txt"), "../b/New.txt");
    EXPECT_EQ(ReadFile("b/Real.txt"), "new\n");
    EXPECT_EQ(ReadFile("b/New.txt"), "made\n");
    EXPECT_EQ(Entries("a"), (std::vector<std::string>{"Chain.txt", "Dangling.txt", "Link.txt"}));
    EXPECT_EQ(Entries("b"), (std::vector<std::string>{"New.txt", "Real.txt"}));
}

// A file with a second hard link, and a pipe, cannot be replaced without losing what they
// are: they are written in place.
TEST(OutputFile, HardLinkedFilesAndPipesAreWrittenInPlace) {
    TempWorkDir dir;
    TempWorkDir::WriteFile("Report.txt", "old report, longer than the new one\n");
    fs::create_hard_link("Report.txt", "Other.txt");
    ASSERT_EQ(WriteAnew("Report.txt", "new\n"), std::nullopt);
    EXPECT_EQ(ReadFile("Other.txt"), "new\n");
    EXPECT_EQ(fs::hard_link_count("Report.txt"), 2u);

    ASSERT_EQ(mkfifo("Pipe", 0600), 0);
    const int reader = open("Pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(WriteAnew("Pipe", "through the pipe\n"), std::nullopt);
    char bytes[64] = {};
    EXPECT_EQ(read(reader, bytes, sizeof bytes), 17);
    EXPECT_EQ(std::string(bytes), "through the pipe\n");
    close(reader);
    EXPECT_TRUE(fs::is_fifo("Pipe"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Other.txt", "Pipe", "Report.txt"}));
}

// A folder that refuses a new file: an old writable file is written in place (its old content
// copied to the system's temporary folder meanwhile, and the copy removed), a new one cannot
// be made (a failed open). An old file that may not be written is a failed open, whatever its
// folder allows, and stays as it was. Permissions hold only for an unprivileged user: the
// writes run in a child that is one.
TEST(OutputFile, PermissionsDecideBetweenTheTemporaryFileAndInPlace) {
    TempWorkDir dir;
    fs::create_directory("Locked");
    fs::create_directory("tmp");
    TempWorkDir::WriteFile("Locked/Report.txt", "old report, longer than the new one\n");
    TempWorkDir::WriteFile("ReadOnly.txt", "old\n");
    testing::GiveToUnprivileged(".");
    fs::permissions("ReadOnly.txt", fs::perms::owner_read);
    fs::permissions("Locked", fs::perms::owner_write, fs::perm_options::remove);

    // Bit 0: the report written in place; bits 1 and 2: each failed open with EACCES.
    const int outcome = testing::RunUnprivileged([] {
        setenv("TMPDIR", fs::absolute("tmp").c_str(), 1);
        auto failedOpen = [](const std::optional<OutputFile::Failure>& f) {
            return f && f->atOpen && f->code == EACCES;
        };
        return (WriteAnew("Locked/Report.txt", "new\n") == std::nullopt ? 1 : 0) |
               (failedOpen(WriteAnew("Locked/New.txt", "new\n")) ? 2 : 0) |
               (failedOpen(WriteAnew("ReadOnly.txt", "new\n")) ? 4 : 0);
    });
    fs::permissions("Locked", fs::perms::owner_write, fs::perm_options::add);

    EXPECT_EQ(outcome, 7);
    EXPECT_EQ(ReadFile("Locked/Report.txt"), "new\n");
    EXPECT_EQ(Entries("Locked"), std::vector<std::string>{"Report.txt"});
    EXPECT_EQ(Entries("tmp"), std::vector<std::string>{});
    EXPECT_EQ(ReadFile("ReadOnly.txt"), "old\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Locked", "ReadOnly.txt", "tmp"}));
}

// A file dropped unclosed (the run ended while it was written) is given up: the old file
// stays, written anew or appended, though part of the new text had reached the disk.
TEST(OutputFile, AFileDroppedBeforeItsCloseLeavesTheOldOne) {
    TempWorkDir dir;
    const std::string text(200000, 'x');
    for (WriteMode mode : {WriteMode::kReplace, WriteMode::kAppend}) {
        TempWorkDir::WriteFile("Report.txt", "old\n");
        {
            Result<OutputFile, OutputFile::Failure> file = OutputFile::Open("Report.txt", mode);
            ASSERT_TRUE(file.ok());
            ASSERT_TRUE(file.value().write(text));
        }
        EXPECT_EQ(ReadFile("Report.txt"), "old\n");
        EXPECT_EQ(Entries(), std::vector<std::string>{"Report.txt"});
    }
}

}  // namespace
}  // namespace korva
