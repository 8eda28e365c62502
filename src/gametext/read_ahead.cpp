#include "gametext/read_ahead.h"

#include <fcntl.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "console/descriptor.h"
#include "console/input_file.h"

namespace korva {

namespace {

struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
};

// A file decoded ahead: its decoder until a worker takes it, and the blocks it has decoded
// that the reader has not yet taken.
struct Job {
    enum class Stage {
        kWaiting,   // for a worker
        kDecoding,  // on a worker
        kDecoded,   // the block with the text's end is queued
        kLeft,      // the reader is done with the file (or never comes to it)
    };

    explicit Job(std::size_t s) : slot(s) {}

    std::size_t slot;
    // Set when the reader leaves the file or the read-ahead ends: the decoder's next read of
    // the file fails, so that a worker deep in a long read (a compressed tar searched for its
    // members) gives it up at once.
    std::atomic<bool> cancelled{false};
    std::unique_ptr<ByteSource> decoder;
    TextForm form = TextForm::kPlain;
    Stage stage = Stage::kWaiting;
    std::condition_variable room;  // its worker waits here for room in the queue
    bool opened = false;           // handed to the reader
    std::deque<Block> blocks;
    std::size_t held = 0;  // the bytes in blocks
    // How the text ended, with the last block.
    SourceState end = SourceState::kMore;
    int errorCode = 0;
    std::exception_ptr failure;  // what the decoder threw
};

}  // namespace

// What the workers and the reader share, under one lock. Each waits for what concerns it
// alone, and is woken only when that may have changed.
struct ReadAheadState {
    ReadAheadLimits limits;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<Job>> jobs;  // in slot order
    std::mutex mutex;
    std::condition_variable queued;  // the reader waits for a block of awaited
    const Job* awaited = nullptr;
    std::condition_variable idle;  // workers with no file left wait for blocks to free
    std::size_t next = 0;          // the next job for a worker
    std::size_t turn = 0;          // the slot being read
    std::size_t total = 0;         // the bytes held in every queue
    bool stopping = false;
    std::vector<std::unique_ptr<char[]>> spare;  // blocks for reuse, at most its capacity

    bool hasRoom(const Job& job) const {
        if (job.held > 0 && job.held + limits.block > limits.perFile) return false;
        return job.slot == turn || total == 0 || total + limits.block <= limits.total;
    }
    // The workers that may wait for room: after the turn moved, or when the total that kept
    // them waiting went down.
    void wakeDecoders() {
        for (const std::unique_ptr<Job>& job : jobs) {
            if (job->stage == Job::Stage::kDecoding) job->room.notify_one();
        }
    }
    // The job's queue gave up bytes.
    void released(Job& job, std::size_t bytes) {
        const bool totalWasFull = total + limits.block > limits.total;
        job.held -= bytes;
        total -= bytes;
        job.room.notify_one();
        if (totalWasFull) wakeDecoders();
    }
    void recycle(std::unique_ptr<char[]> bytes) {
        if (!bytes || spare.size() == spare.capacity()) return;
        spare.push_back(std::move(bytes));
        idle.notify_one();
    }
    // The reader is done with the job: what it holds goes, and its worker stops.
    void leave(Job& job) {
        job.stage = Job::Stage::kLeft;
        job.cancelled.store(true, std::memory_order_relaxed);
        for (Block& block : job.blocks) recycle(std::move(block.bytes));
        job.blocks.clear();
        released(job, job.held);
    }
    void stop() {
        stopping = true;
        for (const std::unique_ptr<Job>& job : jobs) {
            job->cancelled.store(true, std::memory_order_relaxed);
            job->room.notify_one();
        }
        idle.notify_all();
        queued.notify_all();
    }

    void work();
    void decode(Job& job, ByteSource& decoder, std::unique_lock<std::mutex>& lock);
};

void ReadAheadState::work() {
    std::unique_lock lock(mutex);
    // The jobs are taken in slot order, so the file being read always has its worker: the
    // files before it are done with, and their workers go on to the next.
    while (!stopping && next < jobs.size()) {
        Job& job = *jobs[next++];
        if (job.stage != Job::Stage::kWaiting) continue;
        job.stage = Job::Stage::kDecoding;
        std::unique_ptr<ByteSource> decoder = std::move(job.decoder);
        decode(job, *decoder, lock);
        lock.unlock();
        decoder.reset();  // the archive and the file closed off the lock
        lock.lock();
    }
    // No file is left to start. The blocks given back from now on are freed here, off the
    // run's thread, and once the read-ahead ends, what the files not read to their end still
    // hold.
    for (;;) {
        idle.wait(lock, [&] { return stopping || !spare.empty(); });
        if (stopping) {
            for (const std::unique_ptr<Job>& job : jobs) {
                for (Block& block : job->blocks) recycle(std::move(block.bytes));
                job->blocks.clear();
            }
        }
        while (!spare.empty()) {
            std::unique_ptr<char[]> bytes = std::move(spare.back());
            spare.pop_back();
            lock.unlock();
            bytes.reset();
            lock.lock();
        }
        if (stopping) return;
    }
}

// Decodes the job's text a block at a time into its queue, while there is room, until the
// text ends or the reader leaves it. Called and returns with the lock held.
void ReadAheadState::decode(Job& job, ByteSource& decoder, std::unique_lock<std::mutex>& lock) {
    const std::size_t size = limits.block;
    for (;;) {
        job.room.wait(lock,
                      [&] { return stopping || job.stage == Job::Stage::kLeft || hasRoom(job); });
        if (stopping || job.stage == Job::Stage::kLeft) return;
        std::unique_ptr<char[]> bytes;
        if (!spare.empty()) {
            bytes = std::move(spare.back());
            spare.pop_back();
        }
        lock.unlock();
        Block block;
        SourceState state = SourceState::kMore;
        std::exception_ptr failure;
        int errorCode = 0;
        try {
            if (!bytes) bytes = std::make_unique_for_overwrite<char[]>(size);
            while (block.size < size && state == SourceState::kMore) {
                const SourceRead r = decoder.read(bytes.get() + block.size, size - block.size);
                block.size += r.bytes;
                state = r.state;
            }
            errorCode = decoder.errorCode();
        } catch (...) {
            failure = std::current_exception();
        }
        block.bytes = std::move(bytes);
        lock.lock();
        if (stopping || job.stage == Job::Stage::kLeft) {
            recycle(std::move(block.bytes));
            return;
        }
        job.held += block.size;
        total += block.size;
        job.blocks.push_back(std::move(block));
        const bool ended = state != SourceState::kMore || failure;
        if (ended) {
            job.stage = Job::Stage::kDecoded;
            job.end = state;
            job.errorCode = errorCode;
            job.failure = failure;
        }
        if (awaited == &job) queued.notify_one();
        if (ended) return;
    }
}

namespace {

// The text of a job, block by block as its worker queues them, then its end as the decoder
// gave it: the same bytes and the same end as the decoder gives when it is read directly.
class AheadSource : public ByteSource {
  public:
    AheadSource(std::shared_ptr<ReadAheadState> keep, Job& job)
        : keep_(std::move(keep)), shared_(*keep_), job_(job) {}
    ~AheadSource() override {
        std::lock_guard lock(shared_.mutex);
        shared_.recycle(std::move(block_.bytes));
        shared_.leave(job_);
    }

    SourceRead read(char* to, std::size_t room) override {
        if (pos_ == block_.size) {
            if (last_) {
                if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
                return {0, end_};
            }
            takeBlock();
            if (last_ && block_.size == 0) return read(to, room);
        }
        const std::size_t n = std::min(room, block_.size - pos_);
        std::memcpy(to, block_.bytes.get() + pos_, n);
        pos_ += n;
        return {n, pos_ == block_.size && last_ && !failure_ ? end_ : SourceState::kMore};
    }
    int errorCode() const override { return errorCode_; }

  private:
    void takeBlock() {
        std::unique_lock lock(shared_.mutex);
        shared_.recycle(std::move(block_.bytes));
        shared_.awaited = &job_;
        shared_.queued.wait(lock, [&] { return !job_.blocks.empty() || shared_.stopping; });
        shared_.awaited = nullptr;
        pos_ = 0;
        if (job_.blocks.empty()) {  // the workers were stopped first
            block_ = Block();
            last_ = true;
            end_ = SourceState::kReadFailed;
            errorCode_ = ECANCELED;
            return;
        }
        block_ = std::move(job_.blocks.front());
        job_.blocks.pop_front();
        shared_.released(job_, block_.size);
        if (job_.stage == Job::Stage::kDecoded && job_.blocks.empty()) {
            last_ = true;
            end_ = job_.end;
            errorCode_ = job_.errorCode;
            failure_ = job_.failure;
        }
    }

    std::shared_ptr<ReadAheadState> keep_;  // the shared state, as long as this source reads it
    ReadAheadState& shared_;
    Job& job_;
    Block block_;
    std::size_t pos_ = 0;
    bool last_ = false;  // block_ is the text's last
    SourceState end_ = SourceState::kMore;
    int errorCode_ = 0;
    std::exception_ptr failure_;
};

}  // namespace

ReadAheadLimits MachineReadAhead() {
    ReadAheadLimits limits;
    // The cores the run may use (fewer than the machine's when it is limited to some).
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    limits.workers = cores > 1 ? std::min(cores - 1, 3u) : 0;
    return limits;
}

namespace {

// The descriptors the run may still need beside the files held open ahead: the file being
// read, a report with its temporary file, its lock and the copy of its old content,
// KORVA.Ini, and the decoders' own.
constexpr int kSpareDescriptors = 16;

// True when at least n more descriptors can be opened now.
bool DescriptorsToSpare(int n) {
    std::vector<Descriptor> probes;
    probes.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        Descriptor probe(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!probe.valid()) return false;
        probes.push_back(std::move(probe));
    }
    return true;
}

}  // namespace

ReadAhead::ReadAhead(const std::vector<std::string>& names, const ReadAheadLimits& limits)
    : shared_(std::make_shared<ReadAheadState>()) {
    ReadAheadState& s = *shared_;
    s.limits = limits;
    s.limits.block = std::max<std::size_t>(s.limits.block, 1);
    s.names = names;
    if (limits.workers == 0) return;
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        // A file held open ahead must never leave a file read at its turn, a report or
        // KORVA.Ini without a descriptor: the rest are opened at their turn.
        if (!DescriptorsToSpare(kSpareDescriptors)) break;
        std::optional<InputFile> file = InputFile::OpenRegular(names[slot]);
        if (!file) continue;
        auto job = std::make_unique<Job>(slot);
        file->cancelWhen(job->cancelled);
        OpenedText opened = OpenGameText(std::move(*file));
        if (!opened.source || opened.form == TextForm::kPlain) continue;
        job->decoder = std::move(opened.source);
        job->form = opened.form;
        s.jobs.push_back(std::move(job));
    }
    if (s.jobs.empty()) return;
    // Every block that can be alive at once: those the queues may hold, one being filled by
    // each worker, and the one being read.
    const std::size_t workers = std::min<std::size_t>(limits.workers, s.jobs.size());
    s.spare.reserve(std::min<std::size_t>(
        (s.limits.total + s.limits.perFile) / s.limits.block + s.jobs.size() + workers + 1, 1024));
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([&s] { s.work(); });
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
    }
    if (workers_.empty()) s.jobs.clear();  // every file read at its turn
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop();
    }
    for (std::thread& worker : workers_) worker.join();
}

OpenedText ReadAhead::open(std::size_t slot) {
    ReadAheadState& s = *shared_;
    Job* job = nullptr;
    {
        std::lock_guard lock(s.mutex);
        s.turn = slot;
        for (const std::unique_ptr<Job>& j : s.jobs) {
            if (j->slot < slot && j->stage != Job::Stage::kLeft) s.leave(*j);
            if (j->slot == slot && !j->opened && j->stage != Job::Stage::kLeft) job = j.get();
        }
        if (job != nullptr) job->opened = true;
        s.wakeDecoders();  // the file being read may go past the total
    }
    if (job == nullptr) return OpenGameText(slot < s.names.size() ? s.names[slot] : std::string());
    OpenedText opened;
    opened.form = job->form;
    opened.source = std::make_unique<AheadSource>(shared_, *job);
    return opened;
}

std::vector<std::size_t> ReadAhead::aheadSlots() const {
    std::lock_guard lock(shared_->mutex);
    std::vector<std::size_t> slots;
    for (const std::unique_ptr<Job>& job : shared_->jobs) slots.push_back(job->slot);
    return slots;
}

}  // namespace korva
