/*
 * Cleans, cuts, searches and converts short texts, and asks the file system whether a name or
 * pattern matches an ordinary file. The editing routines change the caller's string in place,
 * while word extraction collapses a copy and walks it with the search that counts positions from
 * 1. No state is kept between calls.
 */
#include "console/text_util.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/broken_invariant.h"

namespace korva {

namespace {

void CutToMax(std::string& s) {
    if (s.size() > kMaxText) s.resize(kMaxText);
}

// Reads and writes the same string; out never passes the character being read, because a blank is
// written only after at least one was skipped. A blank stays pending until another character
// follows, so trailing ones are never written, and out > 0 drops leading ones: "  a \t b " becomes
// "a b".
void CollapseInPlace(std::string& s) {
    std::size_t out = 0;
    bool pendingBlank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            pendingBlank = out > 0;
            continue;
        }
        if (pendingBlank) s[out++] = ' ';
        pendingBlank = false;
        s[out++] = c;
    }
    s.resize(out);
}

// Only the last path component is tested for a leading dot, and a path ending in "/" is refused.
// stat follows symbolic links, so a link to a regular file counts.
bool IsOrdinaryVisibleFile(const char* path) {
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    if (*base == '.' || *base == '\0') return false;
    struct stat st;
    if (stat(path, &st) != 0) return false;
    return S_ISREG(st.st_mode);
}

}  // namespace

bool IsCollapsed(std::string_view s) {
    if (s.empty()) return true;
    if (s.front() == ' ' || s.back() == ' ') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\t') return false;
        if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') return false;
    }
    return true;
}

void CollapseSpaces(std::string& s) {
    CollapseInPlace(s);
}

void CollapseIfNeeded(std::string& s) {
    if (!IsCollapsed(s)) CollapseSpaces(s);
}

void TrimRight(std::string& s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    s.resize(n);
}

int PosFrom(char c, int start, std::string_view s) {
    if (start < 1 || s.empty() || static_cast<std::size_t>(start) > s.size()) return -1;
    std::size_t at = s.find(c, static_cast<std::size_t>(start - 1));
    return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
}

std::string GetWord(std::string_view s, int n) {
    if (s.empty() || n < 1) return {};
    std::string work(s);
    CollapseIfNeeded(work);
    if (work.empty()) return {};
    int from = 1;
    // Each pass moves from to just behind the next blank. For word 2 of "ab cd" the blank is at 3
    // and from becomes 4; no further blank is found, so end is 5 and substr(3, 2) gives "cd".
    for (int word = 1; word < n; ++word) {
        int blank = PosFrom(' ', from, work);
        if (blank < 0) return {};
        from = blank + 1;
    }
    int blank = PosFrom(' ', from, work);
    std::size_t end = blank < 0 ? work.size() : static_cast<std::size_t>(blank - 1);
    const auto start = static_cast<std::size_t>(from - 1);
    return work.substr(start, end - start);
}

void AppendText(std::string& dest, std::string_view source) {
    dest.append(source);
    CutToMax(dest);
}

void AppendChar(std::string& dest, char c) {
    if (dest.size() < kMaxText) dest.push_back(c);
}

void PadRight(std::string& s, std::size_t n, char fill) {
    s.resize(std::min(n, kMaxText), fill);
}

int32_t TextToIntOr0(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size()) return 0;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return 0;
        value = value * 10 + (s[i] - '0');
        // 2147483648 itself is let through so that "-2147483648" can be formed; without the minus
        // it is refused below. Stopping here also keeps a long run of digits from overflowing
        // value.
        if (value > (int64_t{1} << 31)) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}

std::string FormatZeroPadded(int16_t v, int width) {
    if (width < 0) width = 0;
    std::string digits = std::to_string(v);
    std::string text =
        digits.size() < static_cast<std::size_t>(width)
            ? std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits
            : digits;
    if (text.size() > static_cast<std::size_t>(width)) {
        return std::string(static_cast<std::size_t>(std::min(width, 16)), '*');
    }
    if (v >= 0) {
        for (char& c : text) {
            if (c != ' ') break;
            c = '0';
        }
    } else if (!text.empty() && text[0] != '-') {
        // For -5 at width 4 the text is "  -5": the sign goes in front, then the blanks and the
        // old sign turn to zeros, giving "-005".
        text[0] = '-';
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] != ' ' && text[i] != '-') break;
            text[i] = '0';
        }
    }
    return text;
}

bool StartsWith(std::string_view prefix, std::string_view s) {
    if (prefix.size() > 31) prefix = prefix.substr(0, 31);
    if (prefix.empty() || prefix.size() > s.size()) return false;
    return s.substr(0, prefix.size()) == prefix;
}

bool ReplaceFirst(std::string_view newText, std::string_view oldText, std::string& t) {
    std::size_t at = t.find(oldText);
    if (oldText.empty() || at == std::string::npos) return false;
    if (newText.size() == 1 && oldText.size() == 1) {
        t[at] = newText[0];
        return true;
    }
    // On a full text, a newText beginning with oldText would leave the same match in place while
    // the growth is cut off, so a caller repeating until false would never stop.
    if (t.size() >= kMaxText && newText.size() >= oldText.size() &&
        newText.substr(0, oldText.size()) == oldText) {
        t = "***programmer error***";
        return false;
    }
    t.replace(at, oldText.size(), newText);
    CutToMax(t);
    return true;
}

bool IsWellFormedFileName(std::string_view name) {
    return !name.empty() && name[0] != ' ' && name[0] != '*';
}

bool FileExists(std::string_view rawName) {
    std::string name(rawName.substr(0, std::min(rawName.size(), kMaxFileName)));
    if (!IsWellFormedFileName(name)) throw InvariantError("***bad file name");
    // c_str() would end at the zero byte, and a shorter name would be looked up instead.
    if (name.find('\0') != std::string::npos) return false;
    bool pattern = name.find_first_of("*?", 1) != std::string::npos;
    if (!pattern) return IsOrdinaryVisibleFile(name.c_str());
    glob_t matches{};
    bool found = false;
    if (glob(name.c_str(), GLOB_NOSORT, nullptr, &matches) == 0) {
        for (std::size_t i = 0; i < matches.gl_pathc && !found; ++i) {
            found = IsOrdinaryVisibleFile(matches.gl_pathv[i]);
        }
    }
    globfree(&matches);
    return found;
}

std::string Printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        // Where char is signed, bytes 128 to 255 would be negative and count as below 32, so the
        // comparison needs the unsigned value.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) c = '?';
    }
    return shown;
}

}  // namespace korva
