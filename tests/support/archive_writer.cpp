/*
 * Builds compressed streams, zips and tars in memory by driving libarchive's writer and gathering
 * its output in a string. Each public function hands Write a lambda that picks the filter, format
 * and options, and Write runs it before opening the archive, because libarchive takes those
 * settings only on an unopened writer. The members then pass through as header and data, and a
 * failed call surfaces as std::runtime_error. A zstd stream is patched after writing to carry a
 * checksum of the plain text.
 */
#include "support/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace korva::testing {

namespace {

struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Warnings pass: ARCHIVE_WARN (-20) is accepted, while ARCHIVE_FAILED (-25) and ARCHIVE_FATAL
// (-30) throw.
void Check(archive* a, int result) {
    if (result < ARCHIVE_WARN) {
        throw std::runtime_error(std::string("archive writer: ") + archive_error_string(a));
    }
}

// The client pointer given to archive_write_open is the output string. Returning n tells
// libarchive that the whole block was taken.
la_ssize_t Append(archive*, void* out, const void* bytes, size_t n) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), n);
    return static_cast<la_ssize_t>(n);
}

void AddFilter(archive* a, TextForm form) {
    switch (form) {
        case TextForm::kGzip:
            Check(a, archive_write_add_filter_gzip(a));
            // A null value switches the option off, keeping the current time out of the gzip
            // header, so equal input does not give different bytes from run to run.
            Check(a, archive_write_set_filter_option(a, "gzip", "timestamp", nullptr));
            break;
        case TextForm::kBzip2:
            Check(a, archive_write_add_filter_bzip2(a));
            break;
        case TextForm::kXz:
            Check(a, archive_write_add_filter_xz(a));
            break;
        case TextForm::kZstd:
            Check(a, archive_write_add_filter_zstd(a));
            break;
        default:
            break;
    }
}

// Writes the members through a writer set up by setUp; no padding after the last byte.
template <typename SetUp>
std::string Write(const std::vector<Member>& members, SetUp setUp) {
    // Declared before the writer so that it is destroyed after it: freeing a writer that is still
    // open, as when Check throws, can still call Append on this string.
    std::string out;
    std::unique_ptr<archive, WriteFree> writer(archive_write_new());
    archive* a = writer.get();
    setUp(a);
    Check(a, archive_write_set_bytes_per_block(a, 0));
    Check(a, archive_write_open(a, &out, nullptr, Append, nullptr));
    for (const Member& m : members) {
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), m.name.c_str());
        archive_entry_set_filetype(entry.get(), m.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.get(), m.folder ? 0755 : 0644);
        archive_entry_set_size(entry.get(), m.folder ? 0 : static_cast<la_int64_t>(m.bytes.size()));
        Check(a, archive_write_header(a, entry.get()));
        if (!m.folder && !m.bytes.empty()) {
            // The return value is a byte count on success, so it cannot go to Check directly; a
            // negative one is passed on as ARCHIVE_FATAL and throws.
            if (archive_write_data(a, m.bytes.data(), m.bytes.size()) < 0) Check(a, ARCHIVE_FATAL);
        }
    }
    // Closing writes the buffered data and trailers into out, so it has to come before the return,
    // and its result is checked here, which the deleter does not do.
    Check(a, archive_write_close(a));
    return out;
}

// XXH64 with seed 0, the content checksum of a zstd frame.
uint64_t Xxh64(std::string_view text) {
    constexpr uint64_t P1 = 11400714785074694791ULL, P2 = 14029467366897019727ULL,
                       P3 = 1609587929392839161ULL, P4 = 9650029242287828579ULL,
                       P5 = 2870177450012600261ULL;
    auto rotl = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
    auto read64 = [](const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto round = [&](uint64_t acc, uint64_t input) { return rotl(acc + input * P2, 31) * P1; };
    const char* p = text.data();
    std::size_t n = text.size();
    uint64_t h;
    if (n >= 32) {
        // Four lanes each take 8 bytes of a 32-byte stripe; the unsigned subtraction wraps by
        // design.
        uint64_t v[4] = {P1 + P2, P2, 0, 0 - P1};
        for (; n >= 32; n -= 32, p += 32) {
            for (int k = 0; k < 4; ++k) v[k] = round(v[k], read64(p + 8 * k));
        }
        h = rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18);
        for (uint64_t x : v) h = (h ^ round(0, x)) * P1 + P4;
    } else {
        h = P5;
    }
    // Uses the full length, since n now holds only the remainder. For 45 bytes, one stripe leaves
    // 13, taken below as 8, 4 and 1.
    h += text.size();
    for (; n >= 8; n -= 8, p += 8) h = rotl(h ^ round(0, read64(p)), 27) * P1 + P4;
    if (n >= 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        h = rotl(h ^ (uint64_t{w} * P1), 23) * P2 + P3;
        n -= 4;
        p += 4;
    }
    // The unsigned char cast keeps bytes from 0x80 up from being sign-extended.
    for (; n > 0; --n, ++p) h = rotl(h ^ (uint64_t{static_cast<unsigned char>(*p)} * P5), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    return h ^ (h >> 32);
}

}  // namespace

std::string Compressed(std::string_view text, TextForm form, bool fastest) {
    std::string stream = Write({Member{"data", std::string(text)}}, [form, fastest](archive* a) {
        AddFilter(a, form);
        if (fastest)
            Check(a, archive_write_set_filter_option(a, nullptr, "compression-level", "1"));
        Check(a, archive_write_set_format_raw(a));
    });
    if (form == TextForm::kZstd) {
        // One frame, given a content checksum as the zstd tool writes it: the flag in the
        // frame header, the checksum's low four bytes after the last block.
        if (stream.size() < 5 || (stream[4] & 0x04)) throw std::runtime_error("zstd frame");
        // Byte 4 is the frame header descriptor, right after the four-byte magic number.
        stream[4] = static_cast<char>(stream[4] | 0x04);
        const uint64_t sum = Xxh64(text);
        // Lowest byte first: a sum ending in 0x11223344 appends 44 33 22 11.
        for (int k = 0; k < 4; ++k) stream.push_back(static_cast<char>(sum >> (8 * k)));
    }
    return stream;
}

std::string Zip(const std::vector<Member>& members, const char* passphrase, bool store) {
    return Write(members, [passphrase, store](archive* a) {
        Check(a, archive_write_set_format_zip(a));
        if (store) Check(a, archive_write_set_format_option(a, "zip", "compression", "store"));
        if (passphrase != nullptr) {
            Check(a, archive_write_set_format_option(a, "zip", "encryption", "zipcrypt"));
            Check(a, archive_write_set_passphrase(a, passphrase));
        }
    });
}

std::string Tar(const std::vector<Member>& members, TextForm form) {
    return Write(members, [form](archive* a) {
        // The filter works on the finished tar stream, so headers and data are compressed
        // together; kPlain adds no filter and leaves a bare tar.
        AddFilter(a, form);
        Check(a, archive_write_set_format_ustar(a));
    });
}

}  // namespace korva::testing
