// Opening a game file only when it is a regular file, without waiting, and giving up the reads
// of a file once its flag is set.
#include "console/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_work_dir.h"

namespace korva {
namespace {

TEST(InputFile, OpenRegularOpensNothingButARegularFile) {
    testing::TempWorkDir dir;
    testing::TempWorkDir::WriteFile("games.txt", "1. e4 *\n");
    std::filesystem::create_directory("folder");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(symlink("games.txt", "link"), 0);
    EXPECT_TRUE(InputFile::OpenRegular("games.txt"));
    EXPECT_TRUE(InputFile::OpenRegular("link"));
    for (const char* name : {"folder", "pipe", "missing", "/dev/null"}) {
        EXPECT_FALSE(InputFile::OpenRegular(name)) << name;
    }
    // The FIFO was never opened: a writer that does not wait finds no reader.
    const int fd = ::open("pipe", O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, ENXIO);
}

TEST(InputFile, ReadsFailOnceItsFlagIsSet) {
    testing::TempWorkDir dir;
    testing::TempWorkDir::WriteFile("games.txt", "1. e4 *\n1. d4 *\n");
    std::atomic<bool> cancel{false};
    std::optional<InputFile> file = InputFile::OpenRegular("games.txt");
    ASSERT_TRUE(file);
    file->cancelWhen(cancel);
    InputFile moved = std::move(*file);
    char bytes[8];
    EXPECT_EQ(moved.read(bytes, sizeof bytes), 8);
    cancel = true;
    errno = 0;
    EXPECT_EQ(moved.read(bytes, sizeof bytes), -1);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(moved.readAt(0, bytes, sizeof bytes), -1);
}

}  // namespace
}  // namespace korva
