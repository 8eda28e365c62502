// The lenient door through which every move token of a game reaches the position. A token
// is first tried exactly as written; when a step fails, the token is rewritten according to
// the code of the failure and tried again, and as a last resort coordinate and long
// notation (e2e4, Ng1f3, exd) are turned into the strict form. Every rewrite works on a copy
// of at most 8 characters held in place, so no token costs an allocation.

#include "gametext/move_notation.h"

#include <algorithm>
#include <array>

#include "chess/broken_invariant.h"
#include "chess/move_error.h"
#include "chess/position.h"

namespace korva {

namespace {

// A move token of at most 8 characters. Positions count from 1; a position past the end
// reads as '\0'. An insertion that would make the token longer than 8 characters loses the
// characters beyond the 8th.
class Token {
  public:
    static constexpr int kMax = 8;

    explicit Token(std::string_view text) {
        len_ = static_cast<int>(std::min<std::size_t>(text.size(), kMax));
        for (int i = 0; i < len_; ++i)
            chars_[static_cast<std::size_t>(i)] = text[static_cast<std::size_t>(i)];
    }

    int size() const { return len_; }
    char operator[](int pos) const {
        return pos >= 1 && pos <= len_ ? chars_[static_cast<std::size_t>(pos - 1)] : '\0';
    }
    std::string_view view() const {
        return std::string_view(chars_.data(), static_cast<std::size_t>(len_));
    }
    bool operator==(const Token& other) const { return view() == other.view(); }

    void insert(int pos, char c) {
        pos = std::clamp(pos, 1, len_ + 1);
        if (pos > kMax) return;
        std::array<char, kMax> out{};
        std::size_t n = 0;
        for (int i = 1; i < pos; ++i) out[n++] = (*this)[i];
        out[n++] = c;
        for (int i = pos; i <= len_ && n < kMax; ++i) out[n++] = (*this)[i];
        chars_ = out;
        len_ = static_cast<int>(n);
    }
    void append(char c) { insert(len_ + 1, c); }
    void erase(int pos, int count = 1) {
        if (pos < 1 || pos > len_) return;
        count = std::min(count, len_ - pos + 1);
        for (int i = pos - 1; i + count < len_; ++i) {
            chars_[static_cast<std::size_t>(i)] = chars_[static_cast<std::size_t>(i + count)];
        }
        len_ -= count;
    }
    // The position of the first occurrence of text, or 0.
    int find(std::string_view text) const {
        const std::size_t at = view().find(text);
        return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
    }
    bool eraseFirst(std::string_view text) {
        const int at = find(text);
        if (at == 0) return false;
        erase(at, static_cast<int>(text.size()));
        return true;
    }
    // Replaces the first pair "cc" by "c-c", as long as one is left.
    void spreadPairs(char c) {
        const char pair[2] = {c, c};
        // Each replacement moves the first pair at least one place to the right.
        for (int at = find(std::string_view(pair, 2)); at != 0;
             at = find(std::string_view(pair, 2))) {
            insert(at + 1, '-');
        }
    }
    void replaceAll(char from, char to) {
        for (int i = 0; i < len_; ++i) {
            if (chars_[static_cast<std::size_t>(i)] == from)
                chars_[static_cast<std::size_t>(i)] = to;
        }
    }
    // A square reference (file letter, then rank digit) starts at pos.
    bool squareAt(int pos) const {
        return IsFileLetter((*this)[pos]) && IsRankDigit((*this)[pos + 1]);
    }

  private:
    std::array<char, kMax> chars_{};
    int len_ = 0;
};

// The longest chain of repairs one token can need is a handful of steps; the limit only
// guards against a chain that would not end.
constexpr int kMaxRepairDepth = 16;

// How trying a token through the three steps ended: kNoMoveError when the move was made;
// for kArbitrarySource also the pieces that could make it.
struct Attempt {
    MoveError code = kNoMoveError;
    Candidates candidates;
};

class MoveNotation {
  public:
    explicit MoveNotation(Position& p) : p_(p) {}

    Attempt tryToken(const Token& t) {
        ParsedMove move = p_.parseToken(t.view());
        if (move.errorCode != kNoMoveError) return {move.errorCode, {}};
        if (const MoveError e = p_.resolveMove(move); e != kNoMoveError) {
            return {e, move.candidates};
        }
        return {p_.makeMove(move), {}};
    }

    bool repairAndApply(const Attempt& failure, Token t, int depth = 0);
    bool applyLongNotation(Token t);

  private:
    bool tryCandidates(const Token& t, const Candidates& candidates);
    bool tryQualifier(const Token& q, int depth);
    bool applyWithOneRepair(const Token& t);
    int findCaptureRank(const BoardImage& image, int maxVictim, Side side, int a, int b) const;

    Position& p_;
};

bool MoveNotation::repairAndApply(const Attempt& failure, Token t, int depth) {
    if (depth > kMaxRepairDepth) return false;
    const Token before = t;
    switch (failure.code) {
        case kUnknownNotation:
            if (t.size() < 3 && t[1] != '0' && t[1] != 'O' && t[1] != 'o') return false;
            if (IsFileLetter(t[1]) && IsFileLetter(t[2]) && IsRankDigit(t[3])) {
                // A pawn capture written without "x" (ed5), perhaps with "=" before the
                // promotion letter (ed8=Q becomes exd8Q).
                t.insert(2, 'x');
                if (t[t.size() - 1] == '=') t.erase(t.size() - 1);
            } else if (t[1] == 'o' || t[1] == '0' || t[1] == 'O') {
                // Castling: its hyphens set (o-o and ooo become 0-0 and 0-0-0), then a mate
                // mark written as for any other move goes; the repairs for the check and the
                // mate give the move the marks it calls for.
                if (t[1] == 'o') t.replaceAll('o', '0');
                t.spreadPairs(t[1]);
                t.eraseFirst("#");
            } else {
                bool changed = t.eraseFirst("#");
                changed |= t.eraseFirst("ep");
                changed |= t.eraseFirst("=");
                if (!changed) return false;
            }
            break;
        case kUnannouncedCapture: {
            // The target square, found from the right, gets the capture mark before it.
            int at = 0;
            for (int pos = t.size() - 1; pos >= 2 && at == 0; --pos) {
                if (t.squareAt(pos)) at = pos;
            }
            if (at == 0) return false;
            t.insert(at, 'x');
            break;
        }
        case kUnnecessaryQualification:
            if (IsRankDigit(t[3])) {
                t.erase(3);
            } else if (IsRankDigit(t[2]) || IsFileLetter(t[2])) {
                t.erase(2);
            } else {
                t = Token("XXX");  // can never play: the repair fails
            }
            break;
        case kArbitrarySource:
            return tryCandidates(t, failure.candidates);
        case kCheckNotIndicated: {
            // The target square, found from the left; the check mark goes after it, or after
            // the promotion letter that follows it.
            int at = 0;
            for (int pos = 2; pos <= t.size() && at == 0; ++pos) {
                if (IsFileLetter(t[pos - 1]) && t[pos] >= '1' && t[pos] <= '9') at = pos;
            }
            if (at != 0) {
                const char next = t[at + 1];
                if (at == t.size()) {
                    t.append('+');
                } else if (next == 'B' || next == 'N' || next == 'Q' || next == 'R') {
                    t.insert(at + 2, '+');
                } else {
                    t.insert(at + 1, '+');
                }
            } else if (t.view().substr(0, 3) == "0-0" || t.view().substr(0, 3) == "O-O") {
                t.insert(t.size() >= 5 ? 6 : 4, '+');  // after the castling body
            } else {
                return false;
            }
            break;
        }
        case kKingNotChecked:
            // A check mark the move does not bear out goes ("++" before a single "+"); the
            // repairs for the check and the mate then give the move the marks it calls for.
            if (!t.eraseFirst("++") && !t.eraseFirst("+")) return false;
            break;
        case kUnannouncedMate: {
            const int at = t.find("+");
            // A mate is only found after a check mark was accepted.
            if (at == 0) LogicError(7777);
            t.insert(at, '+');
            break;
        }
        default:
            return false;
    }
    // A rewrite that changes nothing would fail again the same way.
    if (t == before) return false;

    ParsedMove move = p_.parseToken(t.view());
    if (move.errorCode != kNoMoveError) return false;
    if (const MoveError e = p_.resolveMove(move); e != kNoMoveError) {
        return repairAndApply({e, move.candidates}, t, depth + 1);
    }
    if (const MoveError e = p_.makeMove(move); e != kNoMoveError) {
        return repairAndApply({e, {}}, t, depth + 1);
    }
    return true;
}

// Two pieces of the named kind can make the move: each is tried with its qualifier, the
// file letter when they stand on different files, else the rank digit.
bool MoveNotation::tryCandidates(const Token& t, const Candidates& candidates) {
    if (candidates.count != 2) return false;
    const Square first = candidates.squares[0];
    const Square second = candidates.squares[1];
    const bool byFile = first.file() != second.file();
    for (const Square c : {first, second}) {
        Token q = t;
        q.insert(2, byFile ? c.file().letter() : c.rank().digit());
        if (tryQualifier(q, 0)) return true;
    }
    return false;
}

// A qualifier taken from the candidates always resolves: anything else is an inconsistency.
// A qualified move gets the marks it calls for: its check mark when it gives check, none
// when it was marked "+" and gives no check.
bool MoveNotation::tryQualifier(const Token& q, int depth) {
    ParsedMove move = p_.parseToken(q.view());
    if (move.errorCode != kNoMoveError || p_.resolveMove(move) != kNoMoveError) {
        throw BrokenInvariant("9---Logic", 666, 8324);
    }
    const MoveError e = p_.makeMove(move);
    if (e == kCheckNotIndicated || e == kKingNotChecked)
        return repairAndApply({e, {}}, q, depth + 1);
    return e == kNoMoveError;
}

bool MoveNotation::applyWithOneRepair(const Token& t) {
    const Attempt attempt = tryToken(t);
    return attempt.code == kNoMoveError || repairAndApply(attempt, t);
}

// The rank j of the target of a pawn capture from file a onto file b: the first pair of the
// pawn's rank i and j, both 2..7 and one apart, with a pawn of side on (a, i) and a victim
// of the other side on (b, j): a piece up to maxVictim, or a marked square. The direction in
// which the pawn moves is not looked at; a wrong pick fails when it is played.
int MoveNotation::findCaptureRank(const BoardImage& image, int maxVictim, Side side, int a,
                                  int b) const {
    auto square = [&](int file, int rank) {
        return &image[static_cast<std::size_t>((rank - 1) * 24 + (file - 1) * 3)];
    };
    for (int i = 2; i <= 7; ++i) {
        const uint8_t* pawn = square(a, i);
        if (pawn[0] != kPawn || pawn[1] != side) continue;
        for (int j = 2; j <= 7; ++j) {
            if (i - j != 1 && j - i != 1) continue;
            const uint8_t* victim = square(b, j);
            const bool isVictim = (victim[0] >= 1 && victim[0] <= maxVictim) || victim[2] != 0;
            if (isVictim && victim[1] != side) return j;
        }
    }
    return 0;
}

bool MoveNotation::applyLongNotation(Token t) {
    enum class Form { Coordinate, PieceLong, PawnFile };
    Form form;
    if (IsFileLetter(t[1]) && IsRankDigit(t[2]) && (t.squareAt(3) || t.squareAt(4))) {
        if (!t.squareAt(3)) t.erase(3);  // the separator of e2-e4 or e2xe4
        form = Form::Coordinate;
    } else if (std::string_view("BKNPQR").find(t[1]) != std::string_view::npos && t.size() >= 3 &&
               t.squareAt(2)) {
        int at = 0;
        for (int pos = 4; pos <= t.size() - 1 && at == 0; ++pos) {
            if (t.squareAt(pos)) at = pos;
        }
        if (at == 0) return false;
        if (at == 5) t.erase(4);  // Ng1-f3
        form = Form::PieceLong;
    } else if ((t.size() == 2 || t.size() == 3) && IsFileLetter(t[1])) {
        if (t.size() == 3) {
            if (t[2] == 'x') {
                if (!IsFileLetter(t[3])) return false;
                t.erase(2);
            } else {
                if (t[3] != '+') return false;
                t.erase(3);
            }
        }
        if (!IsFileLetter(t[2]) || (t[2] - t[1] != 1 && t[1] - t[2] != 1)) return false;
        form = Form::PawnFile;
    } else {
        return false;
    }
    t.eraseFirst("=");

    Token remembered = t;
    if (form == Form::Coordinate) {
        BoardImage image;
        p_.copyImage(image, true);
        const int file = t[1] - 'a' + 1;
        const int rank = t[2] - '0';
        const uint8_t kind = image[static_cast<std::size_t>((rank - 1) * 24 + (file - 1) * 3)];
        static constexpr char kLetters[] = "  NBRQ";
        switch (kind) {
            case kEmpty:
                return false;  // not at source
            case kPawn:
                if (t[1] == t[3]) {
                    t.erase(1, 2);  // an advance: e2e4 becomes e4
                } else {
                    t.erase(2);  // a capture: e4d5 becomes ed5
                }
                break;
            case kKnight:
            case kBishop:
            case kRook:
            case kQueen:
                t.erase(2);
                t.insert(1, kLetters[kind]);  // g1f3 becomes Ngf3
                break;
            case kKing: {
                const std::string_view body = t.view().substr(0, 4);
                if (body == "e1g1" || body == "e8g8") {
                    t = Token("0-0");
                } else if (body == "e1c1" || body == "e8c8") {
                    t = Token("0-0-0");
                } else {
                    t.erase(2);
                    t.insert(1, 'K');  // e1f1 becomes Kef1
                }
                break;
            }
            default:
                return false;
        }
    } else if (form == Form::PieceLong) {
        t.erase(3);  // the source rank: Ng1f3 becomes Ngf3
    } else {
        if (t[2] != 'x') t.insert(2, 'x');
        BoardImage image;
        p_.copyImage(image, false);
        const Side side = p_.sideToMove();
        const int a = t[1] - 'a' + 1;
        const int b = t[3] - 'a' + 1;
        int rank = findCaptureRank(image, kPawn, side, a, b);
        if (rank == 0) rank = findCaptureRank(image, kQueen, side, a, b);
        if (rank == 0) return false;  // invalid indices
        t.append(static_cast<char>('0' + rank));
    }

    if (applyWithOneRepair(t)) return true;
    if (form != Form::PieceLong) return false;
    remembered.erase(2);  // the source file instead: Ng1f3 becomes N1f3
    return applyWithOneRepair(remembered);
}

}  // namespace

namespace {

// The repairs and the long notation, for a token whose plain attempt failed.
[[gnu::noinline]] MoveError RepairToken(Position& position, std::string_view cut,
                                        const Attempt& first) {
    MoveNotation notation(position);
    const Token t(cut);
    if (notation.repairAndApply(first, t)) return kNoMoveError;
    if ((first.code == kUnknownNotation || first.code == kInvalidIndices) &&
        notation.applyLongNotation(t)) {
        return kNoMoveError;
    }
    return first.code;
}

}  // namespace

MoveError ApplyTokenByRepairs(Position& position, std::string_view cut) {
    // The plain attempt, on the caller's text: most tokens need nothing else.
    const Attempt plain = MoveNotation(position).tryToken(Token(cut));
    if (plain.code == kNoMoveError) return kNoMoveError;
    return RepairToken(position, cut, plain);
}

MoveError ApplyUncommonToken(Position& position, std::string_view cut) {
    // A common move marked "#" (Qxf7#): the repairs drop the "#", and by the failures that
    // follow play the move as it stands when it gives no check, else with "+" when it does not
    // mate, else with "++": the marks the move calls for, which the common move gives at once.
    const std::size_t n = cut.size();
    if (n >= 3 && cut[n - 1] == '#' && IsRankDigit(cut[n - 2]) &&
        position.playCommonMoveWithDueMarks(cut.substr(0, n - 1))) {
        return kNoMoveError;
    }
    return ApplyTokenByRepairs(position, cut);
}

}  // namespace korva
