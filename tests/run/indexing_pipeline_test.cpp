// The indexing on workers gives what the indexing on the run's thread gives: the same table,
// the same notices in the same order, the same games left out and the same failure, for any
// number of workers and any cut of the games into batches.
#include "run/indexing_pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gametext/byte_source.h"
#include "gametext/file_pieces.h"
#include "run/run_test_support.h"
#include "support/temp_work_dir.h"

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
    std::string reading;  // what the reader counted, or why it gave no games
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

// What the reader counted in the file it read last, or why the loading failed.
std::string ReadingOf(const GameReader& reader, const Result<void, std::string>& loaded) {
    if (!loaded) return "failed: " + loaded.error();
    const GameReader::ReadCounts& c = reader.readCounts();
    return std::to_string(reader.recordCount()) + " " + std::to_string(c.delimited) + " " +
           std::to_string(c.tooLong) + " " + std::to_string(c.noMoveOne) + " " +
           std::to_string(c.setUp) + " " + std::to_string(c.noMoves) + " " +
           std::to_string(reader.filteredCount());
}

// A collection with what may fool a cut into pieces: CR LF and lone CR line ends, a line
// that ends with a result token inside a comment and one that the reader cuts at a NUL
// before its token, a game too long for the reader, a game ended by the header line after
// it, a line past the reader's line length that ends with a token, blank stretches, and at
// the end text that follows the last game (or a Ctrl-Z, and bytes after it).
std::string AwkwardCollection(bool ctrlZ) {
    std::string text = MixedCollection();
    for (int i = 0; i < 12; ++i) {
        text += "[Event \"crlf\"]\r\n\r\n1. e4 c5 2. Nf3 d6 1-0\r\n\r\n";
        text += "[Event \"cr\"]\r\r1. e4 c5 2. Nf3 e6 0-1\r\r";
        text += "1. e4 c5 {a comment that ends a line with 1-0\n\n[Event it goes on} 2. Nf3 *\n\n";
        // Long enough that a piece of a few hundred bytes ends at the line cut at its NUL.
        text += "1. e4 c5 {" + std::string(900, 'n') + "}\n2. Nf3 Nc6 3. d4 {x" +
                std::string("\0 1-0\n\n", 7) + "} cxd4 *\n\n";
        if (i % 4 == 0) text += "1. d4 {" + std::string(7100, 'l') + "} d5 1-0\n\n";
        text += "[Event \"header ends it\"]\n1. e4 c5 2. Nf3\n[Event \"next\"]\n1. e4 e5 *\n\n";
        text += std::string(static_cast<std::size_t>(i * 50), '\n');
    }
    text += "1. e4 c5 {" + std::string(70000, 'w') + " 1-0\n\n} 2. Nf3 d6 *\n\n";
    // Nothing after a Ctrl-Z is read, however many games seem to follow.
    text += ctrlZ ? "1. e4 c5 2. Nf3 a6 *\n\x1A\n\n" + MixedCollection() : "1. e4 c5 2. Nf3";
    return text;
}

Outcome FromTheFile(const std::string& name, const Case& c, int limit) {
    RunBench run;
    // The notices that wait for Enter in the dialogue are written without a wait.
    run.console.setInteraction(Interaction::CommandLine(false));
    run.keyLine("e4 c5 Nf3 d6 ");
    run.limits.gamesPerFile = limit;
    GameReader reader(run.notices);
    const Result<void, std::string> loaded =
        reader.LoadGameFile(name, OpenGameText(name), Keep(c, run.limits), limit);
    Outcome out = Collect(run, IndexGames(run.key, reader, name, c.room, run.limits, c.policy,
                                          run.position, run.notices));
    out.reading = ReadingOf(reader, loaded);
    return out;
}

Outcome InPieces(const std::string& name, const Case& c, unsigned workers, std::size_t piece,
                 int limit) {
    RunBench run;
    // The notices that wait for Enter in the dialogue are written without a wait.
    run.console.setInteraction(Interaction::CommandLine(false));
    run.keyLine("e4 c5 Nf3 d6 ");
    run.limits.gamesPerFile = limit;
    IndexingPipeline pipeline(run.key.halfmoves, workers, {3, 64, 2});
    GameReader reader(run.notices);
    reader.streamTo(&pipeline);
    FileIndexing indexing(name, c.room, run.limits, c.policy, run.notices);
    pipeline.attach(indexing);
    const Result<void, std::string> loaded = reader.LoadGameFileInPieces(
        name, OpenGameText(name), pipeline, piece, Keep(c, run.limits), limit);
    pipeline.deliver(reader.recordCount());
    Outcome out = Collect(run, indexing.finish(reader.recordCount()));
    out.reading = ReadingOf(reader, loaded);
    return out;
}

void ExpectSame(const Outcome& a, const Outcome& b, const std::string& what) {
    EXPECT_EQ(a.console, b.console) << what;
    EXPECT_EQ(a.texts, b.texts) << what;
    EXPECT_EQ(a.keys, b.keys) << what;
    EXPECT_EQ(a.remarks, b.remarks) << what;
    EXPECT_EQ(a.leftOut, b.leftOut) << what;
    EXPECT_EQ(a.failure, b.failure) << what;
    EXPECT_EQ(a.reading, b.reading) << what;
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

// A file read in pieces side by side gives what reading it from its start gives, wherever the
// pieces are cut and however many workers gather them: with cuts that are no ends of games,
// a limit reached inside a piece, a Ctrl-Z, text after the last game.
TEST(IndexingPipeline, PiecesGiveWhatTheWholeFileGives) {
    testing::TempWorkDir dir;
    const Case cases[] = {
        {BadGamePolicy::LeaveOut, 8000},
        {BadGamePolicy::EndRun, 8000},
        {BadGamePolicy::EndRun, 5},
        {BadGamePolicy::EndRun, 0},
    };
    for (const bool ctrlZ : {false, true}) {
        testing::TempWorkDir::WriteFile("Awkward.pgn", AwkwardCollection(ctrlZ));
        for (const Case& c : cases) {
            for (const int limit : {4000, 30}) {
                const Outcome whole = FromTheFile("Awkward.pgn", c, limit);
                for (const unsigned workers : {1u, 4u}) {
                    for (const std::size_t piece : {97u, 400u, 5000u, 1u << 20}) {
                        ExpectSame(whole, InPieces("Awkward.pgn", c, workers, piece, limit),
                                   "ctrl-z " + std::to_string(ctrlZ) + " policy " +
                                       std::to_string(static_cast<int>(c.policy)) + " room " +
                                       std::to_string(c.room) + " limit " + std::to_string(limit) +
                                       " workers " + std::to_string(workers) + " piece " +
                                       std::to_string(piece));
                    }
                }
            }
        }
    }
    // The reading meets what it is meant to.
    testing::TempWorkDir::WriteFile("Awkward.pgn", AwkwardCollection(false));
    const Outcome whole = FromTheFile("Awkward.pgn", cases[0], 4000);
    EXPECT_NE(whole.console.find("Too much game text preceding terminator"), std::string::npos);
    EXPECT_NE(whole.console.find("Non-blank text follows last game"), std::string::npos);
    EXPECT_FALSE(whole.leftOut.empty());
}

// A stretch of a file with no end of a game in it, longer than a piece may reach for its cut
// (one line of megabytes), is read the ordinary way from the piece before it on.
TEST(IndexingPipeline, AStretchWithoutACutIsReadTheOrdinaryWay) {
    testing::TempWorkDir dir;
    const std::string games = MixedCollection();
    testing::TempWorkDir::WriteFile("Long.pgn", games + "1. e4 c5 {" +
                                                    std::string(kPieceReach + (1 << 20), 'x') +
                                                    "} 2. Nf3 d6 *\n\n" + games);
    const Case c{BadGamePolicy::LeaveOut, 8000};
    const Outcome whole = FromTheFile("Long.pgn", c, 4000);
    EXPECT_NE(whole.console.find("Too much game text preceding terminator"), std::string::npos);
    for (const std::size_t piece : {4096u, 1u << 20}) {
        ExpectSame(whole, InPieces("Long.pgn", c, 4, piece, 4000),
                   "piece " + std::to_string(piece));
    }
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
