/*
 * Turns what OutputFile reports into the texts a run ends with: Open and close give back either
 * success or a message, while writeLine only passes the line on and leaves a failure to be told by
 * close.
 */
#include "reports/report_file.h"

#include <utility>

#include "console/text_util.h"

namespace korva {

namespace {

// The code is narrowed to 16 bits and padded to three digits, so 5 reads "005".
std::string CouldNotWrite(const std::string& name, int code) {
    return "I/O Result : " + FormatZeroPadded(static_cast<int16_t>(code), 3) + " Could not write " +
           name;
}

}  // namespace

Result<ReportFile, std::string> ReportFile::Open(const std::string& name, bool append,
                                                 const SinkWrapper& wrap, bool toStandardOutput) {
    Result<OutputFile, OutputFile::Failure> file =
        toStandardOutput
            ? OutputFile::StandardOutput(wrap)
            : OutputFile::Open(name, append ? WriteMode::kAppend : WriteMode::kReplace, wrap);
    if (!file) {
        const OutputFile::Failure& failure = file.error();
        return Fail(failure.atOpen ? name : CouldNotWrite(name, failure.code));
    }
    return ReportFile(name, std::move(file.value()));
}

bool ReportFile::writeLine(std::string_view text) {
    return file_.writeLine(text);
}

Result<void, std::string> ReportFile::close() {
    // This fails for an earlier failed write too, so a caller may ignore what writeLine returned.
    if (file_.close()) return Success{};
    std::string message = CouldNotWrite(name_, file_.errorCode());
    // The old content of a report written in place that could not be put back.
    if (!file_.keptCopy().empty()) message += "; its old content is in " + file_.keptCopy();
    return Fail(std::move(message));
}

}  // namespace korva
