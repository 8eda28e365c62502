/*
 * Splits a coded message into its first four characters and the text after them, and builds the
 * closing line from the parts. Report keeps the parts in the object, while the static ComposeLine
 * cuts and splits the message again for itself.
 */
#include "console/error_reporter.h"

#include "console/termination.h"
#include "console/text_util.h"

namespace korva {

std::string ErrorReporter::ComposeLine(std::string_view codedMessage, int32_t number,
                                       int32_t reference) {
    std::string_view message = codedMessage.substr(0, std::min(codedMessage.size(), kMaxText));
    std::string_view code = message.substr(0, std::min<std::size_t>(4, message.size()));
    std::string_view text = message.size() > 4 ? message.substr(4) : std::string_view{};
    // Only the low 16 bits are shown, read as signed: 65537 becomes 1 and 40000 becomes -25536.
    std::string numberText = FormatZeroPadded(static_cast<int16_t>(number & 0xFFFF), 4);
    std::string referenceText = FormatZeroPadded(static_cast<int16_t>(reference & 0xFFFF), 4);
    char first = code.empty() ? '\0' : code[0];
    std::string_view severity = first == '9'   ? std::string_view("Fatal Error")
                                : first == '8' ? std::string_view("Severe Error")
                                               : std::string_view("Warning");
    // Digits below 8, and an empty message through its '\0', get the "Ref:" label; a letter is
    // also a Warning but gets the bare space.
    std::string_view referenceLead = static_cast<unsigned char>(first) < '8'
                                         ? std::string_view(" Ref: ")
                                         : std::string_view(" ");
    std::string line;
    line.reserve(severity.size() + text.size() + 20);
    line.append(severity).append(": ").append(text).append(" #").append(numberText);
    line.append(referenceLead).append(referenceText);
    if (line.size() > kMaxText) line.resize(kMaxText);
    return line;
}

void ErrorReporter::Report(std::string_view codedMessage, int32_t number, int32_t reference) {
    std::string_view message = codedMessage.substr(0, std::min(codedMessage.size(), kMaxText));
    // The fields are filled first because TerminatingError throws and control never comes back
    // here.
    code_ = std::string(message.substr(0, std::min<std::size_t>(4, message.size())));
    text_ = message.size() > 4 ? std::string(message.substr(4)) : std::string();
    number_ = number;
    reference_ = reference;
    TerminatingError(ComposeLine(codedMessage, number, reference));
}

}  // namespace korva
