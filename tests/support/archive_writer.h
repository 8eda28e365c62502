#pragma once
// Compressed files and archives made at test time with libarchive's writer, from plain texts.

#include <string>
#include <string_view>
#include <vector>

#include "gametext/byte_source.h"

namespace korva::testing {

// The text as one stream of the compression form (kGzip, kBzip2, kXz or kZstd), exactly as
// long as the compressor makes it; at the compressor's fastest level when fastest is set.
std::string Compressed(std::string_view text, TextForm form, bool fastest = false);

struct Member {
    std::string name;
    std::string bytes;
    bool folder = false;  // a folder entry (bytes unused)
};

// A zip of the members in order, each deflated (stored when store is set); encrypted with
// the passphrase when one is given.
std::string Zip(const std::vector<Member>& members, const char* passphrase = nullptr,
                bool store = false);

// A tar (ustar) of the members, compressed as a whole when form is one of the compressions.
std::string Tar(const std::vector<Member>& members, TextForm form = TextForm::kPlain);

}  // namespace korva::testing
