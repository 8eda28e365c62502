/*
 * Makes valid UTF-8 from bytes in one pass, copying ASCII and well-formed sequences unchanged and
 * re-encoding each remaining byte as the Latin-1 character of its value, so no input is rejected.
 */
#include "reports/utf8_text.h"

#include <cstdint>

namespace korva {

namespace {

// The length of the valid UTF-8 sequence that starts at text[i], or 0 when none starts
// there (overlong forms, surrogates and code points above U+10FFFF are not valid).
std::size_t ValidSequence(std::string_view text, std::size_t i) {
    const auto byte = [&text](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    std::size_t length = 0;
    // Bounds for the second byte only, narrowed below for four leads: E0 80 80 fails because 0x80
    // is under 0xA0.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below; a sequence cut short by the end of the text counts as
    // invalid.
    if (i + length > text.size()) return 0;
    const uint8_t second = byte(i + 1);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string Utf8OrLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (const std::size_t n = ValidSequence(bytes, i); n > 0) {
            out.append(bytes, i, n);
            i += n;
            continue;
        }
        // Here b is 0x80 to 0xFF, so two bytes suffice: 0xE9 becomes C3 A9. Advancing by one lets
        // the next byte start a valid sequence.
        out += static_cast<char>(0xC0 | (b >> 6));
        out += static_cast<char>(0x80 | (b & 0x3F));
        ++i;
    }
    return out;
}

}  // namespace korva
