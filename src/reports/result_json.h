#pragma once
// The result as JSON: one object with the keys in a fixed order, two-space indentation, the
// same bytes for the same model.

#include <optional>
#include <string>
#include <string_view>

#include "console/files.h"
#include "reports/analysis_model.h"
#include "reports/report_file.h"

namespace korva {

// The whole JSON text, ending in one line end.
std::string ResultJsonText(const AnalysisModel& model);

// Writes text to the target as the reports are written (a new file through a temporary file
// and a rename, every write checked, or standard output in place); the message the run ends
// with when it cannot.
Result<void, std::string> WriteResultFile(const ReportTarget& target, std::string_view text,
                                          const SinkWrapper& wrap = {});

}  // namespace korva
