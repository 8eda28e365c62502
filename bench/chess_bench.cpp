// The cost of playing one move through the strict steps (parseToken, resolveMove and
// makeMove with its check tests) on middlegame positions, and of positionKey. The games are
// the strict-notation test games; each run starts at halfmove 20 and plays the next 40 moves.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "chess/position.h"

namespace korva {
namespace {

constexpr int kFirstHalfmove = 20;
constexpr int kSegment = 40;

struct State {
    int halfmoveCount;
    Squares board;
    std::array<CastlingFlags, 2> castlingFlags;
};

State Save(const Position& p) {
    return State{
        p.halfmoveCount(), p.squares(), {p.castlingFlags(kWhite), p.castlingFlags(kBlack)}};
}
void Restore(Position& p, const State& s) {
    p.setUp(s.board, s.halfmoveCount, s.castlingFlags);
}

bool PlayStrict(Position& p, std::string_view token) {
    return p.playToken(token) == kNoMoveError;
}

struct Segment {
    State start;
    std::vector<std::string> tokens;
    std::vector<State> positions;  // after each token
};

std::vector<Segment> LoadSegments(Position& p) {
    std::ifstream in(std::string(KORVA_SOURCE_DIR) + "/tests/fixtures/chess/strict_games.txt");
    std::vector<Segment> segments;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("moves: ", 0) != 0) continue;
        std::vector<std::string> tokens;
        std::size_t at = 7;
        while (at < line.size()) {
            std::size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            tokens.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        if (tokens.size() < kFirstHalfmove + kSegment) continue;
        p.reset();
        for (int i = 0; i < kFirstHalfmove; ++i) PlayStrict(p, tokens[static_cast<std::size_t>(i)]);
        Segment s{Save(p), {}, {}};
        for (int i = kFirstHalfmove; i < kFirstHalfmove + kSegment; ++i) {
            s.tokens.push_back(tokens[static_cast<std::size_t>(i)]);
            if (!PlayStrict(p, s.tokens.back())) std::abort();
            s.positions.push_back(Save(p));
        }
        segments.push_back(std::move(s));
    }
    if (segments.empty()) std::abort();
    return segments;
}

void BM_StrictMove(benchmark::State& state) {
    Position p;
    const std::vector<Segment> segments = LoadSegments(p);
    int64_t moves = 0;
    for (auto _ : state) {
        for (const Segment& s : segments) {
            Restore(p, s.start);
            for (const std::string& token : s.tokens) {
                benchmark::DoNotOptimize(PlayStrict(p, token));
            }
            moves += static_cast<int64_t>(s.tokens.size());
        }
    }
    state.SetItemsProcessed(moves);
    state.counters["ns_per_move"] = benchmark::Counter(
        static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StrictMove);

// The key is kept up to date square by square as the board changes, so asking for it costs
// next to nothing; its upkeep is part of every move above. Measured here: the call on the
// positions of the segments, and the move with the key taken after it, as the replay of a
// game does.
void BM_PositionKey(benchmark::State& state) {
    Position p;
    const std::vector<Segment> segments = LoadSegments(p);
    Restore(p, segments.front().positions.back());
    int64_t keys = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.positionKey());
        ++keys;
    }
    state.SetItemsProcessed(keys);
}
BENCHMARK(BM_PositionKey);

void BM_StrictMoveAndKey(benchmark::State& state) {
    Position p;
    const std::vector<Segment> segments = LoadSegments(p);
    int64_t moves = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        for (const Segment& s : segments) {
            Restore(p, s.start);
            for (const std::string& token : s.tokens) {
                PlayStrict(p, token);
                sum += p.positionKey();
            }
            moves += static_cast<int64_t>(s.tokens.size());
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(moves);
    state.counters["ns_per_move"] = benchmark::Counter(
        static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StrictMoveAndKey);

}  // namespace
}  // namespace korva

BENCHMARK_MAIN();
