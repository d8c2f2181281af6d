/*
 * Passes frames to another recorder on a worker thread through a ring of four slots. addFrame
 * copies into the slot behind the queued ones and work records the oldest; the mutex guards the
 * counters and flags, while copying and encoding run unlocked. finish lets the queue drain, joins
 * the worker and then ends the inner recorder, unless a failure has stopped it.
 */
#include "capture/formats/video_background.h"

#include <algorithm>

namespace dv {

// worker_ is the last member declared, so the queue, mutex and flags exist before the thread
// starts using them.
BackgroundRecorder::BackgroundRecorder(std::unique_ptr<Recorder> recorder)
    : recorder_(std::move(recorder)), worker_([this] { work(); }) {}

BackgroundRecorder::~BackgroundRecorder() {
    // A recording abandoned by an exception elsewhere still ends as a valid file.
    try {
        finish();
    } catch (const std::exception&) {
    }
}

void BackgroundRecorder::raiseFailure() {
    if (failure_ && !failure_raised_) {
        failure_raised_ = true;
        std::rethrow_exception(failure_);
    }
}

void BackgroundRecorder::addFrame(const Frame& frame, std::span<const std::int16_t> samples) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ < queue_length || failure_; });
    raiseFailure();
    if (failure_ || closing_) return;
    // With first_ = 3 and count_ = 2 this is slot 1. The slot is not reserved until count_ grows,
    // so only one thread may add frames.
    Queued& queued = queue_[(first_ + count_) % queue_length];
    lock.unlock();

    // The worker never touches a slot beyond the queued ones.
    std::copy_n(frame.attributes, queued.attributes.size(), queued.attributes.begin());
    std::copy_n(frame.palette, queued.palette.size(), queued.palette.begin());
    queued.samples.assign(samples.begin(), samples.end());
    queued.index = frame.index;
    queued.time_ns = frame.time_ns;

    lock.lock();
    ++count_;
    changed_.notify_all();
}

void BackgroundRecorder::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return count_ > 0 || closing_; });
        // Closing ends the loop only once the queue is empty.
        if (count_ == 0) break;
        const Queued& queued = queue_[first_];
        lock.unlock();
        std::exception_ptr failure;
        try {
            const Frame frame{queued.attributes.data(), queued.palette.data(), queued.index, queued.time_ns};
            recorder_->addFrame(frame, queued.samples);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        // The slot is given up only now because the frame passed to the recorder points into it.
        first_ = (first_ + 1) % queue_length;
        --count_;
        if (failure) {
            failure_ = failure;
            count_ = 0;  // the recording has stopped; what is queued is dropped
        }
        changed_.notify_all();
        if (failure_) break;
    }
}

void BackgroundRecorder::finish() {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
        closing_ = true;
        changed_.notify_all();
    }
    // Joined without the lock, which the worker needs to drain the queue.
    worker_.join();
    std::lock_guard lock(mutex_);
    raiseFailure();
    if (!failure_) recorder_->finish();
}

}  // namespace dv
