#include "e2e/unprivileged_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/unprivileged.h"

namespace korva::e2e {

RunResult RunProgramUnprivilegedIn(const TempDir& dir, const std::string& input,
                                   const std::vector<std::string>& args) {
    const std::filesystem::path in = dir.path() / ".stdin";
    const std::filesystem::path out = dir.path() / ".stdout";
    const std::filesystem::path err = dir.path() / ".stderr";
    dir.write(".stdin", input);
    testing::GiveToUnprivileged(dir.path());

    std::vector<std::string> words = {KORVA_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        const int fdIn = open(in.c_str(), O_RDONLY);
        const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(127);
        dup2(fdIn, 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        if (!testing::BecomeUnprivileged()) _exit(126);
        execv(KORVA_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = dir.read(".stdout");
    result.errors = dir.read(".stderr");
    std::error_code ec;
    std::filesystem::remove(in, ec);
    std::filesystem::remove(out, ec);
    std::filesystem::remove(err, ec);
    return result;
}

}  // namespace korva::e2e
