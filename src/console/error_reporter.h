#pragma once
// Turns a coded message ("9---Logic Error": a severity digit, three dashes, the text), an
// error number and a reference number into one line, and ends the run with it through
// TerminatingError. The chess rules and the move notation report broken invariants here.

#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

class ErrorReporter {
  public:
    ErrorReporter() = default;
    virtual ~ErrorReporter() = default;

    [[noreturn]] void Report(std::string_view codedMessage, int32_t number, int32_t reference);

    // The line Report hands to TerminatingError, e.g. "Fatal Error: Logic #0666 8324".
    static std::string ComposeLine(std::string_view codedMessage, int32_t number,
                                   int32_t reference);

    const std::string& code() const { return code_; }
    const std::string& text() const { return text_; }
    int32_t number() const { return number_; }
    int32_t reference() const { return reference_; }

  private:
    std::string code_;
    std::string text_;
    int32_t number_ = 0;
    int32_t reference_ = 0;
};

}  // namespace korva
