/*
 * Works an AheadPlay in slices on a thread of its own. A request reaches play_ before wake_ is
 * set, and the loop clears wake_ before it works, so a request made during a slice ends the next
 * wait at once.
 */
#include "cli/ahead_thread.h"

namespace dv {

AheadThread::AheadThread(SnapshotStore& snapshots, const MachineConfig& config)
    : play_(snapshots, config), thread_([this] { loop(); }) {}

AheadThread::~AheadThread() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // stop_ is already set here, so the loop returns as soon as the current slice ends.
    play_.interrupt();
    woken_.notify_one();
    thread_.join();
}

void AheadThread::playUpTo(std::int64_t time_ns) {
    play_.playUpTo(time_ns);
    wake();
}

void AheadThread::askPreview(std::int64_t time_ns) {
    play_.askPreview(time_ns);
    wake();
}

void AheadThread::wake() {
    {
        const std::lock_guard lock(mutex_);
        wake_ = true;
    }
    woken_.notify_one();
}

void AheadThread::loop() {
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stop_) return;
            wake_ = false;
        }
        if (play_.work(slice)) continue;
        std::unique_lock lock(mutex_);
        woken_.wait_for(lock, idle, [this] { return wake_ || stop_; });
    }
}

}  // namespace dv
