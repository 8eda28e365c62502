/*
 * Paces and words the progress line while the search files are read. The constructor fixes the
 * starting point: the clock, the byte count InputFile has reached so far and, where it can be
 * known, the files' total size. Each update measures against that start, has Text word the figures
 * and hands the line to the console, until finish takes it away.
 */
#include "app/reading_progress.h"

#include <sys/stat.h>

#include <cstdio>

#include "console/console.h"
#include "console/input_file.h"

namespace korva {

namespace {

constexpr std::chrono::milliseconds kFirstDrawAfter{1000};
constexpr std::chrono::milliseconds kRedrawEvery{100};

std::string Megabytes(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

ReadingProgress::ReadingProgress(const std::vector<std::string>& names)
    : bytesAtStart_(InputFile::BytesReadByAll()), start_(Clock::now()) {
    for (const std::string& name : names) {
        struct stat st;
        // One empty name or one that is no regular file makes the whole total unknown, even after
        // sizes were added; Text then leaves out the total and the time left.
        if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            total_ = 0;
            return;
        }
        total_ += static_cast<int64_t>(st.st_size);
    }
}

std::string ReadingProgress::Text(int64_t bytesRead, int64_t total, int64_t games, double seconds) {
    std::string text = " Reading " + Megabytes(bytesRead);
    if (total > 0) text += " of " + Megabytes(total);
    text += " MB, ";
    const double rate = seconds > 0 ? static_cast<double>(games) / seconds : 0;
    text += std::to_string(static_cast<int64_t>(rate)) + " games a second";
    if (total > 0 && bytesRead > 0 && bytesRead < total && seconds > 0) {
        // Assumes the average speed so far holds: 25 MB of 100 MB in 10 seconds leaves 75 * 10 /
        // 25 = 30 seconds, shown as 0:30.
        const double left =
            static_cast<double>(total - bytesRead) * seconds / static_cast<double>(bytesRead);
        const auto whole = static_cast<int64_t>(left + 0.5);
        char clock[32];
        std::snprintf(clock, sizeof clock, "%lld:%02lld", static_cast<long long>(whole / 60),
                      static_cast<long long>(whole % 60));
        text += ", ";
        text += clock;
        text += " left";
    }
    return text;
}

void ReadingProgress::update(Console& console, int64_t games) {
    const Clock::time_point now = Clock::now();
    if (now - start_ < kFirstDrawAfter || (drawn_ && now - lastDrawn_ < kRedrawEvery)) return;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    int64_t read = InputFile::BytesReadByAll() - bytesAtStart_;
    // The sizes were taken at the start, so a file that has grown since could push the count past
    // the total.
    if (total_ > 0 && read > total_) read = total_;
    console.showProgress(Text(read, total_, games, seconds));
    lastDrawn_ = now;
    drawn_ = true;
}

void ReadingProgress::finish(Console& console) {
    if (drawn_) console.showProgress({});
    drawn_ = false;
}

}  // namespace korva
