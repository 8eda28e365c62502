#pragma once
// Running build/korva as RunProgramIn does, but as an unprivileged user when the tests run as
// root (see support/unprivileged.h): for the cases whose files' permissions must hold.

#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace korva::e2e {

// The directory and everything in it are given to the unprivileged user first. With args, a
// run from the command line.
RunResult RunProgramUnprivilegedIn(const TempDir& dir, const std::string& input,
                                   const std::vector<std::string>& args = {});

}  // namespace korva::e2e
