#pragma once
// How the chess rules and the move notation report an internal inconsistency: a
// BrokenInvariant (base/broken_invariant.h) with the coded message, number and reference of
// the error reporter's line.

#include <cstdint>

#include "base/broken_invariant.h"

namespace korva {

// The broken invariants of the check and mate tests and the move resolution.
[[noreturn]] inline void LogicError(int32_t reference) {
    throw BrokenInvariant("9---Logic Error", 999, reference);
}

}  // namespace korva
