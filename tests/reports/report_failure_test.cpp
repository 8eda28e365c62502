// Report files whose writing fails where no device can show it: part way through a regular
// file, or at the close. The failures are put in front of the real file, so everything around
// them (the temporary file, the rename, the cut back to the old length) runs as it does for
// any report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/files.h"
#include "report_test_support.h"
#include "reports/line_report.h"
#include "reports/tabbed_report.h"
#include "support/failure_text.h"
#include "support/temp_work_dir.h"

namespace korva::test {
namespace {

constexpr std::size_t kNever = std::string::npos;

// Passes the writes on to the file until byte failAt, of which it writes the part before and
// then fails with "no space left"; the close fails with an I/O error when asked to.
class FailingSink final : public FileSink {
  public:
    struct Record {
        std::size_t written = 0;     // bytes that reached the file
        int writesAfterFailure = 0;  // writes asked for after the failure
    };
    FailingSink(std::unique_ptr<FileSink> file, std::size_t failAt, bool failClose, Record& record)
        : file_(std::move(file)), failAt_(failAt), failClose_(failClose), record_(record) {}

    int write(std::string_view bytes) override {
        if (failed_) {
            ++record_.writesAfterFailure;
            return ENOSPC;
        }
        if (failAt_ == kNever || record_.written + bytes.size() <= failAt_) {
            record_.written += bytes.size();
            return file_->write(bytes);
        }
        EXPECT_EQ(file_->write(bytes.substr(0, failAt_ - record_.written)), 0);
        record_.written = failAt_;
        failed_ = true;
        return ENOSPC;
    }
    int sync() override { return file_->sync(); }
    int close() override {
        const int code = file_->close();
        return failClose_ ? EIO : code;
    }

  private:
    std::unique_ptr<FileSink> file_;
    std::size_t failAt_;
    bool failClose_;
    Record& record_;
    bool failed_ = false;
};

using testing::Entries;

class ReportFailureTest : public ReportFilesTest {};

// Both reports, written anew over an old report, appended to it, and created where there was
// none; failing in the middle of the file (after a whole buffer reached it) or at its close.
// The writer fails with the code and the name, the sink is asked for nothing after the failure,
// and the folder holds exactly what it held before, byte for byte.
TEST_F(ReportFailureTest, AFailedWriteOrCloseLeavesTheOldFileAsItWas) {
    RunResult result;
    result.keyLine.halfmoves = 4;
    // Well over 100,000 bytes in either report: several buffers of 64 KiB.
    for (int i = 0; i < 2000; ++i) {
        AddEntry(
            result,
            {"e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O ", 1, 1, 4, {1, 2, 3, 4}});
    }
    const std::string old = "the report of an earlier run\n";
    // The size of each report written whole, from the same result.
    const ReportTarget wholeLines{PathOf("WholeLines.txt"), false};
    const ReportTarget wholeTabbed{PathOf("WholeTabbed.txt"), false};
    ASSERT_TRUE(WriteLineReport(result, wholeLines));
    ASSERT_TRUE(WriteTabbedReport(result, wholeTabbed));
    const std::size_t wholeSize[2] = {ReadFile(wholeLines.name).size(),
                                      ReadFile(wholeTabbed.name).size()};
    ASSERT_GT(std::min(wholeSize[0], wholeSize[1]), 100000u);

    enum class Old { kReplaced, kAppended, kNone };
    struct Case {
        bool tabbed;
        Old old;
        std::size_t failAt;
        bool failClose;
        std::string code;
    };
    std::vector<Case> cases;
    for (bool tabbed : {false, true}) {
        for (Old o : {Old::kReplaced, Old::kAppended, Old::kNone}) {
            if (o == Old::kNone) {
                cases.push_back({tabbed, o, 100000, false, "028"});
                continue;
            }
            cases.push_back({tabbed, o, 100000, false, "028"});
            cases.push_back({tabbed, o, kNever, true, "005"});
        }
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(std::string(c.tabbed ? "Tabbed" : "Line") + " report, " +
                     (c.old == Old::kReplaced   ? "replaced"
                      : c.old == Old::kAppended ? "appended"
                                                : "new") +
                     (c.failClose ? ", failing close" : ", failing write"));
        // A folder of its own: a file left behind by one case must not hide in the next.
        const std::filesystem::path folder = dir_ / std::to_string(k);
        std::filesystem::create_directory(folder);
        const std::string name = (folder / (c.tabbed ? "Tabbed.txt" : "Lines.txt")).string();
        if (c.old != Old::kNone) WriteFile(name, old);
        const std::vector<std::string> before = Entries(folder);

        const ReportTarget target{name, c.old == Old::kAppended};
        FailingSink::Record record;
        const SinkWrapper wrap = [&](std::unique_ptr<FileSink> file) {
            return std::make_unique<FailingSink>(std::move(file), c.failAt, c.failClose, record);
        };
        const std::string failed =
            testing::FailureText(c.tabbed ? WriteTabbedReport(result, target, wrap)
                                          : WriteLineReport(result, target, wrap));

        EXPECT_EQ(failed, "I/O Result : " + c.code + " Could not write " + name);
        if (c.failClose) {
            EXPECT_EQ(record.written, wholeSize[c.tabbed]);
        } else {
            EXPECT_EQ(record.written, c.failAt);
        }
        EXPECT_EQ(record.writesAfterFailure, 0);
        EXPECT_EQ(Entries(folder), before);
        if (c.old != Old::kNone) {
            EXPECT_EQ(ReadFile(name), old);
        }
    }
}

}  // namespace
}  // namespace korva::test
