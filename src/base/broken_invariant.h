#pragma once
// How any layer reports an internal inconsistency, a state that sound code never reaches:
// it is thrown, never handed back as a value, and the run driver ends the run with its
// message. BrokenInvariant carries the coded message, the number and the reference that the
// error reporter turns into its line; a plain InvariantError (the text routines, the
// matching's consistency checks) carries the message the run ends with.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace korva {

class InvariantError : public std::logic_error {
  public:
    explicit InvariantError(const std::string& message) : std::logic_error(message) {}
    explicit InvariantError(const char* message) : std::logic_error(message) {}
};

// A board without a king where one must stand, an impossible count of attackers, a move kind
// that no token gives.
class BrokenInvariant : public InvariantError {
  public:
    BrokenInvariant(const char* codedMessage, int32_t number, int32_t reference)
        : InvariantError(codedMessage),
          codedMessage_(codedMessage),
          number_(number),
          reference_(reference) {}

    const char* codedMessage() const { return codedMessage_; }  // e.g. "9---Logic Error"
    int32_t number() const { return number_; }
    int32_t reference() const { return reference_; }

  private:
    const char* codedMessage_;
    int32_t number_;
    int32_t reference_;
};

}  // namespace korva
