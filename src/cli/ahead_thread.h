#pragma once
// A run played ahead on a thread of its own (AheadPlay), for the window: while
// the window plays or is paused, the thread keeps snapshots of time not yet
// watched and makes the previews the seek bar asks for.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/preview.h"
#include "sequence/ahead_play.h"

namespace dv {

class AheadThread final : public PlayAhead {
public:
    AheadThread(SnapshotStore& snapshots, const MachineConfig& config);
    // Stops the thread (within a frame of the run it plays) and waits for it.
    ~AheadThread();
    AheadThread(const AheadThread&) = delete;
    AheadThread& operator=(const AheadThread&) = delete;

    void playUpTo(std::int64_t time_ns) override;
    std::int64_t playedNs() const { return play_.playedNs(); }
    void askPreview(std::int64_t time_ns) override;
    std::optional<Preview> takePreview() override { return play_.takePreview(); }

private:
    void loop();
    void wake();

    static constexpr std::chrono::milliseconds slice{20};
    // How long an idle thread sleeps before it looks at the keys again.
    static constexpr std::chrono::milliseconds idle{20};

    AheadPlay play_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wake_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace dv
