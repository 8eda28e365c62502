// ExtractMoveText: a game's moves as bare tokens, each followed by one blank.

#include <cstring>
#include <string>

#include "console/text_util.h"
#include "gametext/game_reader.h"

namespace korva {

namespace {

// Comment and glyph stripping: brackets nest by a depth D that any closing bracket lowers
// (D may go below 0); a "$" glyph runs up to the next blank, and a character blanked while
// it runs is a blank from then on, so a bracket inside a glyph neither opens nor closes.
void StripCommentsAndGlyphs(std::string& m) {
    int depth = 0;
    bool glyph = false;
    for (char& c : m) {
        if (glyph) {
            if (c == ' ') {
                glyph = false;
            } else {
                c = ' ';
            }
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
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
    CollapseSpacesP(m);
}

// The en-passant remark written "e.p.": the normalisation and the move-number removal would
// turn it into the tokens "e" and "p" or glue it to the next move ("e.p.Nf6"), so it goes
// first. A word that is exactly "e.p" goes; a word that begins with "e.p." loses those four
// characters, and what follows is the next token.
void RemoveEnPassantRemarks(std::string& m) {
    const std::size_t n = m.size();
    std::size_t i = 0;
    while (i < n) {
        if (m[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e < n && m[e] != ' ') ++e;
        const std::size_t length = e - i;
        if (m[i] == 'e' && length >= 3 && m[i + 1] == '.' && m[i + 2] == 'p') {
            if (length == 3) {
                m.replace(i, 3, 3, ' ');
            } else if (m[i + 3] == '.') {
                m.replace(i, 4, 4, ' ');
            }
        }
        i = e;
    }
}

// Move-number removal (periods become blanks, digits that begin a word go unless the word
// begins with 0, digits after a removed digit go), squeezed in the same pass.
void RemoveMoveNumbersAndSqueeze(std::string& m) {
    enum State { kInWord, kAfterSeparator, kAfterRemovedDigit };
    State state = kInWord;
    char* s = m.data();
    const std::size_t n = m.size();
    std::size_t w = 0;
    bool pendingBlank = false;
    for (std::size_t r = 0; r < n; ++r) {
        char c = s[r];
        bool blank = false;
        if (c == ' ' || c == '.') {
            blank = true;
            state = kAfterSeparator;
        } else if (IsDigit(c) && state == kAfterSeparator) {
            if (c == '0') {
                state = kInWord;
            } else {
                blank = true;
                state = kAfterRemovedDigit;
            }
        } else if (IsDigit(c) && state == kAfterRemovedDigit) {
            blank = true;
        } else {
            state = kInWord;
        }
        // The closing squeeze counts a tab as a blank (none occurs: the lines were squeezed).
        if (blank || c == '\t') {
            pendingBlank = w > 0;
            continue;
        }
        if (pendingBlank) {
            s[w++] = ' ';
            pendingBlank = false;
        }
        s[w++] = c;
    }
    m.resize(w);
}

}  // namespace

std::string ExtractMoveText(GameRecord& record) {
    if (!record.held) return {};
    const std::string& text = record.gameText;
    std::size_t start = record.moveStart > 0 ? static_cast<std::size_t>(record.moveStart) : 0;
    if (start > text.size()) start = text.size();
    std::size_t length = record.moveLength > 0 ? static_cast<std::size_t>(record.moveLength) : 0;
    if (length > text.size() - start) length = text.size() - start;
    // The text is zero-terminated: nothing after a NUL belongs to it.
    if (const void* nul = std::memchr(text.data() + start, 0, length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - (text.data() + start));
    }

    std::string m;
    m.reserve(length + 1);
    m.assign(text, start, length);
    bool special = false;
    for (char& c : m) {
        if (c == '\r') {
            c = ' ';
        } else if (c == '$' || c == '{' || c == '(' || c == '[') {
            special = true;
        }
    }
    if (special) StripCommentsAndGlyphs(m);
    if (!m.empty()) m[0] = ' ';
    RemoveEnPassantRemarks(m);
    RemoveMoveNumbersAndSqueeze(m);
    m.push_back(' ');

    std::string().swap(record.gameText);
    record.held = false;
    return m;
}

}  // namespace korva
