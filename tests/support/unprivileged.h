#pragma once
// File permissions do not hold for root: a test that needs them runs its part in a child
// process that, when the tests run as root, first becomes an unprivileged user (nobody,
// 65534), so that such a test runs, and means the same, whoever runs the suite.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

namespace korva::testing {

inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

// When root: gives the folder and everything in it to the unprivileged user, so that it may
// work there as its owner.
inline void GiveToUnprivileged(const std::filesystem::path& folder) {
    if (geteuid() != 0) return;
    std::error_code ec;
    [[maybe_unused]] int done = lchown(folder.c_str(), kUnprivilegedUser, kUnprivilegedGroup);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        done = lchown(entry.path().c_str(), kUnprivilegedUser, kUnprivilegedGroup);
    }
}

// In the current process (a child): drops root for the unprivileged user; false when that
// failed. Nothing to do when not root.
inline bool BecomeUnprivileged() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedGroup) == 0 &&
           setuid(kUnprivilegedUser) == 0;
}

// Runs body in a child process, unprivileged, and gives its exit code (100 when the child
// could not drop root, -1 when it did not exit).
inline int RunUnprivileged(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(BecomeUnprivileged() ? body() : 100);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace korva::testing
