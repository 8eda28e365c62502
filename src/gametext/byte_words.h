#pragma once
// Eight characters at a time in one 64-bit word, for the reader's hot loops: character i of
// a word is its byte i (bits 8i to 8i + 7), so these helpers serve little-endian machines;
// the callers take their byte-by-byte paths elsewhere.

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korva::byte_words {

inline constexpr bool kUsable = std::endian::native == std::endian::little;

inline constexpr uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kHigh = 0x8080808080808080ULL;
inline constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

inline uint64_t Load(const char* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// The n (1 to 7) characters at p, the other bytes filled with fill. The eight bytes that end
// at p + n are read when begin, the start of the readable text, allows it.
inline uint64_t LoadPart(const char* begin, const char* p, std::size_t n, char fill) {
    const uint64_t filling = (kOnes * static_cast<unsigned char>(fill)) << (8 * n);
    if (static_cast<std::size_t>(p - begin) + n >= 8) {
        return (Load(p + n - 8) >> (8 * (8 - n))) | filling;
    }
    uint64_t x = 0;
    for (std::size_t k = n; k-- > 0;) x = (x << 8) | static_cast<unsigned char>(p[k]);
    return x | filling;
}

// The word holding 1 in byte k as eight bits, bit k for byte k (the bytes' bits meet in the
// top byte of the product without carries).
inline unsigned Pack8(uint64_t ones) {
    return static_cast<unsigned>((ones * 0x0102040810204080ULL) >> 56);
}

inline void Store(char* p, uint64_t x) {
    std::memcpy(p, &x, 8);
}

// The high bit of every byte of x that equals c, exactly (no borrow between bytes).
inline uint64_t BytesEqual(uint64_t x, unsigned char c) {
    const uint64_t t = x ^ (kOnes * c);
    return ~(((t & kLow7) + kLow7) | t) & kHigh;
}

// The high bit of every byte of x that is below n (n at most 128), exactly.
inline uint64_t BytesBelow(uint64_t x, unsigned char n) {
    return ~((x & kLow7) + kOnes * (128 - n)) & ~x & kHigh;
}

#if defined(__GNUC__)
// Sixteen characters at a time, with the compiler's vector extension (one instruction per
// comparison where the machine has vectors). A comparison gives 0xFF in every byte that
// holds, 0 elsewhere.
inline constexpr bool kVectors = kUsable;
using Bytes16 = unsigned char __attribute__((vector_size(16)));

inline Bytes16 Load16(const char* p) {
    Bytes16 x;
    std::memcpy(&x, p, 16);
    return x;
}

// The bytes of a comparison's result as two words holding 1 in byte k for character k of
// the first and of the second eight.
inline void Halves(Bytes16 holds, uint64_t& low, uint64_t& high) {
    const Bytes16 ones = holds & 1;
    std::memcpy(&low, &ones, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&ones) + 8, 8);
}

inline void Store16(char* p, Bytes16 x) {
    std::memcpy(p, &x, 16);
}

// A comparison's result as sixteen bits, bit k for character k (one instruction on x86-64).
inline unsigned Mask16(Bytes16 holds) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(holds)));
#else
    uint64_t low, high;
    Halves(holds, low, high);
    return Pack8(low) | (Pack8(high) << 8);
#endif
}
#else
inline constexpr bool kVectors = false;
#endif

}  // namespace korva::byte_words
