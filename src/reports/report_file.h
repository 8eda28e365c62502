#pragma once
// A report file as both reports write it: created anew or appended to, as the settings say;
// whatever goes wrong ends the run through TerminatingError, after the file has been put back
// as it was (see OutputFile).

#include <string>
#include <string_view>

#include "console/files.h"

namespace korva {

class ReportFile {
  public:
    // A file that cannot be opened ends the run with its name; one whose writing is refused
    // with "I/O Result : NNN Could not write NAME".
    ReportFile(const std::string& name, bool append, const SinkWrapper& wrap = {});

    // Each ends the run, as above, when a write fails.
    void writeLine(std::string_view text = {});
    void close();

  private:
    [[noreturn]] void fail() const;

    std::string name_;
    OutputFile file_;
};

}  // namespace korva
