#pragma once
// The Line report: one line per surviving variation with its counts and moves.

#include <string>

#include "console/files.h"
#include "reports/report_file.h"
#include "run/run_result.h"

namespace korva {

// Writes the whole report file; the message the run ends with when the file cannot be opened
// or written (see ReportFile). wrap, when given, takes the file's writes (tests).
Result<void, std::string> WriteLineReport(const RunResult& result, const ReportTarget& target,
                                          const SinkWrapper& wrap = {});

}  // namespace korva
