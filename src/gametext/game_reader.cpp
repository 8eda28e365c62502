#include "gametext/game_reader.h"

#include <cstring>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/files.h"
#include "console/prompts.h"
#include "console/text_util.h"

namespace korva {

namespace reader_detail {

// Searched in this order. The two byte tokens are "½-½" and "«-»" in the Windows code page
// 1252 in which many old collections were written.
const std::string_view kResultTokens[18] = {
    "1-0", "1/2-1/2", "1/2", "0-1",  "(1-0)", "(0-1)",     "(draw)",    "1:0", "0:1",
    "0.5", "(DRAW)",  "*",   "DRAW", "Draw",  "\xBD-\xBD", "\xAB-\xBB", "+-+", "4:4",
};

std::size_t TerminatorTokenLength(std::string_view line) {
    if (!line.empty() && line.back() == ']') return 0;
    std::size_t blank = line.rfind(' ');
    std::string_view word = blank == std::string_view::npos ? line : line.substr(blank + 1);
    if (word.empty() || word.size() > 7) return 0;
    for (std::string_view token : kResultTokens) {
        if (word == token) return token.size();
    }
    return 0;
}

// Repeating "replace the first ' .' by '.'" until none is left deletes exactly the runs of
// blanks that a period follows; repeating "replace the first '. ' by '.'" afterwards deletes
// the surviving runs that a period precedes. Neither phase can make a new match for the
// other, so one pass over the runs of blanks gives the same bytes.
void NormaliseGameText(std::string& text) {
    char* s = text.data();
    const std::size_t n = text.size();
    std::size_t w = 0;
    std::size_t r = 0;
    while (r < n) {
        char c = s[r];
        if (c != ' ') {
            s[w++] = c;
            ++r;
            continue;
        }
        std::size_t e = r;
        while (e < n && s[e] == ' ') ++e;
        bool periodAfter = e < n && s[e] == '.';
        bool periodBefore = w > 0 && s[w - 1] == '.';
        if (!periodAfter && !periodBefore) {
            while (r < e) s[w++] = s[r++];
        }
        r = e;
    }
    text.resize(w);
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

std::string_view LineSource::readLine() {
    if (pos_ >= end_) return {};
    const char* data = bytes_.data();
    const std::size_t start = pos_;
    std::size_t i = start;
    std::size_t textEnd = std::string_view::npos;  // the first NUL of the line, if any
    for (; i < end_; ++i) {
        const char c = data[i];
        if (static_cast<unsigned char>(c) > '\r') continue;
        if (c == '\r' || c == '\n') break;
        if (c == '\0' && textEnd == std::string_view::npos) textEnd = i;
    }
    const std::size_t lineEnd = i;
    if (i < end_) {
        i += (data[i] == '\r' && i + 1 < end_ && data[i + 1] == '\n') ? 2 : 1;
    }
    pos_ = i;
    std::size_t length = (textEnd == std::string_view::npos ? lineEnd : textEnd) - start;
    if (length > kLineBuffer) length = kLineBuffer;
    return std::string_view(data + start, length);
}

// ---------------------------------------------------------------------------------------
// ReadGame

namespace {

// Appends the line squeezed as CollapseSpacesP squeezes (tabs are blanks, no blank at either
// end, one blank for every run); gives the squeezed length.
std::size_t AppendSqueezed(std::string& text, std::string_view raw) {
    const std::size_t old = text.size();
    text.resize(old + raw.size());
    char* const begin = text.data() + old;
    char* out = begin;
    bool pendingBlank = false;
    for (char c : raw) {
        if (c == ' ' || c == '\t') {
            pendingBlank = out != begin;
            continue;
        }
        if (pendingBlank) {
            *out++ = ' ';
            pendingBlank = false;
        }
        *out++ = c;
    }
    const std::size_t length = static_cast<std::size_t>(out - begin);
    text.resize(old + length);
    return length;
}

}  // namespace

void PrepareReader(ReaderBuffers& buffers) {
    buffers.gameText.clear();
    // The longest text ever gathered: 7000 characters, then one whole line and its CR.
    buffers.gameText.reserve(kMaxGameText + kLineBuffer + 1);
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
    for (;;) {
        std::string_view raw = file.readLine();
        ++lineCounter;
        const std::size_t lineStart = text.size();
        const std::size_t lineLength = AppendSqueezed(text, raw);
        const bool end = file.atEnd();
        if (!end && lineLength == 0) continue;
        tokenLength = TerminatorTokenLength(std::string_view(text).substr(lineStart, lineLength));
        const bool terminator = tokenLength > 0;
        if (!terminator) text.push_back('\r');
        if (text.size() > kMaxGameText) {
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
    NormaliseGameText(text);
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
