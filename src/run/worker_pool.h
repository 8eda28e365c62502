#pragma once
// Worker threads for the phases that do the same work on many games: the work is cut into
// chunks, the workers (and the calling thread) do the chunks, and the calling thread merges
// each chunk's result in the order of the chunks as soon as it and those before it are done,
// so that what the merge makes is what one thread doing the chunks in order makes.
//
// A chunk's work runs on any thread and must touch only what is its own and what nobody
// changes while the chunks run; an exception it throws is kept and thrown again on the
// calling thread when the merge reaches its chunk (the chunks after it are not merged).
// The merge runs on the calling thread only.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korva {

class WorkerPool {
  public:
    // workers threads beside the calling one; with none, every chunk runs on the caller.
    // The threads start at the first run of more than one chunk: a run that never needs
    // them never pays for them.
    explicit WorkerPool(unsigned workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads that run chunks: the workers and the caller.
    unsigned threads() const { return workers_ + 1; }

    // work(chunk, thread) for every chunk of [0, chunks), thread (0 to threads() - 1) telling
    // which thread runs it; merge(chunk) on the calling thread, in order. At most window (0:
    // four a thread)
    // chunks are done ahead of the merge.
    void run(std::size_t chunks, const std::function<void(std::size_t, unsigned)>& work,
             const std::function<void(std::size_t)>& merge, std::size_t window = 0);
    // The same, until merge gives false: no chunk after that one is merged, and those not yet
    // begun are never done.
    void runUntil(std::size_t chunks, const std::function<void(std::size_t, unsigned)>& work,
                  const std::function<bool(std::size_t)>& merge, std::size_t window = 0);

  private:
    struct Job;
    void serve(unsigned thread);
    // Runs the next chunk of the job that may be run; false when there is none.
    bool runOne(Job& job, unsigned thread, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Job* job_ = nullptr;
    bool stop_ = false;
    unsigned workers_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace korva
