#pragma once
// The run's failure channel: a phase that fails puts its message into errorText (and, where
// it has one, a detail line such as the file in which the failure happened into errorDetail);
// the run driver then ends the run through TerminateRun. A phase never clears them.

#include <string>

namespace korva {

struct RunErrors {
    std::string errorText;    // at most 255 characters
    std::string errorDetail;  // at most 255 characters
};

}  // namespace korva
