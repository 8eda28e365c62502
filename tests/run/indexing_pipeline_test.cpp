// The indexing on workers gives what the indexing on the run's thread gives: the same table,
// the same notices in the same order, the same games left out and the same failure, for any
// number of workers and any cut of the games into batches.
#include "run/indexing_pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_test_support.h"

namespace korva {
namespace {

using testing::RunBench;

// A collection with what the indexing treats apart: games that play, bad moves, en-passant
// remarks and remark-like moves, a long comment, a set-up game, a game without move 1, and
// games that end before the key line does.
std::string MixedCollection() {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        switch (i % 8) {
            case 0:
                text += "[Event \"g\"]\n[White \"w\"]\n\n1. e4 c5 2. Nf3 d6 3. d4 *\n\n";
                break;
            case 1:
                text += "1. e4 Zz5 *\n\n";
                break;
            case 2:
                text += "1. e4 Nf6 2. e5 d5 3. exd6 ep Nc6 4. Nf3 *\n\n";
                break;
            case 3:
                text += "1. e4 {" + std::string(3000, 'c') + "} c5 2. Nf3 Nc6 *\n\n";
                break;
            case 4:
                text += "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n1. Kb1 *\n\n";
                break;
            case 5:
                text += "1. d4 d5 2. c4 Qxh2 *\n\n";
                break;
            case 6:
                text += "[Event \"no moves\"]\n\nxyz *\n\n";
                break;
            default:
                text += "1. Nf3 c5 2. e4 d6 *\n\n";
                break;
        }
    }
    return text;
}

struct Outcome {
    std::string console;  // the reader's notices and the indexing's, in order
    std::vector<std::string> texts;
    std::vector<std::vector<uint16_t>> keys;
    std::vector<std::vector<uint32_t>> remarks;
    std::vector<std::string> leftOut;
    std::string failure;
};

struct Case {
    BadGamePolicy policy;
    int64_t room;
};

Outcome Collect(RunBench& run, Result<IndexedFile, RunFailure> file) {
    Outcome out;
    out.console = run.console.output();
    if (!file) {
        out.failure = file.error().text + "|" + file.error().detail;
        return out;
    }
    for (int64_t n = 1; n <= file.value().games.count(); ++n) {
        const GameView game = file.value().games.game(n);
        out.texts.emplace_back(game.moveText);
        out.keys.emplace_back(game.keys, game.keys + game.halfmoves);
        out.remarks.emplace_back(game.remarkLikeMoves.begin(), game.remarkLikeMoves.end());
    }
    for (const LeftOutGame& g : file.value().leftOut) out.leftOut.push_back(LeftOutText(g));
    return out;
}

int Keep(const Case& c, const Limits& limits) {
    return c.policy == BadGamePolicy::LeaveOut ? limits.gamesPerFile : static_cast<int>(c.room);
}

Outcome OnTheRunsThread(const std::string& collection, const Case& c) {
    RunBench run;
    // The notices that wait for Enter in the dialogue are written without a wait.
    run.console.setInteraction(Interaction::CommandLine(false));
    run.keyLine("e4 c5 Nf3 d6 ");
    GameReader reader(run.notices);
    LineSource source(collection);
    reader.ReadGames(source, run.limits.gamesPerFile, Keep(c, run.limits));
    return Collect(run, IndexGames(run.key, reader, "Mixed.pgn", c.room, run.limits, c.policy,
                                   run.position, run.notices));
}

Outcome OnWorkers(const std::string& collection, const Case& c, unsigned workers,
                  IndexingPipeline::Bounds bounds) {
    RunBench run;
    // The notices that wait for Enter in the dialogue are written without a wait.
    run.console.setInteraction(Interaction::CommandLine(false));
    run.keyLine("e4 c5 Nf3 d6 ");
    IndexingPipeline pipeline(run.key.halfmoves, workers, bounds);
    EXPECT_EQ(pipeline.workers(), workers);
    GameReader reader(run.notices);
    reader.streamTo(&pipeline);
    FileIndexing indexing("Mixed.pgn", c.room, run.limits, c.policy, run.notices);
    pipeline.attach(indexing);
    LineSource source(collection);
    reader.ReadGames(source, run.limits.gamesPerFile, Keep(c, run.limits));
    pipeline.deliver(reader.recordCount());
    return Collect(run, indexing.finish(reader.recordCount()));
}

void ExpectSame(const Outcome& a, const Outcome& b, const std::string& what) {
    EXPECT_EQ(a.console, b.console) << what;
    EXPECT_EQ(a.texts, b.texts) << what;
    EXPECT_EQ(a.keys, b.keys) << what;
    EXPECT_EQ(a.remarks, b.remarks) << what;
    EXPECT_EQ(a.leftOut, b.leftOut) << what;
    EXPECT_EQ(a.failure, b.failure) << what;
}

TEST(IndexingPipeline, GivesTheRunsThreadsIndexingForAnyWorkersAndBatches) {
    const std::string collection = MixedCollection();
    const Case cases[] = {
        {BadGamePolicy::LeaveOut, 8000},  // every bad game left out, with its notice
        {BadGamePolicy::LeaveOut, 7},     // the room fills among bad games
        {BadGamePolicy::EndRun, 8000},    // the first bad game ends the run
        {BadGamePolicy::EndRun, 1},       // the room is full before the first bad game
        {BadGamePolicy::EndRun, 0},       // no room at all: no game is kept
    };
    const IndexingPipeline::Bounds bounds[] = {
        {1, 1, 1},            // a batch a game, one batch waiting
        {3, 64, 2},           // batches cut by games and by bytes (the long comments)
        {512, 256 * 1024, 0}  // the run's bounds: one batch
    };
    for (const Case& c : cases) {
        const Outcome serial = OnTheRunsThread(collection, c);
        for (unsigned workers : {0u, 1u, 4u}) {
            for (const IndexingPipeline::Bounds& b : bounds) {
                ExpectSame(serial, OnWorkers(collection, c, workers, b),
                           "policy " + std::to_string(static_cast<int>(c.policy)) + " room " +
                               std::to_string(c.room) + " workers " + std::to_string(workers) +
                               " batch " + std::to_string(b.batchGames));
            }
        }
    }
    // The cases see what they are meant to.
    const Outcome leftOut = OnTheRunsThread(collection, cases[0]);
    EXPECT_EQ(leftOut.leftOut.size(), 10u);
    EXPECT_EQ(leftOut.texts.size(), 20u);
    EXPECT_FALSE(OnTheRunsThread(collection, cases[2]).failure.empty());
}

// A pipeline serves file after file, and one left while games are still waiting stops its
// workers.
TEST(IndexingPipeline, FileAfterFileAndLeftEarly) {
    const std::string collection = MixedCollection();
    RunBench run;
    // The notices that wait for Enter in the dialogue are written without a wait.
    run.console.setInteraction(Interaction::CommandLine(false));
    run.keyLine("e4 c5 Nf3 d6 ");
    IndexingPipeline pipeline(run.key.halfmoves, 3, {2, 1024, 1});
    for (int file = 0; file < 3; ++file) {
        GameReader reader(run.notices);
        reader.streamTo(&pipeline);
        FileIndexing indexing("F", 2 + file, run.limits, BadGamePolicy::LeaveOut, run.notices);
        pipeline.attach(indexing);
        LineSource source(collection);
        reader.ReadGames(source, run.limits.gamesPerFile);
        pipeline.deliver(reader.recordCount());
        Result<IndexedFile, RunFailure> indexed = indexing.finish(reader.recordCount());
        ASSERT_TRUE(indexed.ok());
        EXPECT_EQ(indexed.value().games.count(), 2 + file);
    }
    {
        IndexingPipeline left(run.key.halfmoves, 2, {1, 1, 1});
        GameReader reader(run.notices);
        reader.streamTo(&left);
        LineSource source(collection);
        reader.ReadGames(source, run.limits.gamesPerFile);
    }
}

TEST(IndexingPipeline, WorkersForJobs) {
    EXPECT_EQ(IndexingWorkers(1), 0u);
    EXPECT_EQ(IndexingWorkers(2), 1u);
    EXPECT_EQ(IndexingWorkers(15), 14u);
    EXPECT_EQ(IndexingWorkers(0), MachineCores() - 1);
}

}  // namespace
}  // namespace korva
