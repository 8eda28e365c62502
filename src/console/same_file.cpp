/*
 * Tells whether two names lead to one file, by device and inode when both can be looked up, so
 * that hard and symbolic links count as the same, and by resolved path when neither can.
 * OutputClashing tries the outputs in order and stops at the first clash.
 */
#include "console/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace korva {

namespace {

std::string Resolved(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(name, ec).lexically_normal();
    if (ec) return name;
    // Unlike canonical, this accepts a path whose last parts do not exist yet.
    const std::filesystem::path path = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.string() : path.string();
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa {};
    struct stat sb {};
    const bool aExists = ::stat(a.c_str(), &sa) == 0;
    const bool bExists = ::stat(b.c_str(), &sb) == 0;
    if (aExists && bExists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (aExists != bExists) return false;
    return Resolved(a) == Resolved(b);
}

std::optional<std::string> OutputClashing(const std::vector<std::string>& outputs,
                                          const std::vector<std::string>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string& output = outputs[i];
        if (output.empty()) continue;
        for (const std::string& input : inputs) {
            if (SameFile(output, input)) return output;
        }
        for (std::size_t j = 0; j < outputs.size(); ++j) {
            // An output is not compared with itself; for a, b, b the second name is returned.
            if (j != i && SameFile(output, outputs[j])) return output;
        }
    }
    return std::nullopt;
}

}  // namespace korva
