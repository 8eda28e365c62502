#pragma once
// The failure of a step that gives nothing back, as a text the tests compare: empty when the
// step succeeded.

#include <string>

#include "base/result.h"

namespace korva::testing {

inline std::string FailureText(const Result<void, std::string>& result) {
    return result ? std::string() : result.error();
}

}  // namespace korva::testing
