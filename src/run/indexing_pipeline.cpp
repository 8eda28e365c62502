#include "run/indexing_pipeline.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "chess/position.h"

namespace korva {

// The kept games of one batch as the reader gave them: each game's moves and the bytes the
// fast paths may read after them, one after another.
struct IndexingPipeline::Batch {
    struct Game {
        std::size_t at = 0;
        std::size_t length = 0;
        std::size_t readable = 0;
        GamePlace place;
        GameResult result = GameResult::kUnknown;
    };
    std::string bytes;
    std::vector<Game> games;
    ReaderPaths paths = kBuildPaths;
};

// What the replay of a batch gave: the games that played, in order, in a table of their
// own; the bad ones with their messages; an exception a replay threw, with the game.
struct IndexingPipeline::Replayed {
    struct Bad {
        std::size_t index = 0;
        std::string text;
        GamePlace place;
    };
    GameTable table;
    std::vector<Bad> bad;
    std::size_t games = 0;
    std::exception_ptr error;
    std::size_t errorAt = std::numeric_limits<std::size_t>::max();
};

namespace {

// The replay of a game's moves for the table. The replay and the text kept need the tokens up
// to halfmove keyHalfmoves + 1 only, so a game with comments has only as much of its moves
// made a move text as holds them and a few tokens more; when that was not enough (remarks,
// a bad move), the whole moves.
Result<void, std::string> ReplayMoves(std::string_view moves, std::size_t readable,
                                      ReaderPaths paths, int32_t keyHalfmoves, GameEntry& scratch,
                                      Position& position) {
    const auto length = static_cast<int32_t>(moves.size());
    bool whole = true;
    std::string text = reader_detail::MoveTextPrefixOf(
        moves, readable, 0, length, static_cast<std::size_t>(std::max(keyHalfmoves, 0)) + 4, whole,
        paths);
    if (!whole) {
        Result<void, std::string> played = ReplayForTable(text, keyHalfmoves, scratch, position);
        // The part is enough when tokens follow the text kept: up to there it is the whole
        // text's.
        if (played && scratch.halfmoves >= keyHalfmoves && scratch.moveText.size() < text.size()) {
            return played;
        }
        text = reader_detail::MoveTextOf(moves, readable, 0, length, paths);
    }
    return ReplayForTable(text, keyHalfmoves, scratch, position);
}

}  // namespace

unsigned MachineCores() {
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    return std::max(cores, 1u);
}

unsigned IndexingWorkers(unsigned jobs) {
    if (jobs == 0) jobs = MachineCores();
    return jobs <= 1 ? 0 : jobs - 1;
}

IndexingPipeline::IndexingPipeline(int32_t keyHalfmoves, unsigned workers, WorkerPool* pieces)
    : IndexingPipeline(keyHalfmoves, workers, Bounds{}, pieces) {}

IndexingPipeline::IndexingPipeline(int32_t keyHalfmoves, unsigned workers, Bounds bounds,
                                   WorkerPool* pieces)
    : keyHalfmoves_(keyHalfmoves),
      bounds_(bounds),
      workers_(workers),
      current_(std::make_unique<Batch>()),
      position_(std::make_unique<Position>()),
      pool_(pieces) {}

IndexingPipeline::~IndexingPipeline() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    workReady_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void IndexingPipeline::attach(FileIndexing& indexing) {
    indexing_ = &indexing;
}

void IndexingPipeline::take(GamePlace place, GameResult result, const char* moves,
                            std::size_t length, std::size_t readable, ReaderPaths paths) {
    if (piece_ != nullptr) {
        takeFromPiece(place);
        return;
    }
    Batch& batch = *current_;
    if (!batch.games.empty() && (batch.games.size() >= bounds_.batchGames ||
                                 batch.bytes.size() + length > bounds_.batchBytes)) {
        submit();
    }
    Batch& into = *current_;
    // The moves and what the fast paths read after them (at most 64 bytes).
    const std::size_t copied = std::min(readable, length + 64);
    Batch::Game& game = into.games.emplace_back();
    game.at = into.bytes.size();
    game.length = length;
    game.readable = copied;
    game.place = place;
    game.result = result;
    into.bytes.append(moves, copied);
    into.paths = paths;
}

bool IndexingPipeline::ReplayOne(std::string_view moves, std::size_t readable, ReaderPaths paths,
                                 GamePlace place, GameResult result, int32_t keyHalfmoves,
                                 GameEntry& scratch, Position& position, Replayed& out) {
    const std::size_t k = out.games++;
    try {
        if (Result<void, std::string> played =
                ReplayMoves(moves, readable, paths, keyHalfmoves, scratch, position);
            !played) {
            out.bad.push_back(Replayed::Bad{k, played.error(), place});
            return true;
        }
        out.table.add(scratch.moveText,
                      std::span<const uint16_t>(scratch.positionKeys)
                          .subspan(1, static_cast<std::size_t>(scratch.halfmoves)),
                      scratch.remarkLikeMoves, result);
    } catch (...) {
        out.error = std::current_exception();
        out.errorAt = k;
        return false;
    }
    return true;
}

void IndexingPipeline::Replay(const Batch& batch, int32_t keyHalfmoves, Position& position,
                              Replayed& out) {
    GameEntry scratch;
    for (const Batch::Game& game : batch.games) {
        if (!ReplayOne(std::string_view(batch.bytes.data() + game.at, game.length), game.readable,
                       batch.paths, game.place, game.result, keyHalfmoves, scratch, position,
                       out)) {
            break;
        }
    }
    out.games = std::max(out.games, batch.games.size());
}

void IndexingPipeline::submit(bool last) {
    std::unique_ptr<Batch> batch = std::exchange(current_, std::make_unique<Batch>());
    if (batch->games.empty()) return;
    // A file's only batch, or any with no worker to take it, is replayed here.
    if (workers_ == 0 || (threads_.empty() && last && results_.empty())) {
        auto replayed = std::make_unique<Replayed>();
        Replay(*batch, keyHalfmoves_, *position_, *replayed);
        results_.push_back(std::move(replayed));
        drain(false);
        return;
    }
    if (threads_.empty()) {
        threads_.reserve(workers_);
        for (unsigned i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
    }
    const std::size_t queued = bounds_.queued > 0 ? bounds_.queued : 2 * threads_.size();
    std::unique_lock<std::mutex> lock(mutex_);
    // The reader waits while the workers have enough to do: the moves waiting are bounded.
    roomReady_.wait(lock, [&] { return pending_.size() < queued; });
    pending_.emplace_back(results_.size(), std::move(batch));
    results_.emplace_back();
    ++waiting_;
    lock.unlock();
    workReady_.notify_one();
    drain(false);
}

void IndexingPipeline::drain(bool wait) {
    if (indexing_ == nullptr) return;
    while (fed_ < results_.size()) {
        std::unique_ptr<Replayed> replayed;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (wait) {
                resultReady_.wait(lock, [&] { return results_[fed_] != nullptr; });
            } else if (results_[fed_] == nullptr) {
                return;
            }
            replayed = std::move(results_[fed_]);
        }
        ++fed_;
        feed(*replayed);
    }
}

void IndexingPipeline::feed(Replayed& replayed) {
    FileIndexing& indexing = *indexing_;
    std::size_t bad = 0;
    int64_t played = 0;
    for (std::size_t k = 0; k < replayed.games && !indexing.done() && !error_; ++k) {
        if (k == replayed.errorAt) {
            error_ = replayed.error;
            break;
        }
        ReplayedGame game;
        GameView view;
        if (bad < replayed.bad.size() && replayed.bad[bad].index == k) {
            game.badMove = &replayed.bad[bad].text;
            game.place = replayed.bad[bad].place;
            ++bad;
        } else {
            view = replayed.table.game(++played);
            game.game = &view;
        }
        indexing.take(game);
    }
}

void IndexingPipeline::takeFromPiece(GamePlace place) {
    Replayed& replayed = *piece_;
    const std::size_t k = pieceTaken_++;
    if (indexing_ == nullptr || indexing_->done() || error_ || k >= replayed.games) return;
    if (k == replayed.errorAt) {
        error_ = replayed.error;
        return;
    }
    ReplayedGame game;
    GameView view;
    if (pieceBad_ < replayed.bad.size() && replayed.bad[pieceBad_].index == k) {
        game.badMove = &replayed.bad[pieceBad_].text;
        game.place = place;
        ++pieceBad_;
    } else {
        view = replayed.table.game(++piecePlayed_);
        game.game = &view;
    }
    indexing_->take(game);
}

std::size_t IndexingPipeline::pieceBytes(int64_t size, bool limited) const {
    if (workers_ == 0 || size < bounds_.piecesFrom) return 0;
    if (limited) return bounds_.smallestPiece;
    // Four pieces a thread, so that a slow piece leaves the others work.
    const auto threads = static_cast<int64_t>(workers_ + 1);
    const auto even = static_cast<std::size_t>(size / (4 * threads));
    return std::clamp(even, bounds_.smallestPiece, bounds_.largestPiece);
}

void IndexingPipeline::runPieces(
    std::size_t count,
    const std::function<GatheredPiece&(std::size_t, unsigned, const KeptGameWork*)>& gather,
    const std::function<bool(std::size_t)>& take) {
    if (pool_ == nullptr) {
        ownPool_ = std::make_unique<WorkerPool>(workers_);
        pool_ = ownPool_.get();
    }
    std::vector<std::unique_ptr<Replayed>> replayed(count);
    std::vector<Position> positions(pool_->threads());
    std::atomic<bool> done{false};
    // However the pieces' reading ends, the games given meanwhile were the pieces'.
    struct Clear {
        Replayed*& piece;
        ~Clear() { piece = nullptr; }
    } clear{piece_};
    pool_->runUntil(
        count,
        [&](std::size_t k, unsigned thread) {
            if (done.load(std::memory_order_relaxed)) return;
            auto out = std::make_unique<Replayed>();
            GameEntry scratch;
            bool replaying = true;
            // Each kept game is replayed as the piece's reading gathers it.
            const KeptGameWork work = [&](const char* moves, std::size_t length,
                                          std::size_t readable, GameResult result) {
                if (!replaying) {
                    ++out->games;
                    return;
                }
                replaying =
                    ReplayOne(std::string_view(moves, length), readable, kBuildPaths, GamePlace{},
                              result, keyHalfmoves_, scratch, positions[thread], *out);
            };
            gather(k, thread, &work);
            replayed[k] = std::move(out);
        },
        [&](std::size_t k) {
            piece_ = replayed[k].get();
            pieceTaken_ = 0;
            pieceBad_ = 0;
            piecePlayed_ = 0;
            const bool more = take(k);
            piece_ = nullptr;
            replayed[k].reset();
            // The pieces being gathered when the reading stops are left as they are.
            if (!more) done.store(true, std::memory_order_relaxed);
            return more;
        });
}

void IndexingPipeline::work() {
    Position position;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        workReady_.wait(lock, [&] { return stop_ || !pending_.empty(); });
        if (stop_) return;
        auto [number, batch] = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        roomReady_.notify_one();
        auto replayed = std::make_unique<Replayed>();
        Replay(*batch, keyHalfmoves_, position, *replayed);
        batch.reset();
        lock.lock();
        results_[number] = std::move(replayed);
        --waiting_;
        lock.unlock();
        resultReady_.notify_all();
    }
}

void IndexingPipeline::deliver(int64_t gamesRead) {
    submit(true);
    // However the delivery ends, the batches of this file are done with before the next.
    struct Settle {
        IndexingPipeline& pipeline;
        ~Settle() {
            std::unique_lock<std::mutex> lock(pipeline.mutex_);
            pipeline.waiting_ -= pipeline.pending_.size();
            pipeline.pending_.clear();
            pipeline.resultReady_.wait(lock, [&] { return pipeline.waiting_ == 0; });
            pipeline.results_.clear();
            pipeline.fed_ = 0;
            pipeline.indexing_ = nullptr;
            pipeline.error_ = nullptr;
        }
    } settle{*this};
    roomReady_.notify_all();
    FileIndexing& indexing = *indexing_;
    drain(true);
    if (error_) {
        indexing.showNotices();
        std::rethrow_exception(error_);
    }
    // The games the reader counted but kept no text of (past the room) play as empty texts.
    const GameView empty;
    while (!indexing.done() && indexing.taken() < gamesRead) {
        indexing.take(ReplayedGame{&empty, nullptr, {}});
    }
}

}  // namespace korva
