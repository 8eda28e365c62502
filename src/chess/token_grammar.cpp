// Reading one move token in the strict algebraic notation. Only the text is looked at;
// whether the move can be played is decided by the later steps.

#include <algorithm>

#include "chess/position.h"

namespace korva {

namespace {

Kind PromotionKind(char c) {
    switch (c) {
        case 'Q':
            return kQueen;
        case 'R':
            return kRook;
        case 'B':
            return kBishop;
        case 'N':
            return kKnight;
        default:
            return kEmpty;
    }
}

Kind PieceKind(char c) {
    return c == 'K' ? kKing : PromotionKind(c);
}

// The characters after the body: an optional promotion letter, then at most three marks
// from "+", "!" and "?", not all three the same; "+" first announces check, "++" mate.
void ParseSuffix(ParsedMove& m, std::string_view s) {
    if (s.empty()) return;
    if (const Kind promotion = PromotionKind(s[0])) {
        m.promotion = promotion;
        if (s.size() == 1) return;
        s.remove_prefix(1);
    }
    const std::size_t n = s.size();
    if (n >= 4 || (n == 3 && s[0] == s[1] && s[1] == s[2])) {
        m.errorCode = kUnknownNotation;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c != '!' && c != '+' && c != '?') {
            m.errorCode = kUnknownNotation;
            return;
        }
        if (c != '+') continue;
        if (i == 0) {
            m.checkMark = true;
        } else if (i == 1 && s[0] == '+') {
            m.mateMark = true;
        } else {
            m.errorCode = kUnknownNotation;
            return;
        }
    }
}

// The body of a piece move: piece letter, optional qualifier, optional "x", target.
// Gives the position (from 1) of the target's rank digit, the last digit 1..8 of the token.
std::size_t ParsePieceBody(ParsedMove& m, std::string_view t) {
    std::size_t p = 0;
    for (std::size_t i = t.size(); i >= 1; --i) {
        if (IsRankDigit(t[i - 1])) {
            p = i;
            break;
        }
    }
    auto at = [&](std::size_t i) { return t[i - 1]; };  // positions from 1
    if (p < 3 || p > 5 || !IsFileLetter(at(p - 1))) {
        m.errorCode = kUnknownNotation;
        return p;
    }
    m.targetRank = Rank::OfDigit(at(p));
    m.targetFile = File::OfLetter(at(p - 1));
    if (p == 3) return p;
    if (at(p - 2) == 'x') {
        m.captureMark = true;
        if (p == 4) return p;
    } else if (p != 4) {
        m.errorCode = kUnknownNotation;
        return p;
    }
    const char q = at(2);
    if (IsRankDigit(q)) {
        m.sourceRank = Rank::OfDigit(q);
        m.qualifier = Qualifier::kRank;
    } else if (IsFileLetter(q)) {
        m.sourceFile = File::OfLetter(q);
        m.qualifier = Qualifier::kFile;
    } else {
        m.errorCode = kUnknownNotation;
    }
    return p;
}

}  // namespace

ParsedMove Position::parseToken(std::string_view token) const {
    const std::string_view t = token.substr(0, std::min<std::size_t>(token.size(), 8));
    const std::size_t len = t.size();
    ParsedMove m;
    m.side = sideToMove();
    if (len <= 1) {
        m.errorCode = kUnknownNotation;
        return m;
    }
    const char first = t[0];
    if (IsFileLetter(first)) {
        m.pieceKind = kPawn;
        m.sourceFile = File::OfLetter(first);
        if (t[1] == 'x') {
            if (len < 4) {
                m.errorCode = kUnknownNotation;
                return m;
            }
            m.captureMark = true;
            // Not validated here: a target off the board fails in resolution.
            m.targetFile = File::OfLetter(t[2]);
            m.targetRank = Rank::OfDigit(t[3]);
            if (len > 4) ParseSuffix(m, t.substr(4));
        } else {
            m.targetFile = m.sourceFile;
            m.targetRank = Rank::OfDigit(t[1]);
            if (len > 2) ParseSuffix(m, t.substr(2));
        }
    } else if (const Kind kind = PieceKind(first)) {
        m.pieceKind = kind;
        const std::size_t p = ParsePieceBody(m, t);
        // Read also after a body that failed: the code is the same.
        if (len > p) ParseSuffix(m, t.substr(p));
    } else if (first == 'O' || first == '0') {
        m.pieceKind = kCastlingPiece;
        std::size_t p = 0;
        if (t.substr(0, 5) == "O-O-O" || t.substr(0, 5) == "0-0-0") {
            m.castling = Castling::kQueenSide;
            p = 5;
        } else if (t.substr(0, 3) == "O-O" || t.substr(0, 3) == "0-0") {
            m.castling = Castling::kKingSide;
            p = 3;
        } else {
            m.errorCode = kUnknownNotation;
            return m;
        }
        if (len > p) ParseSuffix(m, t.substr(p));
    } else {
        m.errorCode = kUnknownNotation;
    }
    return m;
}

}  // namespace korva
