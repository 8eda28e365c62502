/*
 * Hands out the numbered chunks of one job to worker threads and to the caller, and merges the
 * results on the caller in chunk order. The job lives on the stack of runUntil; once it is
 * published in job_, its counters, flags and errors are read and changed under mutex_, while work
 * and merge run with the mutex released. wake_ tells the workers of a chunk to take or of the end,
 * done_ tells the caller that a chunk has ended. There is one job_ slot, so a run must return
 * before the next begins.
 */
#include "run/worker_pool.h"

#include <algorithm>

namespace korva {

struct WorkerPool::Job {
    std::size_t chunks = 0;
    std::size_t window = 0;
    const std::function<void(std::size_t, unsigned)>* work = nullptr;
    std::size_t next = 0;    // the next chunk to hand out
    std::size_t merged = 0;  // the chunks merged so far
    std::size_t running = 0;
    std::vector<char> ready;
    std::vector<std::exception_ptr> errors;
};

WorkerPool::WorkerPool(unsigned workers) : workers_(workers) {}

WorkerPool::~WorkerPool() {
    {
        // Set under the mutex, so that a worker between its test and its sleep cannot miss the
        // wake-up.
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

bool WorkerPool::runOne(Job& job, unsigned thread, std::unique_lock<std::mutex>& lock) {
    // With a window of 8 and 3 chunks merged, chunks up to number 10 may be handed out.
    if (job.next >= job.chunks || job.next >= job.merged + job.window) return false;
    const std::size_t chunk = job.next++;
    // Counted before the lock is released: Detach waits for this count, which keeps the job alive
    // during the work.
    ++job.running;
    lock.unlock();
    std::exception_ptr error;
    try {
        (*job.work)(chunk, thread);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    job.errors[chunk] = error;
    job.ready[chunk] = 1;
    --job.running;
    done_.notify_all();
    return true;
}

void WorkerPool::serve(unsigned thread) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] {
            return stop_ || (job_ != nullptr && job_->next < job_->chunks &&
                             job_->next < job_->merged + job_->window);
        });
        if (stop_) return;
        runOne(*job_, thread, lock);
    }
}

void WorkerPool::run(std::size_t chunks, const std::function<void(std::size_t, unsigned)>& work,
                     const std::function<void(std::size_t)>& merge, std::size_t window) {
    runUntil(
        chunks, work,
        [&merge](std::size_t chunk) {
            merge(chunk);
            return true;
        },
        window);
}

void WorkerPool::runUntil(std::size_t chunks,
                          const std::function<void(std::size_t, unsigned)>& work,
                          const std::function<bool(std::size_t)>& merge, std::size_t window) {
    if (chunks == 0) return;
    if (workers_ > 0 && chunks > 1 && threads_.empty()) {
        threads_.reserve(workers_);
        for (unsigned i = 0; i < workers_; ++i) threads_.emplace_back([this, i] { serve(i + 1); });
    }
    if (threads_.empty()) {
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            work(chunk, 0);
            if (!merge(chunk)) return;
        }
        return;
    }
    Job job;
    job.chunks = chunks;
    job.window = window > 0 ? window : 4 * threads();
    job.work = &work;
    job.ready.assign(chunks, 0);
    job.errors.assign(chunks, nullptr);
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    lock.unlock();
    wake_.notify_all();
    lock.lock();
    // However the merge ends, no worker runs a chunk of this job once run has returned.
    struct Detach {
        WorkerPool& pool;
        Job& job;
        std::unique_lock<std::mutex>& lock;
        ~Detach() {
            // The lock is not held here when merge threw or a kept error was rethrown.
            if (!lock.owns_lock()) lock.lock();
            job.next = job.chunks;
            pool.job_ = nullptr;
            pool.done_.wait(lock, [&] { return job.running == 0; });
        }
    } detach{*this, job, lock};
    while (job.merged < chunks) {
        const std::size_t chunk = job.merged;
        // The calling thread works too while the chunk it is to merge is not done.
        while (!job.ready[chunk]) {
            // When nothing can be handed out, the awaited chunk is already running on another
            // thread, whose notice on done_ ends this wait.
            if (!runOne(job, 0, lock)) done_.wait(lock, [&] { return job.ready[chunk] != 0; });
        }
        const std::exception_ptr error = job.errors[chunk];
        lock.unlock();
        if (error) std::rethrow_exception(error);
        const bool more = merge(chunk);
        lock.lock();
        if (!more) return;
        ++job.merged;
        // The window has moved on by one chunk: one more worker may take one.
        if (job.next < job.chunks) wake_.notify_one();
    }
}

}  // namespace korva
