// Reading one move token in the strict algebraic notation into the pending move. Only the
// text is looked at; whether the move can be played is decided by the later steps.

#include "chess/move_error.h"
#include "chess/position.h"

namespace korva {

namespace {

uint8_t PromotionKind(char c) {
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
            return 0;
    }
}

uint8_t PieceKind(char c) {
    switch (c) {
        case 'N':
            return kKnight;
        case 'B':
            return kBishop;
        case 'R':
            return kRook;
        case 'Q':
            return kQueen;
        case 'K':
            return kKing;
        default:
            return 0;
    }
}

void Fail(ParsedMove& m) {
    m.errorCode = kUnknownNotation;
    m.errorFlag = 1;
}

// The characters after the body: an optional promotion letter, then at most three marks
// from "+", "!" and "?", not all three the same; "+" first announces check, "++" mate.
void ParseSuffix(ParsedMove& m, std::string_view s) {
    if (s.empty()) return;
    if (uint8_t promotion = PromotionKind(s[0])) {
        m.promotion = promotion;
        if (s.size() == 1) return;
        s.remove_prefix(1);
    }
    const std::size_t n = s.size();
    if (n >= 4 || (n == 3 && s[0] == s[1] && s[1] == s[2])) {
        Fail(m);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c != '!' && c != '+' && c != '?') {
            Fail(m);
            return;
        }
        if (c != '+') continue;
        if (i == 0) {
            m.checkMark = 1;
        } else if (i == 1 && s[0] == '+') {
            m.mateMark = 1;
        } else {
            Fail(m);
            return;
        }
    }
}

// The body of a piece move: piece letter, optional qualifier, optional "x", target.
// Gives the position (from 1) of the target's rank digit, the last digit 1..8 of the token.
std::size_t ParsePieceBody(ParsedMove& m, std::string_view t) {
    const std::size_t len = t.size();
    std::size_t p = 0;
    for (std::size_t i = len; i >= 1; --i) {
        if (IsRankDigit(t[i - 1])) {
            p = i;
            break;
        }
    }
    auto at = [&](std::size_t i) { return t[i - 1]; };  // positions from 1
    if (p < 3 || p > 5) {
        Fail(m);
        return p;
    }
    if (!IsFileLetter(at(p - 1))) {
        Fail(m);
        return p;
    }
    m.targetRank = static_cast<int16_t>(at(p) - '0');
    m.targetFile = static_cast<int16_t>(at(p - 1) - 'a' + 1);
    if (p == 3) return p;
    if (at(p - 2) == 'x') {
        m.captureMark = 1;
        if (p == 4) return p;
    } else if (p != 4) {
        Fail(m);
        return p;
    }
    char q = at(2);
    if (IsRankDigit(q)) {
        m.sourceRank = static_cast<int16_t>(q - '0');
        m.qualifier = 1;
    } else if (IsFileLetter(q)) {
        m.sourceFile = static_cast<int16_t>(q - 'a' + 1);
        m.qualifier = 2;
    } else {
        Fail(m);
    }
    return p;
}

}  // namespace

bool Position::parseToken(std::string_view token) {
    const std::string_view t = token.substr(0, std::min<std::size_t>(token.size(), 8));
    const std::size_t len = t.size();
    ParsedMove& m = move;
    m.side = (halfmoveCount % 2 == 0) ? kWhite : kBlack;
    m.pieceKind = 0;
    m.sourceFile = 0;
    m.sourceRank = 0;
    m.targetFile = 0;
    m.targetRank = 0;
    m.qualifier = 0;
    m.captureMark = 0;
    m.promotion = 0;
    m.castling = 0;
    m.errorFlag = 0;
    m.errorCode = 0;
    m.checkMark = 0;
    m.mateMark = 0;

    if (len <= 1) {
        Fail(m);
        return false;
    }
    const char first = t[0];
    if (IsFileLetter(first)) {
        m.pieceKind = kPawn;
        m.sourceFile = static_cast<int16_t>(first - 'a' + 1);
        if (t[1] == 'x') {
            if (len < 4) {
                Fail(m);
                return false;
            }
            m.captureMark = 1;
            // Not validated here: a target off the board fails in resolution.
            m.targetFile = static_cast<int16_t>(t[2] - 'a' + 1);
            m.targetRank = static_cast<int16_t>(t[3] - '0');
            if (len > 4) ParseSuffix(m, t.substr(4));
        } else {
            m.targetFile = m.sourceFile;
            m.targetRank = static_cast<int16_t>(t[1] - '0');
            if (len > 2) ParseSuffix(m, t.substr(2));
        }
    } else if (uint8_t kind = PieceKind(first)) {
        m.pieceKind = kind;
        std::size_t p = ParsePieceBody(m, t);
        if (len > p) ParseSuffix(m, t.substr(p));
    } else if (first == 'O' || first == '0') {
        m.pieceKind = kCastlingPiece;
        std::size_t p = 0;
        if (t.substr(0, 5) == "O-O-O" || t.substr(0, 5) == "0-0-0") {
            m.castling = 2;
            p = 5;
        } else if (t.substr(0, 3) == "O-O" || t.substr(0, 3) == "0-0") {
            m.castling = 1;
            p = 3;
        } else {
            Fail(m);
            return false;
        }
        if (len > p) ParseSuffix(m, t.substr(p));
    } else {
        Fail(m);
        return false;
    }
    return m.errorFlag == 0;
}

}  // namespace korva
