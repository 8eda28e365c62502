#pragma once
// Game-text bytes as UTF-8: a byte that is not part of a valid UTF-8 sequence is taken as the
// Latin-1 character of that byte.

#include <string>
#include <string_view>

namespace korva {

std::string Utf8OrLatin1(std::string_view bytes);

}  // namespace korva
