// A run played ahead keeps snapshots of time not yet watched, on the keys as they
// stand, and pictures any moment: a seek or a preview from what it kept equals a
// straight run of the same keys.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cli/ahead_thread.h"
#include "platform/machine.h"
#include "platform/preview.h"
#include "sequence/ahead_play.h"
#include "sequence/sequence.h"
#include "sequence/snapshots.h"
#include "session/key_timeline.h"

namespace dv {
namespace {

MachineConfig config() {
    MachineConfig config;
    config.seed = 9;
    config.start_time_of_day_ns = 22LL * 3600 * 1'000'000'000;
    return config;
}

// The preview of the frame a seek to `time_ns` shows, and its time.
class PicturingHost final : public Host {
public:
    PicturingHost(const std::vector<TimedKey>& keys, std::int64_t time_ns) : keys_(keys), time_ns_(time_ns) {}
    void presentFrame(const Frame& frame, MachinePort& machine) override {
        if (frame.time_ns >= time_ns_) {
            preview = previewOf(frame);
            throw HostQuit{};
        }
        keys_.deliverDue(frame.time_ns, machine);
    }
    Preview preview;

private:
    KeySchedule keys_;
    std::int64_t time_ns_;
};

Preview straightPreview(const std::vector<TimedKey>& keys, std::int64_t time_ns) {
    PicturingHost host(keys, time_ns);
    Machine machine(host, config());
    EXPECT_THROW(playShow(machine), HostQuit);
    return host.preview;
}

// The picture a seek to `time_ns` shows, played on from the store's snapshot.
Preview seekPreview(SnapshotStore& snapshots, const std::vector<TimedKey>& keys, std::int64_t time_ns) {
    const SnapshotStore::BranchStart start = snapshots.branchAt(time_ns, keys);
    EXPECT_TRUE(start.from);
    EXPECT_GT(start.from->last_frame_ns, time_ns - 6'000'000'000);
    PicturingHost host(start.keys.to_come, time_ns);
    Machine machine(host, config());
    EXPECT_THROW(resumeShow(machine, *start.from), HostQuit);
    return host.preview;
}

void workUntilDone(AheadPlay& ahead) {
    for (int slices = 0; ahead.work(std::chrono::milliseconds(5)); ++slices) ASSERT_LT(slices, 10'000);
}

void expectSamePicture(const Preview& a, const Preview& b) {
    EXPECT_EQ(a.time_ns, b.time_ns);
    EXPECT_TRUE(a.rgb == b.rgb) << "at " << a.time_ns << " ns";
}

TEST(AheadPlay, SeeksIntoTimePlayedAheadAreExactAndANewKeyDropsWhatFollowsIt) {
    std::vector<TimedKey> keys = parseKeyTimeline("3:?");
    SnapshotStore snapshots(5'000'000'000);
    snapshots.followKeys(keys);
    AheadPlay ahead(snapshots, config());
    ahead.playUpTo(60'000'000'000);
    workUntilDone(ahead);
    EXPECT_GE(ahead.playedNs(), 60'000'000'000);
    EXPECT_GE(snapshots.size(), 10u);
    expectSamePicture(seekPreview(snapshots, keys, 47'500'000'000), straightPreview(keys, 47'500'000'000));

    // A key at 20 s (pressed live after a seek back) ends the saucer scene: what
    // was played past it goes and is played again with it.
    keys.push_back({20'000'000'000, {KeyKind::Character, ' '}});
    snapshots.followKeys(keys);
    EXPECT_LT(*snapshots.latestNs(), 20'000'000'000);
    workUntilDone(ahead);
    EXPECT_GE(*snapshots.latestNs(), 55'000'000'000);
    expectSamePicture(seekPreview(snapshots, keys, 47'500'000'000), straightPreview(keys, 47'500'000'000));
}

TEST(AheadPlay, APreviewIsTheExactFrameWhetherItsTimeWasPlayedOrNot) {
    const std::vector<TimedKey> keys = parseKeyTimeline("3:?,20:space");
    SnapshotStore snapshots(5'000'000'000);
    snapshots.followKeys(keys);
    AheadPlay ahead(snapshots, config());
    ahead.playUpTo(40'000'000'000);
    // Not played yet: made when the run ahead reaches it.
    ahead.askPreview(33'333'333'334);
    std::optional<Preview> later;
    for (int slices = 0; !later && slices < 10'000; ++slices) {
        ahead.work(std::chrono::milliseconds(5));
        later = ahead.takePreview();
    }
    ASSERT_TRUE(later);
    expectSamePicture(*later, straightPreview(keys, 33'333'333'334));
    // Played: one slice makes it from the snapshot before it. At a frame's own
    // time, it is that frame.
    const std::int64_t frame_ns = frameTimeNs(600);
    ahead.askPreview(frame_ns);
    ahead.work(std::chrono::milliseconds(5));
    const std::optional<Preview> earlier = ahead.takePreview();
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->time_ns, frame_ns);
    expectSamePicture(*earlier, straightPreview(keys, frame_ns));
}

TEST(AheadPlay, OnAThreadItPlaysAheadAndAnswersAPreview) {
    const std::vector<TimedKey> keys = parseKeyTimeline("3:?,20:space");
    SnapshotStore snapshots(5'000'000'000);
    snapshots.followKeys(keys);
    AheadThread ahead(snapshots, config());
    ahead.playUpTo(30'000'000'000);
    ahead.askPreview(25'000'000'000);
    std::optional<Preview> preview;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(preview = ahead.takePreview()) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(preview);
    expectSamePicture(*preview, straightPreview(keys, 25'000'000'000));
    while (ahead.playedNs() < 30'000'000'000 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(*snapshots.latestNs(), 25'000'000'000);
}

}  // namespace
}  // namespace dv
