#pragma once
// The indexing of a file's games on every core. The reader delimits the games on the run's
// thread and hands the kept ones to the pipeline (a GameSink), which gathers them into
// batches; worker threads build each game's move text and replay it for the table. The
// replayed batches go to the file's FileIndexing in the order of the file as they are done
// (on the run's thread, while the file is read), so that the table grows as the file is
// read; the indexing holds its notices until deliver, once the file is read, shows them.
// Every notice, count and failure is the one a replay on the run's thread gives, for any
// number of workers.
//
// Threads of our own: one producer that must stay on the run's thread (the reader shows its
// notices as it reads), one stage that runs in parallel and a merge in order after the
// file's end need no more than a bounded queue. Nothing on a worker writes to the console
// or throws past it: an exception a replay throws is kept with the game it was thrown at
// and thrown again on the run's thread when deliver reaches that game.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gametext/game_reader.h"
#include "run/indexed_games.h"
#include "run/worker_pool.h"

namespace korva {

// The worker threads a run of the given jobs uses beside the run's thread: none for one job
// (every game is replayed on the run's thread), jobs - 1 otherwise. 0 jobs: the machine's
// cores.
unsigned IndexingWorkers(unsigned jobs);
// The machine's cores that the run may use.
unsigned MachineCores();

class IndexingPipeline final : public GameSink, public PieceRunner {
  public:
    // Bounds of the batches: games and bytes of moves a batch holds at most (a game longer
    // than the bytes makes a batch of its own), and the batches waiting for a worker.
    struct Bounds {
        std::size_t batchGames = 512;
        std::size_t batchBytes = 256 * 1024;
        std::size_t queued = 0;  // 0: two a worker
        // A plain regular file of at least this many bytes is read in pieces side by side
        // (with a worker at least): pieces of a size that gives each thread a few, within
        // the piece bounds.
        int64_t piecesFrom = 256 * 1024;
        std::size_t smallestPiece = 64 * 1024;
        std::size_t largestPiece = 1 << 20;
    };

    // The workers start when a file first has a batch for them before its end (a file of one
    // batch is replayed on the run's thread); the pieces are gathered on pieces, a pool of
    // as many workers (one of the pipeline's own when none is given).
    IndexingPipeline(int32_t keyHalfmoves, unsigned workers, WorkerPool* pieces = nullptr);
    IndexingPipeline(int32_t keyHalfmoves, unsigned workers, Bounds bounds,
                     WorkerPool* pieces = nullptr);
    // Stops the workers and waits for them, however the run leaves the indexing.
    ~IndexingPipeline() override;
    IndexingPipeline(const IndexingPipeline&) = delete;
    IndexingPipeline& operator=(const IndexingPipeline&) = delete;

    // The file whose games are to be taken next, until its deliver.
    void attach(FileIndexing& indexing);
    void take(GamePlace place, GameResult result, const char* moves, std::size_t length,
              std::size_t readable, ReaderPaths paths) override;
    // Once the reader has read the file (gamesRead games): gives the rest of its games, in
    // order, to the file's indexing until it is done, and shows the indexing's notices; an
    // exception a replay threw is thrown here, after the notices of the games before it.
    // Then the pipeline is ready for the next file.
    void deliver(int64_t gamesRead);

    unsigned workers() const { return workers_; }

    // The size of the pieces a file of size bytes is read in side by side; 0: it is read as
    // a whole on the run's thread. When a limit stops the file's reading early (limited), the
    // pieces are the smallest, so that those read ahead of the stop cost little.
    std::size_t pieceBytes(int64_t size, bool limited = false) const;
    // Gathers the pieces on the workers and replays their kept games there; the reader takes
    // them in order, and the games it gives the sink meanwhile are the piece's replayed
    // games, given to the indexing as they come.
    unsigned pieceThreads() const override {
        return pool_ != nullptr ? pool_->threads() : workers_ + 1;
    }
    void runPieces(
        std::size_t count,
        const std::function<GatheredPiece&(std::size_t, unsigned, const KeptGameWork*)>& gather,
        const std::function<bool(std::size_t)>& take) override;

  private:
    struct Batch;
    struct Replayed;

    // Hands the batch gathered on; at the end of a file (last) a first batch is replayed here.
    void submit(bool last = false);
    // Gives the replayed batches that are done to the indexing, in order; with wait, every
    // batch, waiting for each.
    void drain(bool wait);
    void feed(Replayed& replayed);
    // One game of the piece being taken, the next of its kept games.
    void takeFromPiece(GamePlace place);
    void work();
    static void Replay(const Batch& batch, int32_t keyHalfmoves, Position& position, Replayed& out);
    // The replay of one game after those out holds; false once a replay threw (out keeps
    // the exception and the game).
    static bool ReplayOne(std::string_view moves, std::size_t readable, ReaderPaths paths,
                          GamePlace place, GameResult result, int32_t keyHalfmoves,
                          GameEntry& scratch, Position& position, Replayed& out);

    const int32_t keyHalfmoves_;
    const Bounds bounds_;
    const unsigned workers_;
    std::unique_ptr<Batch> current_;
    std::unique_ptr<Position> position_;  // the run's thread's, when there is no worker

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable roomReady_;
    std::condition_variable resultReady_;
    std::deque<std::pair<std::size_t, std::unique_ptr<Batch>>> pending_;
    std::vector<std::unique_ptr<Replayed>> results_;  // the file's batches, by number
    std::size_t fed_ = 0;                             // the batches given to the indexing
    std::size_t waiting_ = 0;                         // batches queued or being replayed
    FileIndexing* indexing_ = nullptr;
    std::exception_ptr error_;  // what a replay threw, for deliver
    bool stop_ = false;
    std::vector<std::thread> threads_;

    std::unique_ptr<WorkerPool> ownPool_;  // the pieces' threads when none were given
    WorkerPool* pool_ = nullptr;
    Replayed* piece_ = nullptr;   // the piece being taken
    std::size_t pieceTaken_ = 0;  // its kept games taken, the bad and the played ones
    std::size_t pieceBad_ = 0;
    int64_t piecePlayed_ = 0;
};

}  // namespace korva
