#pragma once
// How a phase of the run fails: the message the run ends with and, where it has one, a
// detail line such as the file in which the failure happened. The run driver shows both and
// ends the run (TerminateRun).

#include <string>

namespace korva {

struct RunFailure {
    std::string text;    // at most 255 characters
    std::string detail;  // at most 255 characters; empty when there is none
};

}  // namespace korva
