#pragma once
// A few threads kept for work that comes in parts, such as the rows of a
// picture: run() hands the parts out to the threads and the caller, one at a
// time as each becomes free, and returns once all are done.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dv {

class WorkerThreads {
public:
    // `helpers` threads besides the caller's own.
    explicit WorkerThreads(int helpers);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // body(i) for each i below `count`, in any order, on any of the threads.
    void run(std::size_t count, const std::function<void(std::size_t)>& body);

private:
    void work();
    // Runs parts until none is left to take; with the lock held on entry and exit.
    void takeParts(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    const std::function<void(std::size_t)>* body_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;        // the next part to hand out
    std::size_t unfinished_ = 0;  // parts handed out or waiting
    std::uint64_t round_ = 0;     // one more for each run()
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace dv
