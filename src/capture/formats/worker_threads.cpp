/*
 * Each round is published under the mutex as a body, a count and a new round number. Helpers and
 * the calling thread then draw part indices from one shared counter, releasing the mutex while a
 * part runs so that parts overlap.
 */
#include "capture/formats/worker_threads.h"

namespace dv {

WorkerThreads::WorkerThreads(int helpers) {
    for (int t = 0; t < helpers; ++t) threads_.emplace_back([this] { work(); });
}

WorkerThreads::~WorkerThreads() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    started_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkerThreads::takeParts(std::unique_lock<std::mutex>& lock) {
    while (next_ < count_) {
        const std::size_t part = next_++;
        lock.unlock();
        (*body_)(part);
        lock.lock();
        // Counted down only after the body returns, so run() also waits for parts still running on
        // helpers.
        if (--unfinished_ == 0) finished_.notify_all();
    }
}

void WorkerThreads::work() {
    std::unique_lock lock(mutex_);
    std::uint64_t seen = 0;
    for (;;) {
        started_.wait(lock, [&] { return closing_ || round_ != seen; });
        if (closing_) return;
        seen = round_;
        takeParts(lock);
    }
}

void WorkerThreads::run(std::size_t count, const std::function<void(std::size_t)>& body) {
    if (count == 0) return;
    std::unique_lock lock(mutex_);
    body_ = &body;
    count_ = count;
    next_ = 0;
    unfinished_ = count;
    ++round_;
    // One part needs no helper.
    if (count > 1) started_.notify_all();
    takeParts(lock);
    finished_.wait(lock, [&] { return unfinished_ == 0; });
    body_ = nullptr;
    // A helper waking late finds next_ not below 0 and leaves the cleared body_ alone.
    count_ = 0;
}

}  // namespace dv
