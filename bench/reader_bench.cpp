// The game-collection reader over a bench collection of 4000 games: LoadGameFile plus the
// moveText of every game (also read in blocks of other sizes, and on the byte-by-byte paths),
// and the same with every game replayed to its end, in games and megabytes per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>

#include "chess/position.h"
#include "console/console.h"
#include "console/files.h"
#include "console/scripted_console.h"
#include "gametext/byte_source.h"
#include "gametext/game_reader.h"
#include "gametext/move_notation.h"
#include "gametext/move_tokens.h"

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
        if (const korva::Result<void, std::string> loaded = reader.LoadGameFile(kBenchFile);
            !loaded) {
            state.SkipWithError(loaded.error().c_str());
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

// The file read in blocks of the size given (the reader's own is kReadBlock), on either of the
// reader's paths.
void ReadInBlocks(benchmark::State& state, std::size_t block, korva::ReaderPaths paths) {
    const std::size_t bytes = FileSize(state);
    if (bytes == 0) return;
    korva::ScriptedConsole console;
    korva::ConsoleBinding binding(console);
    korva::GameReader reader;
    int games = 0;
    for (auto _ : state) {
        console.addLine("");
        korva::OpenedText opened = korva::OpenGameText(kBenchFile);
        if (!opened.source) {
            state.SkipWithError("cannot open the bench file");
            return;
        }
        korva::LineSource file(std::move(opened.source), paths, block);
        reader.ReadGames(file, korva::kMaxGamesPerFile);
        games = reader.recordCount();
        reader.ReleaseGameFile();
        console.clearOutput();
    }
    SetRates(state, bytes, games);
}
void BM_ReadGamesInBlocksOf(benchmark::State& state) {
    ReadInBlocks(state, static_cast<std::size_t>(state.range(0)), korva::ReaderPaths::kFast);
}
BENCHMARK(BM_ReadGamesInBlocksOf)
    ->Unit(benchmark::kMillisecond)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Arg(128 << 10)
    ->Arg(256 << 10)
    ->Arg(512 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20);
void BM_ReadGamesBytewise(benchmark::State& state) {
    ReadInBlocks(state, korva::kReadBlock, korva::ReaderPaths::kBytewise);
}
BENCHMARK(BM_ReadGamesBytewise)->Unit(benchmark::kMillisecond);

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

// Reading the file and replaying every game to its end through ApplyMoveToken, as the
// indexing does it (tokens cut to 8 characters, en-passant remarks skipped, the position key
// taken after every halfmove). A bad move makes the benchmark fail.
void BM_ReadAndReplay(benchmark::State& state) {
    const std::size_t bytes = FileSize(state);
    if (bytes == 0) return;
    korva::ScriptedConsole console;
    korva::ConsoleBinding binding(console);
    korva::Position position;
    korva::GameReader reader;
    int games = 0;
    int64_t halfmoves = 0;
    uint32_t keys = 0;
    for (auto _ : state) {
        console.addLine("");
        if (const korva::Result<void, std::string> loaded = reader.LoadGameFile(kBenchFile);
            !loaded) {
            state.SkipWithError(loaded.error().c_str());
            return;
        }
        games = reader.recordCount();
        halfmoves = 0;
        for (int g = 1; g <= games; ++g) {
            const std::string moveText = reader.ExtractMoveText(g);
            position.reset();
            int halfmove = 0;
            for (std::size_t at = 0; at < moveText.size();) {
                const std::size_t blank = korva::MoveTokenEnd(moveText, at);
                const std::string_view token(moveText.data() + at,
                                             std::min<std::size_t>(blank - at, 8));
                ++halfmove;
                if (const korva::MoveError code = korva::ApplyMoveToken(position, token);
                    code != korva::kNoMoveError) {
                    if (!korva::IsEnPassantRemark(token)) {
                        state.SkipWithError(("game " + std::to_string(g) + ": bad move " +
                                             std::string(token) + ", code " + std::to_string(code))
                                                .c_str());
                        return;
                    }
                    --halfmove;  // a remark
                }
                keys += position.positionKey();
                at = blank + 1;
            }
            halfmoves += halfmove;
        }
        reader.ReleaseGameFile();
        console.clearOutput();
    }
    benchmark::DoNotOptimize(keys);
    SetRates(state, bytes, games);
    state.counters["halfmoves"] = static_cast<double>(halfmoves);
    state.counters["halfmoves/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(halfmoves),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAndReplay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
