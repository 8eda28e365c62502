#pragma once
// The reader's two ways through a text. The fast paths look at sixteen or sixty-four
// characters at a time with the compiler's vectors; the byte-by-byte paths, which the fast
// ones fall back on for whatever they do not take, read one character after another. Both give
// the same results for any bytes, so either can check the other. A build configured with
// KORVA_SCALAR takes the byte-by-byte paths everywhere by default.

namespace korva {

enum class ReaderPaths { kFast, kBytewise };

#if defined(KORVA_SCALAR)
inline constexpr ReaderPaths kBuildPaths = ReaderPaths::kBytewise;
#else
inline constexpr ReaderPaths kBuildPaths = ReaderPaths::kFast;
#endif

}  // namespace korva
