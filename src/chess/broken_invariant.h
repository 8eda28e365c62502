#pragma once
// How the chess rules and the move notation report an internal inconsistency: a board
// without a king where one must stand, an impossible count of attackers, a move kind that no
// token gives. It is thrown, and the run driver ends the run with the error reporter's line
// for the coded message, the number and the reference.

#include <cstdint>
#include <exception>

namespace korva {

class BrokenInvariant : public std::exception {
  public:
    BrokenInvariant(const char* codedMessage, int32_t number, int32_t reference)
        : codedMessage_(codedMessage), number_(number), reference_(reference) {}

    const char* codedMessage() const { return codedMessage_; }  // e.g. "9---Logic Error"
    int32_t number() const { return number_; }
    int32_t reference() const { return reference_; }
    const char* what() const noexcept override { return codedMessage_; }

  private:
    const char* codedMessage_;
    int32_t number_;
    int32_t reference_;
};

// The broken invariants of the check and mate tests and the move resolution.
[[noreturn]] inline void LogicError(int32_t reference) {
    throw BrokenInvariant("9---Logic Error", 999, reference);
}

}  // namespace korva
