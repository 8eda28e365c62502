#include "console/error_reporter.h"

#include "console/termination.h"
#include "console/text_util.h"

namespace korva {

std::string ErrorReporter::ComposeLine(std::string_view codedMessage, int32_t number,
                                       int32_t reference) {
    std::string_view message = codedMessage.substr(0, std::min(codedMessage.size(), kMaxText));
    std::string_view code = message.substr(0, std::min<std::size_t>(4, message.size()));
    std::string_view text = message.size() > 4 ? message.substr(4) : std::string_view{};
    std::string numberText = FormatZeroPadded(static_cast<int16_t>(number & 0xFFFF), 4);
    std::string referenceText = FormatZeroPadded(static_cast<int16_t>(reference & 0xFFFF), 4);
    char first = code.empty() ? '\0' : code[0];
    std::string line = first == '9' ? "Fatal Error" : first == '8' ? "Severe Error" : "Warning";
    line += ": ";
    line += text;
    line += " #";
    line += numberText;
    line += static_cast<unsigned char>(first) < '8' ? " Ref: " : " ";
    line += referenceText;
    if (line.size() > kMaxText) line.resize(kMaxText);
    return line;
}

void ErrorReporter::Report(std::string_view codedMessage, int32_t number, int32_t reference) {
    std::string_view message = codedMessage.substr(0, std::min(codedMessage.size(), kMaxText));
    code_ = std::string(message.substr(0, std::min<std::size_t>(4, message.size())));
    text_ = message.size() > 4 ? std::string(message.substr(4)) : std::string();
    number_ = number;
    reference_ = reference;
    TerminatingError(ComposeLine(codedMessage, number, reference));
}

}  // namespace korva
