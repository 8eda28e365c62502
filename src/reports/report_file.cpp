#include "reports/report_file.h"

#include <optional>

#include "console/termination.h"
#include "console/text_util.h"

namespace korva {

namespace {

[[noreturn]] void CouldNotWrite(const std::string& name, int code) {
    TerminatingError("I/O Result : " + FormatZeroPadded(static_cast<int16_t>(code), 3) +
                     " Could not write " + name);
}

OutputFile OpenOrEnd(const std::string& name, bool append, const SinkWrapper& wrap) {
    OutputFile::Failure failure;
    std::optional<OutputFile> file =
        OutputFile::Open(name, append ? WriteMode::kAppend : WriteMode::kReplace, failure, wrap);
    if (!file) {
        if (failure.atOpen) TerminatingError(name);
        CouldNotWrite(name, failure.code);
    }
    return std::move(*file);
}

}  // namespace

ReportFile::ReportFile(const std::string& name, bool append, const SinkWrapper& wrap)
    : name_(name), file_(OpenOrEnd(name, append, wrap)) {}

void ReportFile::writeLine(std::string_view text) {
    if (!file_.writeLine(text)) fail();
}

void ReportFile::close() {
    if (!file_.close()) fail();
}

void ReportFile::fail() const {
    CouldNotWrite(name_, file_.errorCode());
}

}  // namespace korva
