#pragma once
// Text routines shared by every subsystem. Two kinds of text are in use: short texts of at
// most 255 characters (names, messages, answers, report lines; positions count from 1) and
// long texts such as a game's move text (offsets count from 0). Both are std::string here;
// the routines for short texts cut their results at 255 characters.

#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

inline constexpr std::size_t kMaxText = 255;
inline constexpr std::size_t kMaxFileName = 63;

// A text is collapsed when it holds no tab, has no blank at either end and no two blanks
// next to each other. The empty text is collapsed.
bool IsCollapsed(std::string_view s);
// Tabs become blanks, blanks at both ends go, every run of blanks becomes one blank.
void CollapseSpaces(std::string& s);
void CollapseIfNeeded(std::string& s);
// Drops trailing blanks (not tabs).
void TrimRight(std::string& s);

// First position (from 1) at or after start that holds c; -1 when there is none, when start
// is below 1 or beyond the end, or when s is empty.
int PosFrom(char c, int start, std::string_view s);

// The n-th blank-separated word (from 1) of s, collapsed first when needed; empty when there
// is no such word.
std::string GetWord(std::string_view s, int n);

void AppendText(std::string& dest, std::string_view source);
void AppendChar(std::string& dest, char c);
// Makes s exactly n characters long (n cut to 255), filling with fill.
void PadRight(std::string& s, std::size_t n, char fill = ' ');

// An optionally signed run of decimal digits; 0 for anything else or a value outside 32 bits.
int32_t TextToIntOr0(std::string_view s);

// v right-aligned in width characters with leading zeros (7 at width 4 gives 0007, -5 gives
// -005); a number that does not fit gives width asterisks.
std::string FormatZeroPadded(int16_t v, int width);

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// True when prefix (cut to 31 characters) is not empty and s begins with it.
bool StartsWith(std::string_view prefix, std::string_view s);

// Replaces the first occurrence of oldText in a short text. A replacement that would never
// end when repeated on a full text sets the text to "***programmer error***" and gives false.
bool ReplaceFirst(std::string_view newText, std::string_view oldText, std::string& t);
// Whether FileExists can be asked about the name: not empty, and beginning with neither a
// blank nor "*".
bool IsWellFormedFileName(std::string_view name);

// The text as it may be shown on the console: each byte 0 to 31 and 127 (a control
// character, an escape sequence's start) becomes "?"; bytes 128 to 255 stay as they are.
// Every text that comes from a file or a setting goes through it before it is shown.
std::string Printable(std::string_view text);

// True when an ordinary, not hidden file of that name exists (names holding "*" or "?"
// after their first character match like a shell pattern). A name that is not well formed
// is a broken invariant of the caller: InvariantError("***bad file name") is thrown.
bool FileExists(std::string_view name);

}  // namespace korva
