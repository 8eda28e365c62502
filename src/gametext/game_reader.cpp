#include "gametext/game_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/files.h"
#include "console/prompts.h"
#include "console/text_util.h"
#include "gametext/byte_words.h"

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

long FindMoveOne(std::string_view text) {
    const std::size_t n = text.size();
    auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };
    std::size_t p = text.find('1');
    while (p != std::string_view::npos) {
        const char next = at(p + 1);
        bool accepted = false;
        if (next == ' ' || next == '.' || next == '\t') {
            const char after = at(p + 2);
            if (after == ' ' || after == '\t') {
                std::string scratch(text.substr(p, 30));
                CollapseSpacesP(scratch);
                ReplaceFirstP(".", ". ", scratch, nullptr);
                accepted = scratch.size() > 1 && (scratch[1] == ' ' || scratch[1] == '.') &&
                           LooksLikeMoveOne(scratch, text, p);
            } else {
                accepted = LooksLikeMoveOne(text.substr(p), text, p);
            }
        }
        if (accepted) return static_cast<long>(p);
        p = text.find('1', p + 1);
    }
    return -1;
}

}  // namespace reader_detail

using namespace reader_detail;

// ---------------------------------------------------------------------------------------
// LineSource

LineSource::LineSource(std::string bytes) : bytes_(std::move(bytes)) {
    const void* z = bytes_.empty() ? nullptr : std::memchr(bytes_.data(), 26, bytes_.size());
    end_ =
        z ? static_cast<std::size_t>(static_cast<const char*>(z) - bytes_.data()) : bytes_.size();
}

namespace {

// The offset of the first character from i on that may end a line (CR, LF and NUL are below
// 14), or end: sixteen or eight characters at a time, then one by one.
std::size_t NextBelow14(const char* data, std::size_t i, std::size_t end) {
    using namespace byte_words;
#if defined(__GNUC__)
    for (; kVectors && i + 16 <= end; i += 16) {
        uint64_t low, high;
        Halves(Load16(data + i) < 14, low, high);
        if (low != 0) return i + static_cast<std::size_t>(std::countr_zero(low)) / 8;
        if (high != 0) return i + 8 + static_cast<std::size_t>(std::countr_zero(high)) / 8;
    }
#endif
    for (; kUsable && i + 8 <= end; i += 8) {
        const uint64_t low = BytesBelow(Load(data + i), 14);
        if (low != 0) return i + static_cast<std::size_t>(std::countr_zero(low)) / 8;
    }
    while (i<end&& static_cast<unsigned char>(data[i])> '\r') ++i;
    return i;
}

}  // namespace

std::string_view LineSource::readLine() {
    if (pos_ >= end_) return {};
    const char* data = bytes_.data();
    const std::size_t start = pos_;
    std::size_t i = start;
    std::size_t nul = std::string_view::npos;  // the first NUL of the line, if any
    for (;;) {
        i = NextBelow14(data, i, end_);
        if (i >= end_) break;
        const char c = data[i];
        if (c == '\r' || c == '\n') break;
        if (c == '\0' && nul == std::string_view::npos) nul = i;
        ++i;
    }
    const std::size_t textEnd = nul == std::string_view::npos ? i : nul;
    if (i < end_) i += (data[i] == '\r' && i + 1 < end_ && data[i + 1] == '\n') ? 2 : 1;
    pos_ = i;
    return std::string_view(data + start, std::min(textEnd - start, kLineBuffer));
}

// ---------------------------------------------------------------------------------------
// ReadGame

namespace {

// One line as it went into the game text.
struct GatheredLine {
    std::size_t squeezedLength;  // its length after squeezing, before the normalisation
    std::string_view lastWord;   // its last word (the whole line when it holds no blank)
    char lastChar;               // its last character, 0 for a blank line
};

// A squeezed line's blanks are single and lie between two other characters of the same
// line, so deleting every blank next to a period line by line gives the same bytes as
// replacing " ." and then ". " over the whole game text.

// Any line: squeezed as CollapseSpacesP squeezes (tabs are blanks, no blank at either end,
// one blank for every run), then normalised.
GatheredLine AppendAnyLine(std::string& text, std::string_view raw) {
    const std::size_t old = text.size();
    for (char c : raw) {
        if (c == ' ' || c == '\t') {
            if (text.size() > old && text.back() != ' ') text.push_back(' ');
        } else {
            text.push_back(c);
        }
    }
    if (text.size() > old && text.back() == ' ') text.pop_back();
    const std::size_t squeezed = text.size() - old;
    std::size_t lastBlank = text.rfind(' ');
    std::size_t lastWord =
        lastBlank == std::string::npos || lastBlank < old ? 0 : lastBlank + 1 - old;
    const char lastChar = squeezed > 0 ? text.back() : '\0';
    char* const s = text.data() + old;
    std::size_t w = 0;
    for (std::size_t r = 0; r < squeezed; ++r) {
        const bool drop = s[r] == ' ' && (s[r - 1] == '.' || s[r + 1] == '.');
        if (r == lastWord) lastWord = w;
        s[w] = s[r];
        w += !drop;
    }
    if (lastWord >= w) lastWord = w;
    text.resize(old + w);
    return {squeezed, std::string_view(text).substr(old + lastWord), lastChar};
}

// A line without a tab, without two blanks together and without a blank at either end is
// its own squeezed form; only the blanks next to a period go. Eight characters at a time,
// without branches on the characters: PGN text has a blank every few characters, too
// irregularly for a branch to be predicted. False (and nothing appended) for another line.
bool AppendPlainLine(std::string& text, std::string_view raw) {
    using namespace byte_words;
    const std::size_t n = raw.size();
    if (n == 0 || raw.front() == ' ' || raw.back() == ' ') return false;
    const std::size_t old = text.size();
    text.resize(old + n + 8);
    char* const out = text.data() + old;
    const char* const in = raw.data();
    std::size_t w = 0;
    // The masks hold 1 in byte k for character k of a chunk of eight; these carries hold it in
    // byte 0 for the character before the chunk.
    uint64_t prevBlank = 0;
    uint64_t prevPeriod = 0;
    // One chunk of count (1 to 8) characters x, with the blanks, periods and tabs among them
    // and whether the character after the chunk is a period. False for a line that is not
    // plain.
    auto chunk = [&](uint64_t x, uint64_t blank, uint64_t period, uint64_t tab, bool periodNext,
                     std::size_t count) {
        const uint64_t blankBefore = (blank << 8) | prevBlank;
        if ((tab | (blank & blankBefore)) != 0) return false;
        const uint64_t periodBefore = (period << 8) | prevPeriod;
        const uint64_t periodAfter = (period >> 8) | (uint64_t{periodNext} << 56);
        const uint64_t gone = blank & (periodBefore | periodAfter);
        if ((gone & (gone - 1)) == 0) {
            // At most one character goes (nearly always): the bytes above it move down.
            const uint64_t below = gone - 1;  // every byte when none goes
            Store(out + w, (x & below) | ((x >> 8) & ~below));
            w += 8 - (gone != 0);
        } else {
            const uint64_t keep = ~gone & kOnes;
            for (int k = 0; k < 8; ++k) {
                out[w] = static_cast<char>(x >> (8 * k));
                w += (keep >> (8 * k)) & 1;
            }
        }
        w -= 8 - count;  // the filling, kept at the end
        prevBlank = blank >> 56;
        prevPeriod = period >> 56;
        return true;
    };
    std::size_t i = 0;
#if defined(__GNUC__)
    for (; i + 16 <= n; i += 16) {
        const Bytes16 x = Load16(in + i);
        uint64_t blank[2], period[2], tab[2];
        Halves(x == ' ', blank[0], blank[1]);
        Halves(x == '.', period[0], period[1]);
        Halves(x == '\t', tab[0], tab[1]);
        const bool periodNext = i + 16 < n && in[i + 16] == '.';
        if (!chunk(Load(in + i), blank[0], period[0], tab[0], (period[1] & 1) != 0, 8) ||
            !chunk(Load(in + i + 8), blank[1], period[1], tab[1], periodNext, 8)) {
            text.resize(old);
            return false;
        }
    }
#endif
    for (; i < n; i += 8) {
        const std::size_t count = n - i < 8 ? n - i : 8;
        const uint64_t x = count == 8 ? Load(in + i) : LoadPart(in, in + i, count, 'x');
        const bool periodNext = i + 8 < n && in[i + 8] == '.';
        if (!chunk(x, BytesEqual(x, ' ') >> 7, BytesEqual(x, '.') >> 7, BytesEqual(x, '\t'),
                   periodNext, count)) {
            text.resize(old);
            return false;
        }
    }
    text.resize(old + w);
    return true;
}

GatheredLine AppendLine(std::string& text, std::string_view raw) {
    if (byte_words::kUsable && AppendPlainLine(text, raw)) {
        const std::size_t lastBlank = raw.rfind(' ');
        return {raw.size(), lastBlank == std::string_view::npos ? raw : raw.substr(lastBlank + 1),
                raw.back()};
    }
    return AppendAnyLine(text, raw);
}

}  // namespace

void PrepareReader(ReaderBuffers& buffers) {
    buffers.gameText.clear();
    // The longest text ever gathered: 7000 characters, then one whole line, its CR and the
    // eight characters that a line may be written ahead.
    buffers.gameText.reserve(kMaxGameText + kLineBuffer + 1 + 8);
}

void ReleaseReader(ReaderBuffers& buffers) {
    std::string().swap(buffers.gameText);
}

bool ReadGame(LineSource& file, ReaderBuffers& buffers, int32_t& lineCounter, GameRecord& record,
              bool& atEnd, int& reason) {
    std::string& text = buffers.gameText;
    text.clear();
    atEnd = false;
    reason = 0;
    std::size_t tokenLength = 0;
    std::size_t gathered = 0;  // the length of the text before its normalisation
    for (;;) {
        std::string_view raw = file.readLine();
        ++lineCounter;
        const GatheredLine line = AppendLine(text, raw);
        const bool end = file.atEnd();
        if (!end && line.squeezedLength == 0) continue;
        tokenLength = line.lastChar == ']' ? 0 : MatchResultToken(line.lastWord);
        const bool terminator = tokenLength > 0;
        gathered += line.squeezedLength;
        if (!terminator) {
            text.push_back('\r');
            ++gathered;
        }
        if (gathered > kMaxGameText) {
            reason = kReadTooLong;
            return false;
        }
        if (!terminator) {
            if (!end) continue;
            atEnd = true;
            reason = text.empty() || text[0] == '\r' ? kReadAtEnd : kReadNotTerminated;
            return false;
        }
        if (end) atEnd = true;
        break;
    }
    const long moveStart = FindMoveOne(text);
    if (moveStart < 0) {
        reason = kReadNoMoveOne;
        return false;
    }
    record.gameText.assign(text);
    record.held = true;
    record.moveStart = static_cast<int32_t>(moveStart);
    long moveLength =
        static_cast<long>(text.size()) - moveStart - static_cast<long>(tokenLength) - 1;
    // Move 1 always lies at least four characters before the result token's word, so the
    // length is positive; keep it inside the text all the same.
    if (moveLength < 0) moveLength = 0;
    record.moveLength = static_cast<int32_t>(moveLength);
    return true;
}

// ---------------------------------------------------------------------------------------
// The index

namespace {

void WriteGameError(int32_t lineCounter, int16_t recordCount, std::string_view what) {
    Console& console = CurrentConsole();
    console.writeLine();
    console.write("Error in game text at or about Line ");
    console.write(std::to_string(lineCounter));
    console.write(", Game ");
    console.write(std::to_string(recordCount));
    console.write(" or ");
    console.write(std::to_string(recordCount + 1));
    console.writeLine();
    console.writeLine();
    console.writeLine(what);
    PressEnterToContinue();
}

}  // namespace

bool GameReader::ReadGames(LineSource& file, int limit) {
    PrepareReader(buffers_);
    records_.clear();
    records_.reserve(static_cast<std::size_t>(limit > 0 ? limit : 0));
    int32_t lineCounter = 0;
    for (;;) {
        records_.emplace_back();
        bool atEnd = false;
        int reason = 0;
        if (!ReadGame(file, buffers_, lineCounter, records_.back(), atEnd, reason)) {
            records_.pop_back();
            switch (reason) {
                case kReadTooLong:
                    WriteGameError(lineCounter, recordCount(),
                                   "Too much game text preceding terminator");
                    break;
                case kReadNotTerminated: {
                    Console& console = CurrentConsole();
                    console.writeLine();
                    console.writeLine("Non-blank text follows last game");
                    PressEnterToContinue();
                    break;
                }
                case kReadNoMoveOne:
                    WriteGameError(lineCounter, recordCount(), "Move 1 not found");
                    break;
                default:
                    break;
            }
        }
        if (atEnd || static_cast<int>(records_.size()) >= limit) break;
    }
    if (records_.empty()) {
        ReleaseReader(buffers_);
        return false;
    }
    if (static_cast<int>(records_.size()) >= limit) {
        Console& console = CurrentConsole();
        console.writeLine();
        console.write("Games in file exceed ");
        console.write(std::to_string(limit));
        console.write(". Balance ignored.");
        console.writeLine();
        PressEnterToContinue();
    }
    ReleaseReader(buffers_);
    return true;
}

bool GameReader::LoadGameFile(const std::string& name, std::string& message) {
    ReleaseGameFile();
    std::string bytes;
    int errorCode = 0;
    if (!ReadWholeFile(name, bytes, errorCode)) {
        message = "I/O Result : " + FormatZeroPadded(static_cast<int16_t>(errorCode), 3) +
                  " Could not open " + name;
        if (message.size() > kMaxText) message.resize(kMaxText);
        return false;
    }
    LineSource file(std::move(bytes));
    if (file.atEnd()) {
        message = "File " + name + " does not hold any games";
        if (message.size() > kMaxText) message.resize(kMaxText);
        return false;
    }
    if (!ReadGames(file, kMaxGamesPerFile)) {
        message = "No games to get";
        return false;
    }
    return true;
}

void GameReader::ReleaseGameFile() {
    std::vector<GameRecord>().swap(records_);
}

}  // namespace korva
