// Replaying every game of a bench collection (4000 games) through ApplyMoveToken, with the
// position key taken after each halfmove, as the indexing of a search file does; and the
// same without the common move. The games are read and their move texts extracted once,
// before the timing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "chess/position.h"
#include "console/console.h"
#include "console/scripted_console.h"
#include "gametext/game_reader.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"

namespace {

using namespace korva;

std::vector<std::string> MoveTexts(benchmark::State& state) {
    const std::string path = std::string(KORVA_CORPUS) + "/bench/Bench01.txt";
    ScriptedConsole console(std::vector<std::string>(4, ""));  // Enter at the limit notice
    ConsoleBinding binding(console);
    GameReader reader;
    std::vector<std::string> texts;
    if (const korva::Result<void, std::string> loaded = reader.LoadGameFile(path); !loaded) {
        state.SkipWithError(loaded.error().c_str());
        return texts;
    }
    for (int i = 1; i <= reader.recordCount(); ++i) texts.push_back(reader.ExtractMoveText(i));
    return texts;
}

// Every game replayed by play, which gives kNoMoveError when the token was made.
template <typename Play>
void ReplayEveryGame(benchmark::State& state, Play play) {
    const std::vector<std::string> texts = MoveTexts(state);
    if (texts.empty()) return;
    Position position;
    int64_t halfmoves = 0;
    int64_t bad = 0;
    uint32_t keys = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            position.reset();
            int halfmove = 0;
            std::size_t at = 0;
            while (at < text.size()) {
                const std::size_t blank = MoveTokenEnd(text, at);
                const std::string_view token = std::string_view(text).substr(at, blank - at);
                at = blank + 1;
                ++halfmove;
                if (play(position, token) == kNoMoveError) {
                    keys += position.positionKey();
                } else if (IsEnPassantRemark(token)) {
                    --halfmove;
                } else {
                    ++bad;
                    break;
                }
            }
            halfmoves += halfmove;
        }
    }
    benchmark::DoNotOptimize(keys);
    if (bad) state.SkipWithError("a game holds a bad move");
    const double rounds = static_cast<double>(state.iterations());
    state.counters["games/s"] =
        benchmark::Counter(rounds * static_cast<double>(texts.size()), benchmark::Counter::kIsRate);
    state.counters["ns/halfmove"] = benchmark::Counter(
        static_cast<double>(halfmoves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["halfmoves"] = static_cast<double>(halfmoves) / rounds;
}

void BM_ReplayEveryGame(benchmark::State& state) {
    ReplayEveryGame(state,
                    [](Position& p, std::string_view token) { return ApplyMoveToken(p, token); });
}
BENCHMARK(BM_ReplayEveryGame)->Unit(benchmark::kMillisecond);

// The same without the common move: every token through the three steps (and the repairs
// where it needs them). The difference is what the common move buys.
void BM_ReplayEveryGameByThreeSteps(benchmark::State& state) {
    ReplayEveryGame(state, [](Position& p, std::string_view token) {
        return ApplyTokenByRepairs(p, token.substr(0, std::min<std::size_t>(token.size(), 8)));
    });
}
BENCHMARK(BM_ReplayEveryGameByThreeSteps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
