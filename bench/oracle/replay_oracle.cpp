// A differential record of the reader and the move notation, for changes that must not alter
// behaviour (speed work): two builds of this program, one from the code before the change and
// one from after, must print the same lines. bench/oracle/compare.sh builds both and
// compares them.
//
// For every game of every file named on the command line it replays each token and, at every
// position a game reaches, a large set of altered tokens (each character changed, dropped,
// doubled or swapped, marks added and removed, the move in long and coordinate notation,
// other tokens of the game, fixed oddities), and records for each the outcome: the result and
// code, and what the position shows: the board image with marks, key, halfmove count,
// castling flags and, for a token that played, the fields of the move made. A token that
// plays is taken back by replaying the game from the start. Each game's records go into one
// hash; a line per game. The reader is recorded as well: LoadGameFile's result, message and
// console text, every record and its moveText, ReadGame's outcomes one by one, for the files
// as they are and for altered copies of them (other line ends, inserted blanks, periods,
// brackets, glyphs, NULs).
//
// Usage: korva_replay_oracle [--level N] [--dump FILE GAME] file...
//   --level 0: real tokens only; 1: altered tokens at every 4th position; 2 (default): at
//   every position. --dump prints every record of one game (1-based) of one file as text.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "chess/position.h"
#include "console/console.h"
#include "console/error_reporter.h"
#include "console/files.h"
#include "console/scripted_console.h"
#include "gametext/game_reader.h"
#include "gametext/move_notation.h"

// The reader's interface before and after it read files as streams: ReadGame with
// out-parameters, or with its result as a value; the same lines are printed for either.
#if __has_include("gametext/line_source.h")
#define KORVA_READ_GAME_RESULT 1
#else
#define KORVA_READ_GAME_RESULT 0
#endif

namespace {

using namespace korva;

// A 64-bit hash fed with bytes.
class Hash {
  public:
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001B3ULL;
        }
    }
    void text(std::string_view s) {
        const uint64_t n = s.size();
        bytes(&n, sizeof n);
        bytes(s.data(), s.size());
    }
    template <typename T>
    void value(T v) {
        const auto w = static_cast<int64_t>(v);
        bytes(&w, sizeof w);
    }
    uint64_t get() const { return h_; }

  private:
    uint64_t h_ = 0xCBF29CE484222325ULL;
};

struct Options {
    int level = 2;
    std::string dumpFile;
    int dumpGame = 0;
};

Options gOptions;
bool gDumping = false;

// The oracle is built against the library of the revision it compares with (compare.sh), so
// it reaches the position and the move notation only through the functions of this part,
// which take either form of their interface: the position of public fields with the pending
// move they share, created with its error reporter, and the position whose steps give their
// MoveError and whose last move made is a value. Both give what a position shows.
namespace api {

template <typename P>
std::unique_ptr<P> MakePosition(ErrorReporter& reporter) {
    if constexpr (std::is_constructible_v<P, ErrorReporter&>) {
        return std::make_unique<P>(reporter);
    } else {
        return std::make_unique<P>();
    }
}

// ApplyMoveToken: 0 when the token played, else the code of its first failure.
template <typename P>
int Apply(P& p, std::string_view token) {
    if constexpr (requires(uint8_t & code) { ApplyMoveToken(p, token, code); }) {
        uint8_t code = 0;
        return ApplyMoveToken(p, token, code) ? 0 : code;
    } else {
        return ApplyMoveToken(p, token);
    }
}

// LoadGameFile: whether the file loaded, and the message when it did not.
template <typename R>
bool Load(R& reader, const std::string& name, std::string& message) {
    if constexpr (requires { reader.LoadGameFile(name, message); }) {
        return reader.LoadGameFile(name, message);
    } else if constexpr (requires { reader.LoadGameFile(name).error(); }) {
        const auto loaded = reader.LoadGameFile(name);
        message = loaded ? std::string() : loaded.error();
        return static_cast<bool>(loaded);
    } else {
        const auto failed = reader.LoadGameFile(name);
        message = failed ? *failed : std::string();
        return !failed;
    }
}

// Whether a token that did not play is an en-passant remark; the halfmove index is then one
// smaller.
template <typename Token>
bool Remark(int& halfmoveIndex, Token token) {
    if constexpr (requires { IsEnPassantRemark(token); }) {
        if (!IsEnPassantRemark(token)) return false;
        --halfmoveIndex;
        return true;
    } else {
        return IsEnPassantRemark(halfmoveIndex, token);
    }
}

// What the position shows: the halfmove count, the castling flags (White's, then Black's:
// castled, king moved, a-rook moved, h-rook moved) and the fields of the last move made
// (source file and rank, target file and rank, both from 1; error code, side, piece kind,
// promotion, qualifier, castling, capture mark, error flag, check mark, mate mark).
struct Shown {
    int halfmoves = 0;
    std::array<int, 8> flags{};
    std::array<int16_t, 14> move{};
};

template <typename P>
Shown Show(const P& p) {
    Shown s;
    if constexpr (requires { p.lastMove(); }) {
        s.halfmoves = p.halfmoveCount();
        for (int i = 0; i < 2; ++i) {
            const auto& f = p.castlingFlags(i == 0 ? kWhite : kBlack);
            const int at = 4 * i;
            s.flags[at] = f.castled;
            s.flags[at + 1] = f.kingMoved;
            s.flags[at + 2] = f.aRookMoved;
            s.flags[at + 3] = f.hRookMoved;
        }
        const auto& m = p.lastMove();
        s.move = {static_cast<int16_t>(m.sourceFile.index() + 1),
                  static_cast<int16_t>(m.sourceRank.index() + 1),
                  static_cast<int16_t>(m.targetFile.index() + 1),
                  static_cast<int16_t>(m.targetRank.index() + 1),
                  static_cast<int16_t>(m.errorCode),
                  static_cast<int16_t>(m.side),
                  static_cast<int16_t>(m.pieceKind),
                  static_cast<int16_t>(m.promotion),
                  static_cast<int16_t>(m.qualifier),
                  static_cast<int16_t>(m.castling),
                  static_cast<int16_t>(m.captureMark),
                  static_cast<int16_t>(m.errorCode != 0),
                  static_cast<int16_t>(m.checkMark),
                  static_cast<int16_t>(m.mateMark)};
    } else {
        s.halfmoves = p.halfmoveCount;
        for (int i = 0; i < 2; ++i) {
            const auto& f = p.castlingFlags[static_cast<std::size_t>(i)];
            const int at = 4 * i;
            s.flags[at] = f.castled;
            s.flags[at + 1] = f.kingMoved;
            s.flags[at + 2] = f.aRookMoved;
            s.flags[at + 3] = f.hRookMoved;
        }
        const auto& m = p.move;
        s.move = {m.sourceFile,  m.sourceRank, m.targetFile, m.targetRank, m.errorCode,
                  m.side,        m.pieceKind,  m.promotion,  m.qualifier,  m.castling,
                  m.captureMark, m.errorFlag,  m.checkMark,  m.mateMark};
    }
    return s;
}

}  // namespace api

// Everything observable after one call of ApplyMoveToken; the move made only when the token
// played.
void RecordOutcome(Hash& h, const Position& p, std::string_view token, bool threw, int code,
                   bool remark, int remarkIndex) {
    BoardImage image;
    BoardImage cleared;
    p.copyImage(image, false);
    p.copyImage(cleared, true);
    const bool ok = !threw && code == 0;
    const api::Shown shown = api::Show(p);
    h.text(token);
    h.value(threw);
    h.value(ok);
    h.value(code);
    h.value(remark);
    h.value(remarkIndex);
    h.bytes(image.data(), image.size());
    h.bytes(cleared.data(), cleared.size());
    h.value(p.positionKey());
    h.value(shown.halfmoves);
    for (int f : shown.flags) h.value(f);
    if (ok) {
        for (int16_t f : shown.move) h.value(f);
    }
    if (gDumping) {
        std::printf("  [%.*s] threw=%d ok=%d code=%d remark=%d/%d key=%u hm=%d move=",
                    static_cast<int>(token.size()), token.data(), threw, ok, code, remark,
                    remarkIndex, p.positionKey(), shown.halfmoves);
        if (ok) {
            for (int16_t f : shown.move) std::printf("%d,", f);
        }
        std::printf(" flags=");
        for (std::size_t i = 0; i < shown.flags.size(); ++i) {
            std::printf(i % 4 == 3 ? "%d " : "%d", shown.flags[i]);
        }
        std::printf("img=");
        Hash ih;
        ih.bytes(image.data(), image.size());
        std::printf("%016llx\n", static_cast<unsigned long long>(ih.get()));
    }
}

// Plays one token and records what it left. True when it played (or left the position in a
// state that must be rebuilt).
bool PlayAndRecord(Hash& h, Position& p, std::string_view token, int halfmoveIndex) {
    bool threw = false;
    int code = 0xEE;
    bool remark = false;
    int index = halfmoveIndex;
    try {
        code = api::Apply(p, token);
        remark = code != 0 && api::Remark(index, token);
    } catch (...) {
        threw = true;
    }
    RecordOutcome(h, p, token, threw, code, remark, index);
    return code == 0 || threw;
}

std::vector<std::string_view> Tokens(std::string_view moveText) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < moveText.size()) {
        std::size_t blank = moveText.find(' ', at);
        if (blank == std::string_view::npos) blank = moveText.size();
        if (blank > at) tokens.push_back(moveText.substr(at, blank - at));
        at = blank + 1;
    }
    return tokens;
}

// What the real token did, for its long forms.
struct MoveFacts {
    bool played = false;
    int pieceKind = 0;
    int sourceFile = 0, sourceRank = 0, targetFile = 0, targetRank = 0;
    int promotion = 0;
    int castling = 0;
    bool capture = false;
    std::string marks;  // the real token's trailing marks
};

std::string SquareName(int file, int rank) {
    std::string s;
    s.push_back(static_cast<char>('a' + file - 1));
    s.push_back(static_cast<char>('0' + rank));
    return s;
}

constexpr std::string_view kAlphabet = "abcdefgh12345678xNBRQKPOo0-+#=!?ep. 9i";

constexpr std::string_view kFixed[] = {
    "e.p",    "ep",      "e.p.",     "O-O#",     "exd",      "Ng1f3",  "0-0-0+", "O-O-O", "O-O",
    "0-0",    "0-0+",    "O-O++",    "o-o-o",    "ooo",      "000",    "oo",     "00",    "o-o",
    "OO",     "OOO",     "O-0",      "0-O-0",    "XYZ",      "",       "e",      "x",     "+",
    "Kxe2",   "h9",      "exd9",     "i4",       "e0",       "Qh5#",   "e1g1",   "e8g8",  "e1c1",
    "e8c8",   "0-0-0-0", "O-O-O-O+", "Nbd2",     "N1d2",     "Rfe1",   "R1e1",   "Qxf7#", "exd6ep",
    "ed",     "de",      "ab",       "hg",       "ed+",      "exd+",   "e8=Q",   "e8Q",   "exd8=Q",
    "a1=Q",   "h8N",     "Bb5+!",    "e4!?!",    "e4!!!",    "Rd1+++", "e2e4",   "e2-e4", "g1f3",
    "Ng1-f3", "e7e8Q",   "e3e4",     "12345678", "Nf3+!?!?", "ep.",    "0-0-0#", "Kd1d2", "Pe4",
    "P",      "N",       "Nx",       "Nxf",      "Nff3",     "Bxb5+",
};

class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(next() % n) : 0; }

  private:
    uint64_t s_;
};

// The altered tokens tried at one position.
std::vector<std::string> Variants(const std::vector<std::string_view>& tokens, std::size_t k,
                                  const MoveFacts& facts, Rng& rng, bool withFixed) {
    std::vector<std::string> out;
    const std::string t(tokens[k]);
    const std::size_t n = t.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::string d = t;
        d.erase(i, 1);
        out.push_back(d);
        std::string dup = t;
        dup.insert(i, 1, t[i]);
        out.push_back(dup);
        for (int r = 0; r < 3; ++r) {
            std::string c = t;
            c[i] = kAlphabet[rng.below(kAlphabet.size())];
            out.push_back(c);
        }
        if (i + 1 < n) {
            std::string s = t;
            std::swap(s[i], s[i + 1]);
            out.push_back(s);
        }
    }
    for (int r = 0; r < 3; ++r) {
        std::string s = t;
        s.insert(rng.below(n + 1), 1, kAlphabet[rng.below(kAlphabet.size())]);
        out.push_back(s);
    }
    for (std::string_view suffix :
         {"+", "++", "#", "ep", "e.p.", "!", "?", "!?", "+!", "=Q", "Q", "=N", "R+", "!!!"}) {
        out.push_back(t + std::string(suffix));
    }
    auto without = [&](char c) {
        std::string s;
        for (char x : t)
            if (x != c) s.push_back(x);
        return s;
    };
    out.push_back(without('x'));
    out.push_back(without('+'));
    out.push_back(without('#'));
    out.push_back(without('='));
    out.push_back(without('-'));
    {
        std::string s = without('+');
        if (s != t) out.push_back(s + "#");
    }
    {
        std::string lower = t;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out.push_back(lower);
        std::string zeros = t;
        for (char& c : zeros)
            if (c == 'O') c = '0';
        out.push_back(zeros);
        out.push_back("P" + t);
    }
    if (k > 0) out.emplace_back(tokens[k - 1]);
    for (std::size_t j = k + 1; j <= k + 3 && j < tokens.size(); ++j) out.emplace_back(tokens[j]);
    if (facts.played && facts.pieceKind >= 1 && facts.pieceKind <= 6) {
        static constexpr char kLetter[] = " PNBRQK";
        const std::string from = SquareName(facts.sourceFile, facts.sourceRank);
        const std::string to = SquareName(facts.targetFile, facts.targetRank);
        std::string promo;
        if (facts.promotion) promo.push_back(" PNBRQK"[facts.promotion]);
        const std::string& marks = facts.marks;
        out.push_back(from + to + promo);
        out.push_back(from + "-" + to + promo);
        out.push_back(from + "x" + to + promo);
        out.push_back(from + to + "=" + promo + marks);
        out.push_back(from + to + promo + marks);
        out.push_back(from + "-" + to + promo + "+");
        const std::string letter(1, kLetter[facts.pieceKind]);
        out.push_back(letter + from + to + promo + marks);
        out.push_back(letter + from + "-" + to + promo + marks);
        out.push_back(letter + from + "x" + to + promo + marks);
        if (facts.pieceKind == kPawn) {
            if (facts.sourceFile != facts.targetFile) {
                const char a = static_cast<char>('a' + facts.sourceFile - 1);
                const char b = static_cast<char>('a' + facts.targetFile - 1);
                out.push_back(std::string{a, b});
                out.push_back(std::string{a, 'x', b});
                out.push_back(std::string{a, b, '+'});
                out.push_back(std::string{a, b} + to.substr(1) + promo + marks);
                out.push_back(std::string{a, b} + to.substr(1) + "=" + promo + marks);
                out.push_back(std::string{a} + "x" + to + "=" + promo + marks);
                out.push_back(std::string{a} + to + "ep");
                out.push_back(std::string{a} + "x" + to + "ep");
            } else {
                out.push_back(to + "=" + promo + marks);
                out.push_back(to + marks + "=");
            }
        } else {
            const char file = static_cast<char>('a' + facts.sourceFile - 1);
            const char rank = static_cast<char>('0' + facts.sourceRank);
            const std::string x = facts.capture ? "x" : "";
            out.push_back(letter + to + marks);
            out.push_back(letter + "x" + to + marks);
            out.push_back(letter + std::string(1, file) + x + to + marks);
            out.push_back(letter + std::string(1, rank) + x + to + marks);
            out.push_back(letter + std::string(1, file) + to + marks);
            out.push_back(letter + std::string(1, rank) + "x" + to + marks);
            out.push_back(letter + x + to + "+");
            out.push_back(letter + x + to + "++");
            out.push_back(letter + x + to + "#");
            out.push_back(letter + x + to + "Q");
            out.push_back(std::string(1, static_cast<char>(letter[0] - 'A' + 'a')) + x + to);
        }
    }
    if (facts.played && facts.castling) {
        for (std::string_view c :
             {"O-O",   "O-O-O", "0-0",  "0-0-0",  "o-o",  "o-o-o", "oo",   "ooo",
              "00",    "000",   "OO",   "OOO",    "e1g1", "e8g8",  "e1c1", "e8c8",
              "Ke1g1", "Ke8c8", "O-O+", "0-0-0+", "O-O#", "OO+",   "000++"}) {
            out.emplace_back(c);
        }
    }
    if (withFixed) {
        for (std::string_view f : kFixed) out.emplace_back(f);
    }
    return out;
}

// Replays the game's tokens 0..k-1 from the initial position.
void Rebuild(Position& p, const std::vector<std::string_view>& tokens, std::size_t k) {
    p.reset();
    for (std::size_t j = 0; j < k; ++j) {
        api::Apply(p, tokens[j]);
    }
}

// One game: every token, and at the positions the level asks for, the altered ones.
uint64_t ReplayGame(Position& p, std::string_view moveText, int level, uint64_t seed) {
    Hash h;
    const std::vector<std::string_view> tokens = Tokens(moveText);
    h.value(tokens.size());
    // First the real tokens alone, to learn what each move was.
    std::vector<MoveFacts> facts(tokens.size());
    p.reset();
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        MoveFacts& f = facts[k];
        const int before = api::Show(p).halfmoves;
        PlayAndRecord(h, p, tokens[k], static_cast<int>(k) + 1);
        const api::Shown shown = api::Show(p);
        f.played = shown.halfmoves != before;
        if (!f.played) continue;
        const std::array<int16_t, 14>& m = shown.move;
        f.sourceFile = m[0];
        f.sourceRank = m[1];
        f.targetFile = m[2];
        f.targetRank = m[3];
        f.pieceKind = m[6];
        f.promotion = m[7];
        f.castling = m[9];
        f.capture = m[10] != 0;
        f.marks = m[13] ? "++" : m[12] ? "+" : "";
    }
    if (level == 0) return h.get();
    Rng rng(seed);
    p.reset();
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (level >= 2 || k % 4 == 0) {
            const bool withFixed = level >= 2 ? k % 3 == 0 : true;
            for (const std::string& v : Variants(tokens, k, facts[k], rng, withFixed)) {
                if (PlayAndRecord(h, p, v, static_cast<int>(k) + 1)) Rebuild(p, tokens, k);
            }
        }
        PlayAndRecord(h, p, tokens[k], static_cast<int>(k) + 1);
    }
    return h.get();
}

// The console for the reader: Enter at every notice, the text it wrote kept.
struct ReaderConsole {
    ScriptedConsole console;
    ConsoleBinding binding{console};
    void topUp() {
        while (console.pendingInput() < 20000) console.addLine("");
    }
};

// ReadGame one game after another, as the key line reads one game.
void RecordReadGames(Hash& h, const std::string& bytes) {
    LineSource file(bytes);
    ReaderBuffers buffers;
    PrepareReader(buffers);
#if !KORVA_READ_GAME_RESULT
    int32_t lines = 0;
#endif
    for (int n = 0; n < 50000; ++n) {
#if KORVA_READ_GAME_RESULT
        ReadGameResult read = ReadGame(file, buffers);
        const bool ok = read.game.has_value();
        const bool atEnd = read.atEnd;
        const int reason = read.reason;
        const int64_t lines = read.lines;
        GameRecord record = ok ? std::move(*read.game) : GameRecord();
#else
        GameRecord record;
        bool atEnd = false;
        int reason = 0;
        const bool ok = ReadGame(file, buffers, lines, record, atEnd, reason);
#endif
        h.value(ok);
        h.value(atEnd);
        h.value(reason);
        h.value(lines);
        if (ok) {
            h.text(record.gameText);
            h.value(record.moveStart);
            h.value(record.moveLength);
            h.text(ExtractMoveText(record));
            h.value(record.held);
            h.text(record.gameText);
        }
        if (atEnd) break;
    }
    ReleaseReader(buffers);
}

// ReadGames into the index with a limit, then every record's moveText; the moveTexts are
// given back for the replay. (The records' texts are recorded through ReadGame above.)
std::vector<std::string> RecordIndex(Hash& h, ReaderConsole& rc, GameReader& reader,
                                     const std::string& bytes, int limit) {
    rc.topUp();
    rc.console.clearOutput();
    LineSource file(bytes);
    bool ok = false;
    bool threw = false;
    try {
        ok = reader.ReadGames(file, limit);
    } catch (...) {
        threw = true;
    }
    h.value(ok);
    h.value(threw);
    h.text(rc.console.output());
    h.value(reader.recordCount());
    std::vector<std::string> moveTexts;
    for (int i = 1; i <= reader.recordCount(); ++i) {
        moveTexts.push_back(reader.ExtractMoveText(i));
        h.text(moveTexts.back());
        h.text(reader.ExtractMoveText(i));  // a second extraction gives nothing
    }
    reader.ReleaseGameFile();
    h.value(reader.recordCount());
    return moveTexts;
}

// Altered copies of a file's bytes for the reader. The lines are first given line feeds
// alone, then other line ends, blanks, joined lines or scattered characters.
std::string Altered(const std::string& source, int variant) {
    std::string bytes;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
        bytes.push_back(source[i]);
    }
    Rng rng(static_cast<uint64_t>(variant) * 7919 + 17);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    switch (variant) {
        case 0:  // line feeds
            return bytes;
        case 1:  // CR LF line ends
            for (char c : bytes) {
                if (c == '\n') out.push_back('\r');
                out.push_back(c);
            }
            return out;
        case 2:  // CR line ends
            for (char c : bytes) out.push_back(c == '\n' ? '\r' : c);
            return out;
        case 3:  // tabs and runs of blanks for blanks, blanks around periods
            for (char c : bytes) {
                if (c == ' ') {
                    const std::size_t r = rng.below(6);
                    out += r == 0 ? "\t" : r == 1 ? "  " : r == 2 ? " \t " : " ";
                } else if (c == '.') {
                    const std::size_t r = rng.below(5);
                    out += r == 0 ? " . " : r == 1 ? " ." : r == 2 ? ". " : ".";
                } else {
                    out.push_back(c);
                }
            }
            return out;
        case 4:  // lines joined into long ones (games past 7000 characters), blank lines
            for (char c : bytes) {
                if (c == '\n') {
                    const std::size_t r = rng.below(10);
                    out += r < 6 ? " " : r == 6 ? "\n\n" : r == 7 ? "\n \t \n" : "\n";
                } else {
                    out.push_back(c);
                }
            }
            return out;
        case 5:  // comments, glyphs and remarks after blanks
            for (char c : bytes) {
                out.push_back(c);
                if (c != ' ') continue;
                const std::size_t r = rng.below(60);
                static constexpr std::string_view kInserts[] = {
                    "{a comment} ", "(1... e5 2. Nf3) ",
                    "$14 ",         "{nested (a [b] c) d} ",
                    "$1$2 ",        "e.p. ",
                    "ep ",          "{open ",
                    "} ",           "(3. d4 {x) y} z) ",
                    "[%clk 0:01] ", "$3) ",
                    "e.p ",         "e.p.Nf6 ",
                    "0-0 ",         "12... ",
                    "1. ",          "11 ",
                    "{1-0} ",       "$",
                };
                if (r < std::size(kInserts)) out += kInserts[r];
            }
            return out;
        default: {  // characters the reader treats specially, scattered
            static constexpr std::string_view kSpecial = " \t.\r\n{}()[]$;10-*/2e.pN ";
            const std::size_t rate = variant == 6 ? 300 : variant == 7 ? 900 : 2500;
            for (char c : bytes) {
                const std::size_t r = rng.below(rate);
                if (r == 0) {
                    out.push_back(kSpecial[rng.below(kSpecial.size())]);
                    out.push_back(c);
                } else if (r == 1) {
                    // dropped
                } else if (r == 2 && rng.below(20) == 0) {
                    out.push_back('\0');
                    out.push_back(c);
                } else if (r == 3) {
                    out += rng.below(2) ? "1-0" : rng.below(2) ? " Draw" : "$12 ";
                    out.push_back(c);
                } else {
                    out.push_back(c);
                }
            }
            // Ctrl-Z ends the file: once, near the end.
            if (variant == 8 && out.size() > 1000)
                out.insert(out.size() - out.size() / 20, 1, '\x1A');
            return out;
        }
    }
}

std::string Hex(uint64_t v) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

int Run(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--level" && i + 1 < argc) {
            gOptions.level = std::atoi(argv[++i]);
        } else if (a == "--dump" && i + 2 < argc) {
            gOptions.dumpFile = argv[++i];
            gOptions.dumpGame = std::atoi(argv[++i]);
        } else {
            files.push_back(a);
        }
    }
    ReaderConsole rc;
    ErrorReporter reporter;
    const std::unique_ptr<Position> made = api::MakePosition<Position>(reporter);
    Position& position = *made;
    for (const std::string& name : files) {
        std::string bytes;
        int code = 0;
        if (!ReadWholeFile(name, bytes, code)) {
            std::printf("%s: cannot read (%d)\n", name.c_str(), code);
            continue;
        }
        std::string base = name.substr(name.rfind('/') + 1);
        // The file through LoadGameFile.
        {
            Hash h;
            GameReader reader;
            rc.topUp();
            rc.console.clearOutput();
            std::string message;
            const bool ok = api::Load(reader, name, message);
            h.value(ok);
            h.text(message);
            h.text(rc.console.output());
            h.value(reader.recordCount());
            for (int i = 1; i <= reader.recordCount(); ++i) h.text(reader.ExtractMoveText(i));
            std::printf("%s load %s games=%d\n", base.c_str(), Hex(h.get()).c_str(),
                        reader.recordCount());
        }
        // Games one by one, then the index with small limits.
        {
            Hash h;
            RecordReadGames(h, bytes);
            GameReader reader;
            for (int limit : {1, 7}) RecordIndex(h, rc, reader, bytes, limit);
            std::printf("%s readgame %s\n", base.c_str(), Hex(h.get()).c_str());
        }
        // The games replayed, altered tokens and all.
        {
            Hash h;
            GameReader reader;
            const std::vector<std::string> moveTexts =
                RecordIndex(h, rc, reader, bytes, kMaxGamesPerFile);
            std::printf("%s index %s\n", base.c_str(), Hex(h.get()).c_str());
            for (std::size_t g = 0; g < moveTexts.size(); ++g) {
                gDumping =
                    gOptions.dumpFile == base && gOptions.dumpGame == static_cast<int>(g) + 1;
                if (gDumping) std::printf("game %zu: %s\n", g + 1, moveTexts[g].c_str());
                const uint64_t gh = ReplayGame(position, moveTexts[g], gOptions.level, g + 1);
                std::printf("%s game %zu %s\n", base.c_str(), g + 1, Hex(gh).c_str());
            }
            gDumping = false;
        }
        // Altered copies of the file: the reader, and their games replayed as they come.
        const std::string slice = bytes.substr(0, std::min<std::size_t>(bytes.size(), 400000));
        for (int variant = 0; variant < 9; ++variant) {
            const std::string altered = Altered(slice, variant);
            Hash h;
            RecordReadGames(h, altered);
            GameReader reader;
            const std::vector<std::string> moveTexts =
                RecordIndex(h, rc, reader, altered, kMaxGamesPerFile);
            Hash replay;
            for (std::size_t g = 0; g < moveTexts.size(); ++g) {
                replay.value(ReplayGame(position, moveTexts[g], 0, g + 1));
            }
            std::printf("%s altered %d reader %s replay %s games=%zu\n", base.c_str(), variant,
                        Hex(h.get()).c_str(), Hex(replay.get()).c_str(), moveTexts.size());
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::printf("exception: %s\n", e.what());
    } catch (...) {
        std::printf("exception\n");
    }
    return 1;
}
