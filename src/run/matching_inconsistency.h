#pragma once
// A consistency check of the matching that failed: a game's text no longer replays as it did
// when it was indexed. It cannot happen while the indexed games are sound; it is thrown, and
// the run driver ends the program with its message ("Logic 7021").

#include <string>

#include "base/broken_invariant.h"

namespace korva {

class MatchingInconsistency : public InvariantError {
  public:
    explicit MatchingInconsistency(const std::string& message) : InvariantError(message) {}
};

}  // namespace korva
