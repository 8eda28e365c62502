#pragma once
// A report file as both reports write it: created anew or appended to, as the settings say.
// Whatever goes wrong is kept as the message the run ends with, after the file has been put
// back as it was (see OutputFile); the writer hands it to the run driver.

#include <string>
#include <string_view>

#include "base/result.h"
#include "console/files.h"

namespace korva {

// Where a report goes: the file's name, and whether it is appended to or written anew.
struct ReportTarget {
    std::string name;
    bool append = false;
    bool toStandardOutput = false;  // written to standard output in place, under its name
};

class ReportFile {
  public:
    // The file, or the message for a file that cannot be opened (its name) or whose writing
    // is refused ("I/O Result : NNN Could not write NAME").
    // With toStandardOutput the report goes to standard output in place, under its name.
    static Result<ReportFile, std::string> Open(const std::string& name, bool append,
                                                const SinkWrapper& wrap = {},
                                                bool toStandardOutput = false);
    static Result<ReportFile, std::string> Open(const ReportTarget& target,
                                                const SinkWrapper& wrap = {}) {
        return Open(target.name, target.append, wrap, target.toStandardOutput);
    }

    // False, and nothing written, once a write has failed.
    bool writeLine(std::string_view text = {});
    bool failed() const { return file_.errorCode() != 0; }
    // Writes the rest and closes the file; the message when this or a write before failed.
    Result<void, std::string> close();

  private:
    ReportFile(std::string name, OutputFile file)
        : name_(std::move(name)), file_(std::move(file)) {}

    std::string name_;
    OutputFile file_;
};

}  // namespace korva
