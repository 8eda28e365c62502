/*
 * Reads the answers of the settings dialogues and turns one into a perspective, leaving an unknown
 * answer to the caller.
 */
#include "settings/dialogue.h"

#include "console/prompts.h"
#include "settings/settings.h"

namespace korva {

std::string ReadSettingsAnswer(Console& console, std::string_view prompt) {
    return ReadCollapsedAnswer(console, prompt, kSettingsAnswerChars);
}

std::optional<uint8_t> PerspectiveFromAnswer(std::string_view answer) {
    if (answer.empty()) return kPerspectiveBoth;
    // Only the first character counts: "black" gives Black just as "b" does.
    switch (answer[0]) {
        case 'W':
        case 'w':
            return kPerspectiveWhite;
        case 'B':
        case 'b':
            return kPerspectiveBlack;
        default:
            return std::nullopt;
    }
}

}  // namespace korva
