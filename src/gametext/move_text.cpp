// ExtractMoveText: a game's moves as bare tokens, each followed by one blank.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/text_util.h"
#include "gametext/byte_words.h"
#include "gametext/game_reader.h"

namespace korva {

namespace {

// Comment and glyph stripping, over moves that still hold their line ends (CR), which become
// blanks. Round and square brackets nest by a depth D that any closing bracket lowers (a "}"
// too, outside a curly-bracket comment; D may go below 0); a "{" comment ends at the first
// "}" and holds no nesting; a ";" outside a curly-bracket comment begins a comment that ends
// with its line. A "$" glyph runs up to the next blank or line end, and a character blanked
// while it runs is a blank from then on, so a bracket inside a glyph neither opens nor closes.
void StripCommentsAndGlyphs(std::string& m) {
    int depth = 0;
    bool curly = false;
    bool semicolon = false;
    bool glyph = false;
    for (char& c : m) {
        if (c == '\r') {
            c = ' ';
            semicolon = false;
            glyph = false;
            continue;
        }
        if (glyph) {
            if (c == ' ') {
                glyph = false;
            } else {
                c = ' ';
            }
            continue;
        }
        if (curly || semicolon) {
            curly = curly && c != '}';
            c = ' ';
            continue;
        }
        if (c == '{' || c == ';') {
            curly = c == '{';
            semicolon = c == ';';
            c = ' ';
            continue;
        }
        if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
            c = ' ';
        }
        if (depth > 0) {
            c = ' ';
        } else if (c == '$') {
            c = ' ';
            glyph = true;
        }
    }
    CollapseSpaces(m);
}

// The en-passant remark written "e.p.": the normalisation and the move-number removal would
// turn it into the tokens "e" and "p" or glue it to the next move ("e.p.Nf6"), so it goes
// first. A word that is exactly "e.p" goes; a word that begins with "e.p." loses those four
// characters, and what follows is the next token. Found by its "p", which no move holds.
void RemoveEnPassantRemarks(std::string& m) {
    const std::size_t n = m.size();
    std::size_t blankedUpTo = 0;  // blanks before this offset may be ours, not word ends
    for (std::size_t k = m.find('p', 2); k != std::string::npos; k = m.find('p', k + 1)) {
        const std::size_t start = k - 2;
        if (m[k - 1] != '.' || m[start] != 'e') continue;
        if (start > 0 && (m[start - 1] != ' ' || start - 1 < blankedUpTo)) continue;
        const char after = k + 1 < n ? m[k + 1] : ' ';
        if (after == ' ') {
            m.replace(start, 3, 3, ' ');
        } else if (after == '.') {
            m.replace(start, 4, 4, ' ');
            blankedUpTo = start + 4;
        }
    }
}

// Move-number removal (periods become blanks, digits that begin a word go unless the word
// begins with 0, digits after a removed digit go), squeezed in the same pass. Without
// branches on the characters, as the moves alternate blanks and tokens irregularly.
void RemoveMoveNumbersAndSqueeze(std::string& m) {
    // 0: inside a word, 1: after a separator, 2: after a removed digit.
    unsigned state = 0;
    char* const s = m.data();
    const std::size_t n = m.size();
    std::size_t w = 0;
    bool prevBlank = true;  // drops leading blanks
    for (std::size_t r = 0; r < n; ++r) {
        const char c = s[r];
        const bool separator = (c == ' ') | (c == '.');
        const bool digit = static_cast<unsigned char>(c - '0') < 10;
        const bool removed = digit & (((state == 1) & (c != '0')) | (state == 2));
        state = static_cast<unsigned>(separator) + 2u * static_cast<unsigned>(removed);
        // The squeeze counts a tab as a blank (none occurs: the lines were squeezed).
        const bool blank = separator | removed | (c == '\t');
        s[w] = blank ? ' ' : c;
        w += !(blank & prevBlank);
        prevBlank = blank;
    }
    if (w > 0 && s[w - 1] == ' ') --w;
    m.resize(w);
}

// Annotation marks: every run of "!" and "?" that ends a word goes ("Nc3?!" is the move
// Nc3; a word that is only such a run, as in "e4 !?", goes whole). m is squeezed and stays so.
void RemoveMarks(std::string& m) {
    char* const s = m.data();
    const std::size_t n = m.size();
    auto isMark = [](char c) { return c == '!' || c == '?'; };
    std::size_t w = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const char c = s[r];
        if (c != ' ') {
            s[w++] = c;
            continue;
        }
        while (w > 0 && isMark(s[w - 1])) --w;
        if (w > 0 && s[w - 1] != ' ') s[w++] = ' ';
    }
    while (w > 0 && isMark(s[w - 1])) --w;
    if (w > 0 && s[w - 1] == ' ') --w;
    m.resize(w);
}

// Per character: 1 when it calls for comment and glyph stripping, 2 for the "p" of an
// en-passant remark, 4 for a NUL, 8 for an annotation mark.
constexpr auto kCharFlags = [] {
    std::array<uint8_t, 256> flags{};
    for (const char c : {'$', '{', '(', '[', ';'}) flags[static_cast<unsigned char>(c)] = 1;
    flags['p'] = 2;
    flags[0] = 4;
    flags['!'] = 8;
    flags['?'] = 8;
    return flags;
}();

// The steps AnyMoveText takes for the moves, one bit each as kCharFlags has them.
unsigned StepsFor(std::string_view moves) {
    unsigned flags = 0;
    std::size_t i = 0;
#if defined(__GNUC__)
    // Sixteen characters at a time: which of the four kinds occur anywhere.
    if constexpr (byte_words::kVectors) {
        using byte_words::Bytes16;
        Bytes16 strip{}, remark{}, nul{}, mark{};
        for (; i + 16 <= moves.size(); i += 16) {
            const Bytes16 x = byte_words::Load16(moves.data() + i);
            strip |= (x == '$') | (x == '{') | (x == '(') | (x == '[') | (x == ';');
            remark |= x == 'p';
            nul |= x == 0;
            mark |= (x == '!') | (x == '?');
        }
        flags = (byte_words::Mask16(strip) != 0 ? 1u : 0u) |
                (byte_words::Mask16(remark) != 0 ? 2u : 0u) |
                (byte_words::Mask16(nul) != 0 ? 4u : 0u) |
                (byte_words::Mask16(mark) != 0 ? 8u : 0u);
    }
#endif
    for (; i < moves.size(); ++i) flags |= kCharFlags[static_cast<unsigned char>(moves[i])];
    return flags;
}

// Every step in turn, for any moves; the steps are those of moves or of moves it begins.
// Each step reads the text from left to right, so the moves' first part gives the first
// tokens of what the whole moves give, all but its last one, which may be cut.
std::string AnyMoveText(std::string_view moves, unsigned flags) {
    std::string m(moves);
    m.reserve(moves.size() + 1);
    // The text is zero-terminated: nothing after a NUL belongs to it.
    if (flags & 4) {
        if (const std::size_t nul = m.find('\0'); nul != std::string::npos) m.resize(nul);
    }
    // Line ends become blanks; the stripping needs them first, as a ";" comment ends at one.
    if (flags & 1) {
        StripCommentsAndGlyphs(m);
    } else {
        std::replace(m.begin(), m.end(), '\r', ' ');
    }
    if (!m.empty()) m[0] = ' ';
    if (flags & 2) RemoveEnPassantRemarks(m);
    RemoveMoveNumbersAndSqueeze(m);
    if (flags & 8) RemoveMarks(m);
    m.push_back(' ');
    return m;
}

#if defined(__GNUC__)
// Moves without a comment, a glyph, a remark or a mark, which is nearly every game: CRs
// become blanks, the move numbers go and the rest is squeezed; a digit goes when it begins a word
// with 1 to 9 or follows a digit that went. False for other moves, which AnyMoveText takes.
// Two passes, with the compiler's vectors. First, sixteen characters at a time, the
// characters that stay as one bit each for the whole moves: a separator stays (as a blank)
// unless a blank comes just before it, and so does any other character but a digit that goes;
// a digit that goes always follows a blank, so it never stays. Then the runs of staying
// characters are copied out, sixteen at a time, separators made blanks: a run is mostly one
// move and its reply, as the move numbers end them. readable is the count of characters that
// may be read from the start of moves on (the rest of the game text).
bool PlainMoveTextInRuns(std::string_view moves, std::size_t readable, std::string& out) {
    using namespace byte_words;
    // 8192 characters: moves without comments hold at most 7000 but for closing brackets,
    // which count nothing; longer moves go the other way.
    constexpr std::size_t kMaxWords = 128;
    const std::size_t n = moves.size();
    if (n > kMaxWords * 64) return false;
    const char* const in = moves.data();
    const std::size_t words = (n + 63) / 64;
    uint64_t stays[kMaxWords + 1];  // bit k of word j for character 64j + k
    uint64_t prevSeparator = 0;
    uint64_t prevRemoved = 0;
    uint64_t prevBlank = 1;
    for (std::size_t j = 0; j < words; ++j) {
        // The last characters through a copy filled with blanks.
        alignas(16) char tail[64];
        const char* src = in + 64 * j;
        if (64 * j + 64 > n) {
            std::memset(tail, ' ', 64);
            std::memcpy(tail, src, n - 64 * j);
            src = tail;
        }
        uint64_t bad = 0, separator = 0, digit = 0, zero = 0;
        for (int c = 0; c < 4; ++c) {
            const Bytes16 x = Load16(src + 16 * c);
            const int shift = 16 * c;
            // "$", "(", "[" or "{" (the last two differ in one bit), ";", "p", NUL, tab, "!",
            // "?".
            bad |=
                uint64_t{Mask16((x == '$') | (x == '(') | ((x | 0x20) == '{') | (x == ';') |
                                (x == 'p') | (x == '\0') | (x == '\t') | (x == '!') | (x == '?'))}
                << shift;
            separator |= uint64_t{Mask16((x == ' ') | (x == '.') | (x == '\r'))} << shift;
            digit |= uint64_t{Mask16((x - '0') < 10)} << shift;
            zero |= uint64_t{Mask16(x == '0')} << shift;
        }
        if (bad != 0) return false;
        if (j == 0) {
            // The "1" of move 1 counts as a blank, not as a digit.
            separator |= 1;
            digit &= ~uint64_t{1};
        }
        const uint64_t nonzero = digit & ~zero;
        // The digits that go: a word's first digit 1 to 9, then every digit right after one
        // that went (spread through runs of up to 64 digits).
        uint64_t removed = (nonzero & ((separator << 1) | prevSeparator)) | (digit & prevRemoved);
        uint64_t run = digit;
        for (int step = 1; step < 64; step *= 2) {
            removed |= run & (removed << step);
            run &= run << step;
        }
        const uint64_t blank = separator | removed;
        uint64_t stay = ~(blank & ((blank << 1) | prevBlank));
        if (64 * j + 64 > n) stay &= (uint64_t{1} << (n - 64 * j)) - 1;
        stays[j] = stay;
        prevSeparator = separator >> 63;
        prevRemoved = removed >> 63;
        prevBlank = blank >> 63;
    }
    stays[words] = 0;  // ends the last run

    // Written here first, sixteen characters at a time and some past the end, then copied into
    // a block of its own size: the runs hold at most n characters, with the blank added n + 1.
    char o[kMaxWords * 64 + 17];
    std::size_t w = 0;
    const Bytes16 blanks = Bytes16{} + ' ';
    std::size_t word = 0;
    uint64_t bits = words > 0 ? stays[0] : 0;
    for (;;) {
        while (bits == 0) {
            if (++word >= words) break;
            bits = stays[word];
        }
        if (bits == 0) break;
        const int first = std::countr_zero(bits);
        std::size_t from = 64 * word + static_cast<std::size_t>(first);
        uint64_t goes = ~stays[word] & (~uint64_t{0} << first);
        while (goes == 0) goes = ~stays[++word];
        const int last = std::countr_zero(goes);
        const std::size_t to = 64 * word + static_cast<std::size_t>(last);
        bits = stays[word] & (~uint64_t{0} << last);
        // The run from..to, sixteen at a time; the last sixteen of the text one by one.
        for (;;) {
            if (from + 16 <= readable) {
                const Bytes16 x = Load16(in + from);
                const auto separators = (x == '.') | (x == '\r');
                Store16(o + w, (x & ~separators) | (blanks & separators));
            } else {
                for (std::size_t k = 0; k < 16 && from + k < to; ++k) {
                    const char c = in[from + k];
                    o[w + k] = c == '.' || c == '\r' ? ' ' : c;
                }
            }
            if (to - from <= 16) {
                w += to - from;
                break;
            }
            from += 16;
            w += 16;
        }
    }
    if (w == 0 || o[w - 1] != ' ') o[w++] = ' ';
    out.assign(o, w);
    return true;
}
#endif

}  // namespace

namespace reader_detail {

namespace {

// The moves that begin at moveStart in text and hold moveLength characters, kept inside the
// text; start is where they begin.
std::string_view MovesIn(std::string_view text, int32_t moveStart, int32_t moveLength,
                         std::size_t& start) {
    start = moveStart > 0 ? static_cast<std::size_t>(moveStart) : 0;
    if (start > text.size()) start = text.size();
    std::size_t length = moveLength > 0 ? static_cast<std::size_t>(moveLength) : 0;
    if (length > text.size() - start) length = text.size() - start;
    return std::string_view(text.data() + start, length);
}

}  // namespace

std::string MoveTextOf(std::string_view text, std::size_t readable, int32_t moveStart,
                       int32_t moveLength, ReaderPaths paths) {
    std::size_t start = 0;
    const std::string_view moves = MovesIn(text, moveStart, moveLength, start);
    std::string m;
#if defined(__GNUC__)
    const bool plain = byte_words::kVectors && paths == ReaderPaths::kFast &&
                       PlainMoveTextInRuns(moves, readable - start, m);
#else
    (void)readable;
    (void)paths;
    const bool plain = false;
#endif
    if (!plain) m = AnyMoveText(moves, StepsFor(moves));
    return m;
}

std::string MoveTextPrefixOf(std::string_view text, std::size_t readable, int32_t moveStart,
                             int32_t moveLength, std::size_t tokens, bool& whole,
                             ReaderPaths paths) {
    whole = true;
    std::size_t start = 0;
    const std::string_view moves = MovesIn(text, moveStart, moveLength, start);
    std::string m;
#if defined(__GNUC__)
    if (byte_words::kVectors && paths == ReaderPaths::kFast &&
        PlainMoveTextInRuns(moves, readable - start, m)) {
        return m;
    }
#else
    (void)readable;
    (void)paths;
#endif
    const unsigned flags = StepsFor(moves);
    // About what a move with a clock comment takes, and more each time it was not enough.
    for (std::size_t part = 48 * tokens + 64; part < moves.size(); part *= 2) {
        m = AnyMoveText(moves.substr(0, part), flags);
        // Each token is followed by one blank; the last one may be cut, and goes.
        const auto blanks = static_cast<std::size_t>(std::count(m.begin(), m.end(), ' '));
        if (m.size() < 2 || blanks <= tokens) continue;
        m.resize(m.rfind(' ', m.size() - 2) + 1);
        whole = false;
        return m;
    }
    return AnyMoveText(moves, flags);
}

}  // namespace reader_detail

std::string ExtractMoveText(GameRecord& record, ReaderPaths paths) {
    if (!record.held) return {};
    std::string m = reader_detail::MoveTextOf(record.gameText, record.gameText.size(),
                                              record.moveStart, record.moveLength, paths);
    std::string().swap(record.gameText);
    record.held = false;
    return m;
}

}  // namespace korva
