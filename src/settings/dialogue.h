#pragma once
// What the first-time setup and the change menu ask alike: answers read into at most 31
// characters and collapsed, and the perspective taken from an answer's first letter.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

class Console;

inline constexpr std::size_t kSettingsAnswerChars = 31;

// Writes the prompt and reads the answer, collapsed.
std::string ReadSettingsAnswer(Console& console, std::string_view prompt);

// Empty: Both; beginning with W or w: White; with B or b: Black. Nothing for any other
// answer, which each dialogue treats in its own way.
std::optional<uint8_t> PerspectiveFromAnswer(std::string_view answer);

}  // namespace korva
