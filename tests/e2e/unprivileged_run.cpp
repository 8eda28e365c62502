/*
 * Hands the directory over before starting the program, which then runs as another user and must
 * work inside it.
 */
#include "e2e/unprivileged_run.h"

#include "support/unprivileged.h"

namespace korva::e2e {

RunResult RunProgramUnprivilegedIn(const TempDir& dir, const std::string& input,
                                   const std::vector<std::string>& args) {
    testing::GiveToUnprivileged(dir.path());
    return RunWithArgs(dir, input, {}, KORVA_BINARY, args, RunAs::kUnprivileged);
}

}  // namespace korva::e2e
