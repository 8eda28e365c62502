#pragma once
// Whether two names stand for one file: how a run tells that an output would overwrite one of
// its inputs or another output.

#include <optional>
#include <string>
#include <vector>

namespace korva {

// True when both names stand for the same file: the same device and inode when both exist;
// otherwise the same name once resolved (made absolute, symbolic links followed as far as
// they lead, "." and ".." taken out).
bool SameFile(const std::string& a, const std::string& b);

// The first of the outputs that is the same file as one of the inputs or as another output
// (empty names are left out); nothing when they are all apart.
std::optional<std::string> OutputClashing(const std::vector<std::string>& outputs,
                                          const std::vector<std::string>& inputs);

}  // namespace korva
