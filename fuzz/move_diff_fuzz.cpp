// Any token at any position reached by the sample games, played by the short ways and by the
// general ones, leaves the same position. The input's first three bytes pick one of the
// positions (every position of the sample collections' games, made once at start-up), the
// rest is the token, cut to 8 characters as every token of a game is. Compared, each time:
//   - the common move first, then the three steps when it refuses (what a run does), against
//     the three steps alone: the result and error code, the board image with its mark, the
//     key, the halfmove count, the castling flags and the move that made the position; a
//     refused common move leaves the position exactly as it was; after a move made, the
//     game's next token on both shows that what the position keeps for the next move agrees;
//   - a common move without marks played with the marks it calls for, against the first of
//     the token, the token with "+" and with "++" that the common move plays, and that one
//     against the three steps;
//   - ApplyMoveToken, with its short ways, against ApplyTokenByRepairs alone.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "chess/broken_invariant.h"
#include "chess/position.h"
#include "fuzz_support.h"
#include "gametext/move_notation.h"

using namespace korva;

namespace {

// A position of a sample game and the token the game played next there (empty at its end).
struct Reached {
    Position position;
    std::string next;
};

std::vector<Reached> g_positions;

// Everything a position shows.
struct Shown {
    BoardImage image{};
    uint16_t key = 0;
    int halfmoves = 0;
    std::array<CastlingFlags, 2> castling{};
    ParsedMove lastMove;
    bool operator==(const Shown&) const = default;
};

Shown State(const Position& p) {
    Shown s;
    p.copyImage(s.image, false);
    s.key = p.positionKey();
    s.halfmoves = p.halfmoveCount();
    s.castling = {p.castlingFlags(kWhite), p.castlingFlags(kBlack)};
    s.lastMove = p.lastMove();
    return s;
}

// Keeps every position of every sample game, replayed as a run replays them.
void LoadPositions() {
    for (const std::vector<std::string>& game : fuzz::SampleGameTokens()) {
        Position position;
        for (const std::string& token : game) {
            g_positions.push_back({position, token});
            if (ApplyMoveToken(position, token) != kNoMoveError) {
                if (!IsEnPassantRemark(token)) break;  // the game ends where the run stops it
            }
        }
        g_positions.push_back({position, std::string()});
    }
}

// The way a run plays a token at the level of the position: the common move, else the three
// steps.
MoveError CommonFirst(Position& p, std::string_view token) {
    return p.playCommonMove(token) ? kNoMoveError : p.playToken(token);
}

void CompareSteps(const Reached& reached, std::string_view token) {
    Position common = reached.position;
    Position steps = reached.position;
    const Shown before = State(common);
    const bool inOneStep = common.playCommonMove(token);
    if (!inOneStep && !(State(common) == before))
        fuzz::Fail("a refused common move changed the position");
    const MoveError code = inOneStep ? kNoMoveError : common.playToken(token);
    if (code != steps.playToken(token))
        fuzz::Fail("the common move and the three steps differ in result");
    if (!(State(common) == State(steps)))
        fuzz::Fail("the common move and the three steps leave different positions");
    if (code == kNoMoveError) {
        if (steps.halfmoveCount() != before.halfmoves + 1)
            fuzz::Fail("a move made was not counted");
        if (!reached.next.empty()) {
            if (CommonFirst(common, reached.next) != steps.playToken(reached.next)) {
                fuzz::Fail("the move after the common move differs in result");
            }
            if (!(State(common) == State(steps)))
                fuzz::Fail("the move after the common move differs");
        }
    } else if (!(State(steps) == before)) {
        fuzz::Fail("a refused token changed the position");
    }
}

void CompareDueMarks(const Reached& reached, std::string_view token) {
    // As a run asks for it: a token without marks that ends in a rank digit.
    const std::size_t n = token.size();
    if (n < 2 || n > 7 || token[n - 1] < '1' || token[n - 1] > '8') return;
    Position due = reached.position;
    const bool played = due.playCommonMoveWithDueMarks(token);
    Position marked = reached.position;
    std::string written;
    for (const char* marks : {"", "+", "++"}) {
        const std::string t = std::string(token) + marks;
        if (marked.playCommonMove(t)) {
            written = t;
            break;
        }
    }
    if (played != !written.empty())
        fuzz::Fail("the common move with its due marks differs in result");
    if (!(State(due) == State(marked))) fuzz::Fail("the common move with its due marks differs");
    if (played) {
        Position steps = reached.position;
        if (steps.playToken(written.substr(0, 8)) != kNoMoveError ||
            !(State(steps) == State(due))) {
            fuzz::Fail("the common move with its due marks and the three steps differ");
        }
    }
}

void CompareNotation(const Reached& reached, std::string_view token) {
    Position shortWays = reached.position;
    Position repairs = reached.position;
    const Shown before = State(repairs);
    const MoveError code = ApplyMoveToken(shortWays, token);
    if (code != ApplyTokenByRepairs(repairs, token))
        fuzz::Fail("ApplyMoveToken and the repairs differ in result");
    if (!(State(shortWays) == State(repairs)))
        fuzz::Fail("ApplyMoveToken and the repairs leave different positions");
    if (code != kNoMoveError && !(State(repairs) == before))
        fuzz::Fail("a refused token changed the position");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadPositions();
    if (g_positions.size() < 10000) fuzz::Fail("too few positions to start from");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t pick = (std::size_t{data[0]} << 16) | (std::size_t{data[1]} << 8) | data[2];
    const Reached& reached = g_positions[pick % g_positions.size()];
    std::string_view token(reinterpret_cast<const char*>(data + 3), size - 3);
    token = token.substr(0, 8);
    try {
        CompareSteps(reached, token);
        CompareDueMarks(reached, token);
        CompareNotation(reached, token);
    } catch (const BrokenInvariant&) {
        fuzz::Fail("a token found a broken invariant");
    }
    return 0;
}
