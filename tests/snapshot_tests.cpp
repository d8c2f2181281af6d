// Snapshots of a run at its resume points: a fresh machine given one plays on
// exactly as the run did, frames and tones, from each scene of the show.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "sequence/sequence.h"
#include "sequence/snapshots.h"
#include "session/key_timeline.h"
#include "session/session.h"

namespace dv {
namespace {

// Each frame's picture and palette as one number, and its time.
class HashingHost final : public Host {
public:
    explicit HashingHost(std::vector<TimedKey> keys, std::int64_t end_ns = INT64_MAX)
        : keys_(std::move(keys)), end_ns_(end_ns) {}
    void presentFrame(const Frame& frame, MachinePort& machine) override {
        if (frame.time_ns > end_ns_) throw HostQuit{};
        std::uint64_t hash = 1469598103934665603u;
        for (std::size_t i = 0; i < 640 * 480; ++i) hash = (hash ^ frame.attributes[i]) * 1099511628211u;
        for (std::size_t i = 0; i < 16; ++i) hash = (hash ^ frame.palette[i]) * 1099511628211u;
        frames.push_back({frame.index, frame.time_ns, hash});
        keys_.deliverDue(frame.time_ns, machine);
    }
    bool keysMayCome() const override { return keys_.keysMayCome(); }

    struct Seen {
        std::int64_t index, time_ns;
        std::uint64_t hash;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> frames;

private:
    KeySchedule keys_;
    std::int64_t end_ns_;
};

bool sameTones(const std::vector<Tone>& a, const std::vector<Tone>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Tone& x, const Tone& y) {
        return x.start_ns == y.start_ns && x.duration_ns == y.duration_ns && x.frequency_hz == y.frequency_hz;
    });
}

TEST(Snapshots, AFreshMachineGoesOnFromEachAsTheRunDidInEveryScene) {
    // The credit ends the night scene, keys end the saucer scene and the rain.
    const std::vector<TimedKey> keys = parseKeyTimeline("3:?,20:space,30:space");
    MachineConfig config;
    config.start_time_of_day_ns = 23LL * 3600 * 1'000'000'000;
    config.seed = 5;

    HashingHost whole_host(keys);
    Machine whole(whole_host, config);
    SnapshotStore snapshots(2'000'000'000);
    playShow(whole, &snapshots);
    ASSERT_GT(snapshots.size(), 12u);

    // Latest target first: a branch drops the snapshots from the first key it drops on.
    std::vector<ResumePoint> points;
    for (const std::int64_t seek_ns : {29'000'000'000LL, 15'000'000'000LL, 4'000'000'000LL}) {
        std::optional<RunSnapshot> from = snapshots.branchAt(seek_ns, firstKeyFrom(keys, seek_ns));
        ASSERT_TRUE(from);
        EXPECT_LT(from->last_frame_ns, seek_ns);
        EXPECT_GT(from->last_frame_ns, seek_ns - 4'000'000'000);
        points.push_back(from->point);

        HashingHost part_host(keysFrom(keys, from->last_frame_ns + 1));
        Machine part(part_host, config);
        resumeShow(part, *from);
        const std::size_t first = whole_host.frames.size() - part_host.frames.size();
        ASSERT_GT(part_host.frames.size(), 0u);
        EXPECT_EQ(part_host.frames.front().time_ns, frameTimeNs(first + 1));
        EXPECT_TRUE(std::equal(part_host.frames.begin(), part_host.frames.end(),
                               whole_host.frames.begin() + static_cast<std::ptrdiff_t>(first)))
            << "from " << from->last_frame_ns << " ns";
        EXPECT_TRUE(sameTones(part.speaker().tones(), whole.speaker().tones()));
        EXPECT_EQ(part.nowNs(), whole.nowNs());
    }
    EXPECT_EQ(points, (std::vector{ResumePoint::RainPass, ResumePoint::SaucerPass, ResumePoint::NightPass}));
}

TEST(Snapshots, ABranchKeepsTheSnapshotsBeforeTheFirstKeyItDropsAndTakesNoneTwice) {
    MachineConfig config;
    config.seed = 1;
    const std::vector<TimedKey> keys = parseKeyTimeline("12:space,40:space,50:space");
    HashingHost host(keys);
    Machine machine(host, config);
    SnapshotStore snapshots(5'000'000'000);
    playShow(machine, &snapshots);
    ASSERT_GE(snapshots.size(), 8u);
    // A seek to 30 s drops the key at 40 s: the snapshots at about 5 to 35 s stay.
    const std::optional<RunSnapshot> at30 = snapshots.branchAt(30'000'000'000, firstKeyFrom(keys, 30'000'000'000));
    ASSERT_TRUE(at30);
    EXPECT_GE(at30->last_frame_ns, 25'000'000'000);
    EXPECT_LT(at30->last_frame_ns, 30'000'000'000);
    EXPECT_EQ(snapshots.size(), 7u);

    // The new branch played on from that snapshot adds none where it kept one.
    const std::vector<TimedKey> branch = keysBefore(keys, 30'000'000'000);
    HashingHost again_host(keysFrom(branch, at30->last_frame_ns + 1), 46'000'000'000);
    Machine again(again_host, config);
    EXPECT_THROW(resumeShow(again, *at30, &snapshots), HostQuit);
    EXPECT_EQ(snapshots.size(), 9u);  // and two more, at about 40 and 45 s

    // A seek to 5 s drops the key at 12 s: none is left before 5 s.
    EXPECT_FALSE(snapshots.branchAt(5'000'000'000, firstKeyFrom(branch, 5'000'000'000)));
    EXPECT_EQ(snapshots.size(), 2u);
}

}  // namespace
}  // namespace dv
