#pragma once
// Runs a recorder on a thread of its own, so that encoding a frame overlaps with
// the show making the next ones. addFrame copies the frame into a small queue and
// returns (it waits only while the queue is full); a failure of the recorder is
// raised by the next addFrame or by finish().
#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/capture.h"
#include "platform/display.h"

namespace dv {

class BackgroundRecorder final : public Recorder {
public:
    explicit BackgroundRecorder(std::unique_ptr<Recorder> recorder);
    ~BackgroundRecorder() override;

    void addFrame(const Frame& frame, std::span<const std::int16_t> samples) override;
    void finish() override;

private:
    static constexpr std::size_t queue_length = 4;

    struct Queued {
        std::vector<std::uint8_t> attributes = std::vector<std::uint8_t>(Display::width * Display::height, 0);
        Display::Palette palette{};
        std::vector<std::int16_t> samples;
        std::int64_t index = 0;
        std::int64_t time_ns = 0;
    };

    void work();
    void raiseFailure();  // with the lock held

    std::unique_ptr<Recorder> recorder_;
    std::array<Queued, queue_length> queue_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t first_ = 0;  // the oldest frame not yet recorded
    std::size_t count_ = 0;
    bool closing_ = false;
    std::exception_ptr failure_;
    bool failure_raised_ = false;
    bool finished_ = false;
    std::thread worker_;
};

}  // namespace dv
