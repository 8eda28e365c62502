// The game-collection reader over a bench collection of 4000 games: LoadGameFile plus the
// moveText of every game, in games and megabytes per second.

#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "console/files.h"
#include "console/scripted_console.h"
#include "gametext/game_reader.h"

namespace {

const std::string kBenchFile = std::string(KORVA_CORPUS) + "/bench/Bench01.txt";

std::size_t FileSize(benchmark::State& state) {
    std::string bytes;
    int code = 0;
    if (!korva::ReadWholeFile(kBenchFile, bytes, code)) {
        state.SkipWithError(("cannot read " + kBenchFile).c_str());
        return 0;
    }
    return bytes.size();
}

void SetRates(benchmark::State& state, std::size_t bytes, int games) {
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["games/s"] = benchmark::Counter(n * games, benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(n * static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["games"] = games;
}

// The file holds exactly 4000 games, so every load ends with the limit notice and its wait
// for Enter: each round gives the scripted console one Enter.
void BM_LoadGameFileAndExtract(benchmark::State& state) {
    const std::size_t bytes = FileSize(state);
    if (bytes == 0) return;
    korva::ScriptedConsole console;
    korva::ConsoleBinding binding(console);
    korva::GameReader reader;
    int games = 0;
    std::size_t moveBytes = 0;
    for (auto _ : state) {
        console.addLine("");
        std::string message;
        if (!reader.LoadGameFile(kBenchFile, message)) {
            state.SkipWithError(message.c_str());
            return;
        }
        games = reader.recordCount();
        for (int i = 1; i <= games; ++i) {
            std::string moveText = reader.ExtractMoveText(i);
            moveBytes += moveText.size();
            benchmark::DoNotOptimize(moveText.data());
        }
        reader.ReleaseGameFile();
        console.clearOutput();
    }
    benchmark::DoNotOptimize(moveBytes);
    SetRates(state, bytes, games);
}
BENCHMARK(BM_LoadGameFileAndExtract)->Unit(benchmark::kMillisecond);

// The same without the file system: the bytes are already in memory.
void BM_ReadGamesAndExtractInMemory(benchmark::State& state) {
    std::string bytes;
    int code = 0;
    if (!korva::ReadWholeFile(kBenchFile, bytes, code)) {
        state.SkipWithError(("cannot read " + kBenchFile).c_str());
        return;
    }
    korva::ScriptedConsole console;
    korva::ConsoleBinding binding(console);
    korva::GameReader reader;
    int games = 0;
    for (auto _ : state) {
        state.PauseTiming();
        korva::LineSource file(bytes);
        console.addLine("");
        state.ResumeTiming();
        reader.ReadGames(file, korva::kMaxGamesPerFile);
        games = reader.recordCount();
        for (int i = 1; i <= games; ++i) {
            std::string moveText = reader.ExtractMoveText(i);
            benchmark::DoNotOptimize(moveText.data());
        }
        reader.ReleaseGameFile();
        console.clearOutput();
    }
    SetRates(state, bytes.size(), games);
}
BENCHMARK(BM_ReadGamesAndExtractInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
