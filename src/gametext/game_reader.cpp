#include "gametext/game_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "console/text_util.h"
#include "gametext/byte_source.h"
#include "gametext/byte_words.h"
#include "gametext/file_pieces.h"

namespace korva {

namespace reader_detail {

namespace {

// A word of up to seven characters as one number: its characters in bytes 0 to 6, its
// length in byte 7.
constexpr uint64_t PackWord(std::string_view word) {
    uint64_t packed = uint64_t{word.size()} << 56;
    for (std::size_t k = 0; k < word.size(); ++k) {
        packed |= uint64_t{static_cast<unsigned char>(word[k])} << (8 * k);
    }
    return packed;
}

constexpr auto kPackedTokens = [] {
    std::array<uint64_t, 18> packed{};
    for (std::size_t i = 0; i < 18; ++i) packed[i] = PackWord(kResultTokens[i]);
    return packed;
}();

// The characters a result token begins with.
constexpr auto kTokenStarts = [] {
    std::array<bool, 256> starts{};
    for (std::string_view token : kResultTokens)
        starts[static_cast<unsigned char>(token[0])] = true;
    return starts;
}();

// The length of the result token that word is, or 0. Compared as numbers with every token
// at once, since nearly every line's last word is none of them (and most do not even begin
// as one).
std::size_t MatchResultToken(std::string_view word) {
    if (word.empty() || word.size() > 7 || !kTokenStarts[static_cast<unsigned char>(word[0])]) {
        return 0;
    }
    const uint64_t packed = PackWord(word);
    bool found = false;
    for (uint64_t token : kPackedTokens) found |= packed == token;
    return found ? word.size() : 0;
}

}  // namespace

std::size_t TerminatorTokenLength(std::string_view line) {
    if (!line.empty() && line.back() == ']') return 0;
    std::size_t blank = line.rfind(' ');
    return MatchResultToken(blank == std::string_view::npos ? line : line.substr(blank + 1));
}

namespace {

bool IsKnightSquareFile(char c) {
    return c == 'a' || c == 'b' || c == 'c' || c == 'f' || c == 'g' || c == 'h';
}

// q begins with the "1" at offset p of text; Q(k) is its k-th character, counted from 1, and
// the character before the "1" is looked up in the real text.
bool LooksLikeMoveOne(std::string_view q, std::string_view text, std::size_t p) {
    auto Q = [q](std::size_t k) { return k - 1 < q.size() ? q[k - 1] : '\0'; };
    const char c3 = Q(3);
    const char c4 = Q(4);
    if (!((c3 >= 'a' && c3 <= 'h') || c3 == 'N')) return false;
    if (c4 == '2' || c4 == '3' || c4 == '4' || (c3 == 'N' && IsKnightSquareFile(c4))) {
        if (p == 0) return true;
        char before = text[p - 1];
        return before == '\t' || before == '\n' || before == '\r' || before == ' ';
    }
    if (c4 == '1' && (c3 == 'b' || c3 == 'g')) {
        return (Q(6) == '3' && IsKnightSquareFile(Q(5))) ||
               (Q(5) == '-' && Q(7) == '3' && IsKnightSquareFile(Q(6)));
    }
    return false;
}

}  // namespace

long FindMoveOne(std::string_view text, ReaderPaths paths) {
    const std::size_t n = text.size();
    auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };
    auto accepts = [&](std::size_t p) {
        const char next = at(p + 1);
        if (next != ' ' && next != '.' && next != '\t') return false;
        const char after = at(p + 2);
        if (after == ' ' || after == '\t') {
            std::string scratch(text.substr(p, 30));
            CollapseSpaces(scratch);
            ReplaceFirst(".", ". ", scratch);
            return scratch.size() > 1 && (scratch[1] == ' ' || scratch[1] == '.') &&
                   LooksLikeMoveOne(scratch, text, p);
        }
        return LooksLikeMoveOne(text.substr(p), text, p);
    };
    std::size_t from = 0;
#if defined(__GNUC__)
    // Only a "1" followed by a blank, a period or a tab can be move 1: those sixteen at a time
    // (the headers hold many other "1" characters).
    using namespace byte_words;
    for (; kVectors && paths == ReaderPaths::kFast && from + 17 <= n; from += 16) {
        const Bytes16 x = Load16(text.data() + from);
        const Bytes16 next = Load16(text.data() + from + 1);
        unsigned candidates =
            Mask16(x == '1') & Mask16((next == ' ') | (next == '.') | (next == '\t'));
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t p = from + static_cast<std::size_t>(std::countr_zero(candidates));
            if (accepts(p)) return static_cast<long>(p);
        }
    }
#endif
    for (std::size_t p = text.find('1', from); p != std::string_view::npos;
         p = text.find('1', p + 1)) {
        if (accepts(p)) return static_cast<long>(p);
    }
    return -1;
}

bool NamesSetUpPosition(std::string_view text, std::size_t before) {
    constexpr std::string_view kInitialPlacement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    // Only a tag that begins before move 1 is looked at.
    const std::string_view head = text.substr(0, before + kFenTag.size() - 1);
    for (std::size_t at = head.find(kFenTag); at != std::string_view::npos;
         at = head.find(kFenTag, at + 1)) {
        if (at > 0 && text[at - 1] != '\r') continue;
        std::string_view value = text.substr(at + kFenTag.size());
        value = value.substr(0, value.find_first_of("\"\r"));
        // The value's first two words.
        std::string_view words[2];
        std::size_t found = 0;
        for (std::size_t i = 0; found < 2 && i < value.size();) {
            if (value[i] == ' ') {
                ++i;
                continue;
            }
            const std::size_t end = std::min(value.find(' ', i), value.size());
            words[found++] = value.substr(i, end - i);
            i = end;
        }
        if (found >= 1 && words[0] != kInitialPlacement) return true;
        if (found >= 2 && words[1] != "w") return true;
    }
    return false;
}

namespace {

// What a character does to the count outside a curly-bracket comment.
enum CharKind : uint8_t { kText, kOpen, kClose, kCurlyOpen, kSemicolon };
constexpr auto kCharKind = [] {
    std::array<CharKind, 256> kind{};
    kind['('] = kOpen;
    kind['['] = kOpen;
    kind[')'] = kClose;
    kind[']'] = kClose;
    kind['}'] = kClose;
    kind['{'] = kCurlyOpen;
    kind[';'] = kSemicolon;
    return kind;
}();

CharKind KindOf(char c) {
    return kCharKind[static_cast<unsigned char>(c)];
}

}  // namespace

void BracketCount::walk(std::string_view line) {
    long d = depth;
    bool c = curly;
    std::size_t counted = 0;
    for (const char ch : line) {
        if (c) {
            c = ch != '}';
            continue;
        }
        const CharKind kind = KindOf(ch);
        if (kind == kText) {
            counted += d <= 0;
        } else if (kind == kSemicolon) {
            break;  // the rest of the line is a comment
        } else if (kind == kCurlyOpen) {
            c = true;
        } else {
            d += kind == kOpen ? 1 : -1;
        }
    }
    depth = d;
    curly = c;
    outside += counted;
}

void BracketCount::walkBrackets(std::string_view line, const uint64_t* candidates) {
    // The count only changes at a bracket or a ";": the characters between two of them count,
    // or do not, all together.
    const std::size_t n = line.size();
    std::size_t from = 0;
    for (std::size_t j = 0; 64 * j < n; ++j) {
        for (uint64_t b = candidates[j]; b != 0; b &= b - 1) {
            const std::size_t at = 64 * j + static_cast<std::size_t>(std::countr_zero(b));
            const char ch = line[at];
            if (curly) {
                if (ch == '}') {
                    curly = false;
                    from = at + 1;
                }
                continue;
            }
            const CharKind kind = KindOf(ch);
            if (kind == kText) continue;
            if (depth <= 0) outside += at - from;
            from = at + 1;
            if (kind == kSemicolon) return;  // the rest of the line is a comment
            if (kind == kCurlyOpen) {
                curly = true;
            } else {
                depth += kind == kOpen ? 1 : -1;
            }
        }
    }
    if (!curly && depth <= 0) outside += n - from;
}

void BracketCount::walkCutLine(std::string_view line) {
    for (const char ch : line) {
        if (curly) {
            curly = ch != '}';
            continue;
        }
        const CharKind kind = KindOf(ch);
        if (kind == kSemicolon) break;
        if (kind == kCurlyOpen) {
            curly = true;
        } else if (kind != kText) {
            depth += kind == kOpen ? 1 : -1;
        }
    }
    outside += line.size();
}

bool HoldsMoves(std::string_view body) {
    long depth = 0;
    bool curly = false;
    bool semicolon = false;
    bool glyph = false;  // a "$" glyph runs up to the next blank or line end
    for (const char ch : body) {
        if (ch == '\r') {
            semicolon = false;
            glyph = false;
            continue;
        }
        if (glyph) {
            glyph = ch != ' ';
            continue;
        }
        if (curly) {
            curly = ch != '}';
            continue;
        }
        if (semicolon) continue;
        switch (KindOf(ch)) {
            case kOpen:
                ++depth;
                continue;
            case kClose:
                --depth;
                continue;
            case kCurlyOpen:
                curly = true;
                continue;
            case kSemicolon:
                semicolon = true;
                continue;
            case kText:
                break;
        }
        if (depth > 0 || ch == ' ') continue;
        if (ch != '$') return true;
        glyph = true;
    }
    // A bracket or comment that never closes may hide the moves: they are read from move 1.
    return depth > 0 || curly;
}

}  // namespace reader_detail

using namespace reader_detail;

// ---------------------------------------------------------------------------------------
// ReadGame

namespace {

// The room the work buffer keeps after the text gathered so far: one whole line, its CR and
// the characters that a line may be written ahead (sixteen at most).
constexpr std::size_t kLineRoom = kLineBuffer + 1 + 64;
// Room for 7000 characters and a line at first; as a game's whole text holds at most
// 1,048,576 characters before its last line, the buffer never needs more than kMaxRoom.
constexpr std::size_t kGatherRoom = kMaxGameText + kLineRoom;
constexpr std::size_t kMaxRoom = kMaxWholeGameText + kLineRoom;

// One line as it went into the game text.
struct GatheredLine {
    std::size_t squeezedLength;  // its length after squeezing, before the normalisation
    std::size_t written;         // the characters it added to the game text
    std::string_view lastWord;   // its last word (the whole line when it holds no blank)
    char lastChar;               // its last character, 0 for a blank line
    bool header;                 // a header line, which the count did not walk
};

// A squeezed line's blanks are single and lie between two other characters of the same
// line, so deleting every blank next to a period line by line gives the same bytes as
// replacing " ." and then ". " over the whole game text.

// Any line, written at out: squeezed as CollapseSpaces squeezes (tabs are blanks, no blank
// at either end, one blank for every run), counted unless it is a header line (cut: the line
// was cut at 65,533 characters, and is never a header line), then normalised. The last word
// is looked at in out, so it is good until the next write there.
GatheredLine AppendAnyLine(char* out, std::string_view raw, bool cut, BracketCount& count) {
    std::size_t n = 0;
    for (char c : raw) {
        if (c == ' ' || c == '\t') {
            if (n > 0 && out[n - 1] != ' ') out[n++] = ' ';
        } else {
            out[n++] = c;
        }
    }
    if (n > 0 && out[n - 1] == ' ') --n;
    const std::size_t squeezed = n;
    const bool header = !cut && count.isHeader(std::string_view(out, squeezed));
    if (cut) {
        count.walkCutLine(std::string_view(out, squeezed));
    } else if (!header) {
        count.walk(std::string_view(out, squeezed));
    }
    std::size_t lastWord = 0;
    for (std::size_t k = squeezed; k > 0; --k) {
        if (out[k - 1] == ' ') {
            lastWord = k;
            break;
        }
    }
    const char lastChar = squeezed > 0 ? out[squeezed - 1] : '\0';
    std::size_t w = 0;
    for (std::size_t r = 0; r < squeezed; ++r) {
        const bool drop = out[r] == ' ' && (out[r - 1] == '.' || out[r + 1] == '.');
        if (r == lastWord) lastWord = w;
        out[w] = out[r];
        w += !drop;
    }
    if (lastWord >= w) lastWord = w;
    return {squeezed, w, std::string_view(out + lastWord, w - lastWord), lastChar, header};
}

}  // namespace

// Reads lines straight from a LineSource's bytes.
class LineScanner {
  public:
    // The next line of file, when it is plain: no tab, NUL or other control character, no
    // blank at either end, no two blanks together, at most 65,533 characters. Such a line is
    // its own squeezed form; it is written at out (which has room for the line and sixteen
    // characters more) without the blanks next to a period, and the file moves past it.
    // Sixteen characters at a time, without branches on the blanks and periods: PGN text has
    // a blank every few characters, too irregularly for a branch to be predicted. False, with
    // nothing read, for any other line (and at the end of the file). Unless the line is a
    // header line, its characters outside brackets and comments are added to brackets.
    static bool ReadPlainLine(LineSource& file, char* out, GatheredLine& line,
                              BracketCount& brackets);
};

// Inline in ReadGame, its one caller: most of the reader's time is spent here.
[[gnu::always_inline]] inline bool LineScanner::ReadPlainLine(LineSource& file, char* out,
                                                              GatheredLine& line,
                                                              BracketCount& brackets) {
#if defined(__GNUC__)
    using namespace byte_words;
    if (!kVectors || file.paths_ != ReaderPaths::kFast) return false;
    // The whole line and the characters after it must be at hand: a line that reaches the
    // end of the bytes read ends there only at the end of the text.
    file.settle();
    if (!file.finished_ && file.end_ - file.pos_ < kLineWindow) file.fill(file.pos_);
    if (file.pos_ >= file.end_) return false;
    const char* const p = file.data_ + file.pos_;
    const std::size_t avail = file.end_ - file.pos_;
    // First the line is looked at 64 characters at a time (most lines are done in one or two
    // steps): where it ends, whether it is plain, which blanks go and where its brackets
    // stand, one bit each. Bit 0 carries the character before the block: the line's start
    // counts as a blank, so that a leading blank is a doubled one.
    constexpr std::size_t kBlocks = 64;  // lines of up to 4095 characters; longer ones go the
                                         // other way
    uint64_t goneBits[kBlocks];          // bit k of word j for character 64j + k
    uint64_t bracketBits[kBlocks];
    uint64_t anyBracket = 0;
    uint64_t prevBlank = 1;
    uint64_t prevPeriod = 0;
    std::size_t blocks = 0;
    std::size_t lastBlank = 0;  // one past the last blank seen, 0 for none
    std::size_t count;          // the line's characters in the last block
    bool ctrlZ = false;         // the line ends at a Ctrl-Z
    for (;;) {
        const std::size_t i = 64 * blocks;
        // The last characters of the bytes are read through a copy ending in line feeds.
        alignas(16) char tail[64];
        const char* src = p + i;
        if (avail - i < 64) {
            std::memcpy(tail, src, avail - i);
            std::memset(tail + (avail - i), '\n', 64 - (avail - i));
            src = tail;
        }
        uint64_t stop = 0, blank = 0, period = 0, bracket = 0;
        for (int c = 0; c < 4; ++c) {
            const Bytes16 x = Load16(src + 16 * c);
            // CR, LF, NUL, tab and the other control characters below 14; Ctrl-Z.
            stop |= uint64_t{Mask16((x < 14) | (x == 26))} << (16 * c);
            blank |= uint64_t{Mask16(x == ' ')} << (16 * c);
            period |= uint64_t{Mask16(x == '.')} << (16 * c);
            // The brackets and ";", in three tests: "(" and ")" differ in the lowest bit;
            // "[", "]", "{" and "}" only in the bits 0x26, which "Y", "_", "y" and DEL share
            // with them.
            bracket |= uint64_t{Mask16(((x | 1) == ')') | ((x | 0x26) == 0x7F) | (x == ';'))}
                       << (16 * c);
        }
        const bool last = stop != 0;
        uint64_t periodNext = 0;
        count = 64;
        if (last) {
            count = static_cast<std::size_t>(std::countr_zero(stop));
            ctrlZ = src[count] == 26;
            if (src[count] != '\r' && src[count] != '\n' && !ctrlZ) return false;
            const uint64_t inLine = (uint64_t{1} << count) - 1;  // count is below 64 here
            blank &= inLine;
            period &= inLine;
            bracket &= inLine;
        } else {
            periodNext = i + 64 < avail && p[i + 64] == '.';
        }
        if ((blank & ((blank << 1) | prevBlank)) != 0) return false;
        bracketBits[blocks] = bracket;
        anyBracket |= bracket;
        goneBits[blocks++] =
            blank & ((period << 1) | prevPeriod | (period >> 1) | (periodNext << 63));
        if (blank != 0) lastBlank = i + 64 - static_cast<std::size_t>(std::countl_zero(blank));
        if (last) break;
        if (blocks == kBlocks) return false;
        prevBlank = blank >> 63;
        prevPeriod = period >> 63;
    }
    const std::size_t n = 64 * (blocks - 1) + count;
    if (n > 0 && lastBlank == n) return false;  // a blank at the end
    // Most lines of moves hold no bracket; a header line is not counted at all.
    const bool header = brackets.isHeader(std::string_view(p, n));
    if (anyBracket == 0) {
        if (!brackets.curly && brackets.depth <= 0) brackets.outside += n;
    } else if (!header) {
        brackets.walkBrackets(std::string_view(p, n), bracketBits);
    }

    // Then the pieces between the blanks that go are copied, sixteen characters at a time
    // where the bytes go on far enough (as they do but at the end of the file).
    const bool roomy = file.pos_ + n + 16 <= file.capacity_;
    std::size_t w = 0;
    std::size_t from = 0;
    auto copy = [&](std::size_t to) {
        if (roomy) {
            for (std::size_t k = 0; k < to - from; k += 16) {
                Store16(out + w + k, Load16(p + from + k));
            }
        } else {
            std::memcpy(out + w, p + from, to - from);
        }
        w += to - from;
    };
    for (std::size_t j = 0; j < blocks; ++j) {
        for (uint64_t g = goneBits[j]; g != 0; g &= g - 1) {
            const std::size_t at = 64 * j + static_cast<std::size_t>(std::countr_zero(g));
            copy(at);
            from = at + 1;
        }
    }
    copy(n);

    std::size_t next = file.pos_ + n;
    if (ctrlZ) {
        file.end_ = next;
        file.finished_ = true;
        file.how_ = SourceState::kEnded;
    }
    if (next < file.end_) {
        ++next;
        if (p[n] == '\r') {
            if (next < file.end_) {
                next += p[n + 1] == '\n';
            } else if (!file.finished_) {
                file.skipLineFeed_ = true;
            }
        }
    }
    file.pos_ = next;
    file.noteCtrlZ();
    file.lastCut_ = false;
    ++file.lines_;
    // The last word as it went into out: it holds no blank, so it is the line's last
    // characters there too.
    const std::size_t lastWordLength = n - lastBlank;
    line = {n, w, std::string_view(out + w - lastWordLength, lastWordLength),
            n > 0 ? p[n - 1] : '\0', header};
    return true;
#else
    (void)file;
    (void)out;
    (void)line;
    (void)brackets;
    return false;
#endif
}

void PrepareReader(ReaderBuffers& buffers) {
    // The buffer is used at its full size; ReadGame keeps the length of the text in it.
    buffers.gameText.assign(kGatherRoom, '\0');
    buffers.pending.clear();
    buffers.hasPending = false;
}

void ReleaseReader(ReaderBuffers& buffers) {
    std::string().swap(buffers.gameText);
    std::string().swap(buffers.pending);
    buffers.hasPending = false;
}

namespace {

// One game gathered in the work buffer: its normalised text is the buffer's first length
// characters.
using Gathered = GatheredGame;

// With skipSetUpGames, a game from a set-up position gives kReadSetUpPosition.
Gathered GatherGame(LineSource& file, ReaderBuffers& buffers, bool skipSetUpGames) {
    if (buffers.gameText.size() < kGatherRoom) PrepareReader(buffers);
    char* text = buffers.gameText.data();
    Gathered g;
    std::size_t length = 0;
    std::size_t tokenLength = 0;
    std::size_t gathered = 0;  // the length of the text before its normalisation
    BracketCount brackets;
    bool fenTag = false;  // a line begins as a FEN tag: the game may be from a set-up position
    bool moves = false;   // a line that is neither blank nor a header line has been read
    std::size_t bodyStart = 0;  // where the first such line begins
    for (;;) {
        if (buffers.gameText.size() < length + kLineRoom) {
            buffers.gameText.resize(std::min(kMaxRoom, 2 * (length + kLineRoom)));
            text = buffers.gameText.data();
        }
        GatheredLine line;
        int64_t lineNumber = 0;  // the line's number, once it is read
        if (buffers.hasPending) {
            // The header line that ended the game before begins this one (length is 0).
            std::memcpy(text, buffers.pending.data(), buffers.pending.size());
            line = {buffers.pendingSqueezed, buffers.pending.size(), {}, ']', true};
            lineNumber = buffers.pendingLine;
            buffers.hasPending = false;
        } else if (!LineScanner::ReadPlainLine(file, text + length, line, brackets)) {
            const std::optional<std::string_view> raw = file.readLine();
            if (!raw) {
                // The text ended at damaged data before this line's end: the game being
                // gathered goes with it.
                g.reason = kReadDamaged;
                g.atEnd = true;
                g.lines = file.linesRead();
                return g;
            }
            line = AppendAnyLine(text + length, *raw, file.lastLineCut(), brackets);
        }
        if (line.header && moves) {
            // A header line after the moves: the game ends before it as if with "*", and the
            // line begins the next game.
            buffers.pending.assign(text + length, line.written);
            buffers.pendingSqueezed = line.squeezedLength;
            buffers.pendingLine = file.linesRead();
            buffers.hasPending = true;
            tokenLength = 0;
            break;
        }
        fenTag |= BeginsWithFenTag(std::string_view(text + length, line.written));
        if (!moves && !line.header && line.squeezedLength > 0) {
            moves = true;
            bodyStart = length;
        }
        length += line.written;
        if (g.firstLine == 0 && line.squeezedLength > 0) {
            g.firstLine = lineNumber > 0 ? lineNumber : file.linesRead();
        }
        const bool end = file.atEnd();
        if (!end && line.squeezedLength == 0) continue;
        tokenLength = line.lastChar == ']' ? 0 : MatchResultToken(line.lastWord);
        const bool terminator = tokenLength > 0;
        gathered += line.squeezedLength;
        if (!terminator) {
            text[length++] = '\r';
            ++gathered;
            brackets.lineEnd();
        }
        if (brackets.outside > kMaxGameText || gathered > kMaxWholeGameText) {
            g.reason = kReadTooLong;
            g.lines = file.linesRead();
            g.terminated = terminator;
            return g;
        }
        if (!terminator) {
            if (!end) continue;
            g.atEnd = true;
            g.lines = file.linesRead();
            if (file.damaged() || file.readFailed()) {
                g.reason = kReadDamaged;
            } else {
                g.reason = length == 0 || text[0] == '\r' ? kReadAtEnd : kReadNotTerminated;
            }
            return g;
        }
        if (end) g.atEnd = true;
        g.terminated = true;
        break;
    }
    g.lines = file.linesRead() - (buffers.hasPending ? 1 : 0);
    const std::string_view gameText(text, length);
    const long moveStart = FindMoveOne(gameText, file.paths());
    // A game from a set-up position is skipped whether it has a move 1 or not (a server's
    // game "from position" often begins at another move number), and whether it has moves.
    const std::size_t header = moveStart < 0 ? length : static_cast<std::size_t>(moveStart);
    if (skipSetUpGames && fenTag && NamesSetUpPosition(gameText, header)) {
        g.reason = kReadSetUpPosition;
        return g;
    }
    // A forfeit or an abandoned game: nothing but comments and glyphs before its result.
    if (!HoldsMoves(gameText.substr(bodyStart, length - tokenLength - bodyStart))) {
        g.reason = kReadNoMoves;
        return g;
    }
    if (moveStart < 0) {
        g.reason = kReadNoMoveOne;
        return g;
    }
    g.length = length;
    g.moveStart = static_cast<int32_t>(moveStart);
    long moveLength = static_cast<long>(length) - moveStart - static_cast<long>(tokenLength) - 1;
    // Move 1 always lies at least four characters before the result token's word (or the
    // line end that ends a game before a header line), so the length is positive; keep it
    // inside the text all the same.
    if (moveLength < 0) moveLength = 0;
    g.moveLength = static_cast<int32_t>(moveLength);
    g.result = ClassifyResultToken(std::string_view(text + length - tokenLength, tokenLength));
    return g;
}

}  // namespace

ReadGameResult ReadGame(LineSource& file, ReaderBuffers& buffers) {
    const Gathered g = GatherGame(file, buffers, false);
    ReadGameResult result;
    // A single game without moves is one without move 1.
    result.reason = g.reason == kReadNoMoves ? kReadNoMoveOne : g.reason;
    result.lines = g.lines;
    result.atEnd = g.atEnd;
    if (g.reason == kReadNone) {
        GameRecord record;
        record.gameText.assign(buffers.gameText.data(), g.length);
        record.held = true;
        record.moveStart = g.moveStart;
        record.moveLength = g.moveLength;
        record.result = g.result;
        result.game = std::move(record);
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// The index

namespace {

std::string Limited(std::string message) {
    if (message.size() > kMaxText) message.resize(kMaxText);
    return message;
}

std::string CouldNotOpen(int errorCode, const std::string& name) {
    return Limited("I/O Result : " + FormatZeroPadded(static_cast<int16_t>(errorCode), 3) +
                   " Could not open " + name);
}

}  // namespace

void GameReader::gameError(int64_t lineCounter, std::string_view what) {
    const int32_t records = recordCount();
    notices_->show({false,
                    {"",
                     "Error in game text at or about Line " + std::to_string(lineCounter) +
                         ", Game " + std::to_string(records) + " or " + std::to_string(records + 1),
                     "", std::string(what)},
                    true});
}

void GameReader::beginGames(int limit, int keep) {
    PrepareReader(buffers_);
    moveTexts_.clear();
    results_.clear();
    counts_ = ReadCounts{};
    places_.clear();
    if (sink_ == nullptr) {
        // Room for the texts asked for, as far as a file of the classic size holds; a file of
        // more games grows the index as it is read.
        moveTexts_.reserve(
            static_cast<std::size_t>(std::max(0, std::min({keep, limit, kMaxGamesPerFile}))));
        results_.reserve(moveTexts_.capacity());
        places_.reserve(moveTexts_.capacity());
    }
    count_ = 0;
    filtered_ = 0;
    setUpSkipped_ = 0;
    noMovesSkipped_ = 0;
    limit_ = limit;
    keep_ = keep;
    delimited_ = 0;
    atEnd_ = false;
}

bool GameReader::takeGathered(const GatheredGame& g, bool filteredOut, std::string_view text,
                              std::size_t readable, ReaderPaths paths) {
    switch (g.reason) {
        case kReadNone:
            ++delimited_;
            if (filteredOut) {
                ++filtered_;
                ++counts_.delimited;
                break;
            }
            // The game's text is needed no longer than this: its moves are all it leaves.
            if (count_ < keep_ && sink_ != nullptr) {
                const auto start = static_cast<std::size_t>(g.moveStart);
                sink_->take(GamePlace{delimited_, g.firstLine}, g.result, text.data() + start,
                            static_cast<std::size_t>(g.moveLength), readable - start, paths);
            } else if (count_ < keep_) {
                moveTexts_.push_back(MoveTextOf(text, readable, g.moveStart, g.moveLength, paths));
                results_.push_back(g.result);
                places_.push_back(GamePlace{delimited_, g.firstLine});
            }
            ++count_;
            ++counts_.delimited;
            break;
        case kReadTooLong:
            ++delimited_;
            gameError(g.lines, "Too much game text preceding terminator");
            ++counts_.delimited;
            ++counts_.tooLong;
            break;
        case kReadNotTerminated:
            notices_->show({false, {"", "Non-blank text follows last game"}, true});
            break;
        case kReadNoMoveOne:
            ++delimited_;
            gameError(g.lines, "Move 1 not found");
            ++counts_.delimited;
            ++counts_.noMoveOne;
            break;
        case kReadSetUpPosition:
            ++delimited_;
            ++setUpSkipped_;
            ++counts_.delimited;
            ++counts_.setUp;
            break;
        case kReadNoMoves:
            ++delimited_;
            ++noMovesSkipped_;
            ++counts_.delimited;
            ++counts_.noMoves;
            break;
        default:
            break;
    }
    atEnd_ = g.atEnd;
    return !atEnd_ && count_ < limit_;
}

void GameReader::readOn(LineSource& file) {
    for (;;) {
        const Gathered g = GatherGame(file, buffers_, true);
        const bool filteredOut =
            g.reason == kReadNone && filter_ != nullptr &&
            !FilterKeepsGame(*filter_, std::string_view(buffers_.gameText.data(),
                                                        static_cast<std::size_t>(g.moveStart)));
        if (!takeGathered(g, filteredOut, std::string_view(buffers_.gameText.data(), g.length),
                          buffers_.gameText.size(), file.paths())) {
            break;
        }
    }
}

bool GameReader::endGames(bool damaged) {
    // Damaged data ends the file where the reading reached it.
    if (atEnd_ && damaged) {
        gameError(damagedAt_, "Compressed data damaged: the rest of the file is not read");
    }
    if (setUpSkipped_ > 0) {
        notices_->show(
            {false,
             {"", " Games from a set-up position skipped: " + std::to_string(setUpSkipped_)},
             false});
    }
    if (noMovesSkipped_ > 0) {
        notices_->show({false,
                        {"", " Games without moves skipped: " + std::to_string(noMovesSkipped_)},
                        false});
    }
    // A file whose games the filter all left out still held games.
    if (count_ == 0) {
        ReleaseReader(buffers_);
        return filtered_ > 0;
    }
    if (count_ >= limit_) {
        notices_->show(
            {false,
             {"", "Games in file exceed " + std::to_string(limit_) + ". Balance ignored."},
             true});
    }
    ReleaseReader(buffers_);
    return true;
}

bool GameReader::ReadGames(LineSource& file, int limit, int keep) {
    beginGames(limit, keep);
    readOn(file);
    damagedAt_ = file.linesRead();
    return endGames(file.damaged());
}

GatheredPiece GameReader::gatherPiece(std::string_view bytes, bool endsFile,
                                      const KeptGameWork* work) const {
    GatheredPiece piece;
    piece.bytes = bytes.size();
    piece.endsFile = endsFile;
    if (bytes.empty()) {
        piece.fresh = true;
        return piece;
    }
    // A Ctrl-Z ends the text: the reading from the start decides what that leaves.
    const bool ctrlZ = std::memchr(bytes.data(), 26, bytes.size()) != nullptr;
    LineSource file(LineSource::Held{}, bytes);
    ReaderBuffers buffers;
    PrepareReader(buffers);
    for (;;) {
        GatheredPiece::Game& game = piece.games.emplace_back();
        game.game = GatherGame(file, buffers, true);
        const Gathered& g = game.game;
        if (g.reason == kReadNone) {
            const char* text = buffers.gameText.data();
            game.filteredOut =
                filter_ != nullptr &&
                !FilterKeepsGame(*filter_,
                                 std::string_view(text, static_cast<std::size_t>(g.moveStart)));
            if (!game.filteredOut && work != nullptr) {
                const auto start = static_cast<std::size_t>(g.moveStart);
                (*work)(text + start, static_cast<std::size_t>(g.moveLength),
                        buffers.gameText.size() - start, g.result);
            }
        }
        if (g.atEnd) break;
    }
    piece.lines = file.linesRead();
    const Gathered& last = piece.games.back().game;
    piece.fresh = !ctrlZ && !buffers.hasPending && last.terminated && last.atEnd;
    return piece;
}

bool GameReader::takePiece(const GatheredPiece& piece, int64_t linesBefore) {
    for (const GatheredPiece::Game& game : piece.games) {
        GatheredGame g = game.game;
        g.lines += linesBefore;
        if (g.firstLine > 0) g.firstLine += linesBefore;
        // Only the end of the file ends the reading.
        if (!piece.endsFile) g.atEnd = false;
        // The kept games' moves went to the runner's work as they were gathered: the sink
        // that takes them now takes what that work made of them.
        g.moveStart = 0;
        g.moveLength = 0;
        if (!takeGathered(g, game.filteredOut, {}, 0, kBuildPaths)) return false;
    }
    return !piece.endsFile;
}

Result<void, std::string> GameReader::LoadGameFileInPieces(const std::string& name,
                                                           OpenedText opened, PieceRunner& runner,
                                                           std::size_t pieceBytes, int keep,
                                                           int limit,
                                                           const std::function<void()>& progress) {
    ReleaseGameFile();
    if (!opened.source) return Fail(CouldNotOpen(opened.errorCode, name));
    InputFile* const regular = opened.source->regularFile();
    if (regular == nullptr || sink_ == nullptr) {
        return LoadGameFile(name, std::move(opened), keep, limit);
    }
    InputFile& file = *regular;
    {
        // A file with no text at all says so before anything is read in pieces.
        LineSource start(FileFromOffset(file, 0));
        if (start.atEnd() && !start.damaged()) {
            if (start.readFailed()) return Fail(CouldNotOpen(start.errorCode(), name));
            return Fail(Limited("File " + name + " does not hold any games"));
        }
    }
    const FilePieces cut{file.size(), std::max<std::size_t>(pieceBytes, 1)};
    std::vector<GatheredPiece> pieces(cut.count());
    // Each thread reads its pieces into a buffer of its own, kept for its next piece.
    std::vector<std::string> buffers(runner.pieceThreads());
    beginGames(limit, keep);
    int64_t lines = 0;        // the lines of the pieces taken
    int64_t taken = 0;        // where the pieces taken end in the file
    bool readOnHere = false;  // a piece did not end where a game does, or could not be read
    runner.runPieces(
        pieces.size(),
        [&](std::size_t k, unsigned thread, const KeptGameWork* work) -> GatheredPiece& {
            const PieceBytes bytes = ReadPiece(file, cut, k, buffers[thread]);
            GatheredPiece& piece = pieces[k];
            if (bytes.errorCode != 0 || bytes.uncut) {
                piece.failed = true;
                return piece;
            }
            piece = gatherPiece(bytes.bytes, bytes.reachesEnd, keep > 0 ? work : nullptr);
            piece.offset = bytes.offset;
            return piece;
        },
        [&](std::size_t k) {
            GatheredPiece& piece = pieces[k];
            bool more = false;
            if (piece.failed || (!piece.endsFile && !piece.fresh)) {
                readOnHere = true;
            } else {
                more = takePiece(piece, lines);
                lines += piece.lines;
                if (piece.bytes > 0) taken = piece.offset + static_cast<int64_t>(piece.bytes);
            }
            piece = GatheredPiece{};
            if (progress) progress();
            return more;
        });
    bool damaged = false;
    damagedAt_ = lines;
    if (readOnHere) {
        LineSource rest(FileFromOffset(file, taken));
        rest.countLinesFrom(lines);
        readOn(rest);
        damaged = rest.damaged();
        damagedAt_ = rest.linesRead();
        if (rest.readFailed()) {
            endGames(false);
            ReleaseGameFile();
            return Fail(CouldNotOpen(rest.errorCode(), name));
        }
    }
    const bool any = endGames(damaged);
    if (!any) return Fail(std::string("No games to get"));
    return Success{};
}

Result<void, std::string> GameReader::LoadGameFile(const std::string& name, int keep) {
    ReleaseGameFile();
    return LoadGameFile(name, OpenGameText(name), keep);
}

Result<void, std::string> GameReader::LoadGameFile(const std::string& name, OpenedText opened,
                                                   int keep, int limit) {
    ReleaseGameFile();
    if (!opened.source) return Fail(CouldNotOpen(opened.errorCode, name));
    // The file stays open while its games are read, and only as far as they are needed.
    LineSource file(std::move(opened.source));
    if (file.atEnd() && !file.damaged()) {
        if (file.readFailed()) return Fail(CouldNotOpen(file.errorCode(), name));
        return Fail(Limited("File " + name + " does not hold any games"));
    }
    const bool any = ReadGames(file, limit, keep);
    if (file.readFailed()) {
        // A read that failed is a file that could not be read, whatever came before it.
        ReleaseGameFile();
        return Fail(CouldNotOpen(file.errorCode(), name));
    }
    if (!any) return Fail(std::string("No games to get"));
    return Success{};
}

void GameReader::ReleaseGameFile() {
    std::vector<std::string>().swap(moveTexts_);
    std::vector<GameResult>().swap(results_);
    std::vector<GamePlace>().swap(places_);
    count_ = 0;
}

}  // namespace korva
