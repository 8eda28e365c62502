#pragma once
// A consistency check of the matching that failed: a game's text no longer replays as it did
// when it was indexed. It cannot happen while the table is sound; it is thrown, and the run
// driver ends the program with its message ("Logic 7021").

#include <stdexcept>
#include <string>

namespace korva {

class MatchingInconsistency : public std::runtime_error {
  public:
    explicit MatchingInconsistency(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace korva
