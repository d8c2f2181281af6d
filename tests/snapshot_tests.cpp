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
    snapshots.followKeys(keys);
    playShow(whole, &snapshots);
    ASSERT_GT(snapshots.size(), 12u);

    // Latest target first: a branch drops the snapshots from the first key it drops on.
    std::vector<ResumePoint> points;
    for (const std::int64_t seek_ns : {29'000'000'000LL, 15'000'000'000LL, 4'000'000'000LL}) {
        const std::optional<RunSnapshot> from = snapshots.branchAt(seek_ns, keys).from;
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
    snapshots.followKeys(keys);
    playShow(machine, &snapshots);
    ASSERT_GE(snapshots.size(), 8u);
    // A seek to 30 s drops the key at 40 s: the snapshots at about 5 to 35 s stay.
    const SnapshotStore::BranchStart start = snapshots.branchAt(30'000'000'000, keys);
    const std::optional<RunSnapshot>& at30 = start.from;
    ASSERT_TRUE(at30);
    EXPECT_GE(at30->last_frame_ns, 25'000'000'000);
    EXPECT_LT(at30->last_frame_ns, 30'000'000'000);
    EXPECT_EQ(snapshots.size(), 7u);

    // The new branch played on from that snapshot adds none where it kept one.
    const std::vector<TimedKey> branch = keysBefore(keys, 30'000'000'000);
    EXPECT_EQ(start.keys.received.size(), 1u);
    HashingHost again_host(start.keys.to_come, 46'000'000'000);
    Machine again(again_host, config);
    EXPECT_THROW(resumeShow(again, *at30, &snapshots), HostQuit);
    EXPECT_EQ(snapshots.size(), 9u);  // and two more, at about 40 and 45 s

    // A seek to 5 s drops the key at 12 s: none is left before 5 s.
    EXPECT_FALSE(snapshots.branchAt(5'000'000'000, branch).from);
    EXPECT_EQ(snapshots.size(), 2u);
}

// A run of `keys` to `end_ns` with its snapshots every `spacing_ns`.
struct Played {
    Played(const std::vector<TimedKey>& keys, std::int64_t end_ns, std::int64_t spacing_ns,
           std::size_t budget_bytes = SnapshotStore::default_budget_bytes)
        : snapshots(spacing_ns, budget_bytes), host(keys, end_ns), machine(host, config()) {
        snapshots.followKeys(keys);
        EXPECT_THROW(playShow(machine, &snapshots), HostQuit);
    }
    static MachineConfig config() {
        MachineConfig config;
        config.seed = 3;
        return config;
    }
    SnapshotStore snapshots;
    HashingHost host;
    Machine machine;
};

// The frames of a branch that goes on from where a seek to `target_ns` resumes,
// up to the one the seek shows (and at most one more).
std::vector<HashingHost::Seen> resumedFrames(SnapshotStore& snapshots, std::int64_t target_ns,
                                             const std::vector<TimedKey>& keys) {
    const SnapshotStore::BranchStart start = snapshots.branchAt(target_ns, keys);
    HashingHost host(start.keys.to_come, target_ns + 16'666'666);
    Machine machine(host, Played::config());
    if (start.from) {
        EXPECT_THROW(resumeShow(machine, *start.from), HostQuit);
    } else {
        EXPECT_THROW(playShow(machine), HostQuit);
    }
    EXPECT_FALSE(host.frames.empty());
    return host.frames;
}

// The frame a straight run of `keys` shows at `target_ns` (and at most one more).
HashingHost::Seen straightFrameAt(std::int64_t target_ns, const std::vector<TimedKey>& keys) {
    HashingHost host(keys, target_ns + 16'666'666);
    Machine machine(host, Played::config());
    EXPECT_THROW(playShow(machine), HostQuit);
    return host.frames.back();
}

TEST(Snapshots, AKeyANewBranchAddsDropsTheOldBranchsSnapshotsFromItsTime) {
    // Played to 40 s, back to 20 s, a key at 25 s, then on to 38 s: the seek must
    // not go on from the snapshots at 30 and 35 s, which lack the key.
    Played played({}, 40'000'000'000, 5'000'000'000);
    ASSERT_TRUE(played.snapshots.branchAt(20'000'000'000, {}).from);
    const std::vector<TimedKey> branch = parseKeyTimeline("25:x");
    const std::vector<HashingHost::Seen> resumed = resumedFrames(played.snapshots, 38'000'000'000, branch);
    ASSERT_FALSE(resumed.empty());
    EXPECT_EQ(resumed.back(), straightFrameAt(38'000'000'000, branch));
    EXPECT_LT(played.snapshots.latestNs().value_or(0), 25'000'000'000);
}

TEST(Snapshots, KeysAndTargetsAtASnapshotsOwnFrame) {
    // The key of a frame is received before the snapshot after it is taken: a key
    // at a snapshot's last frame makes it wrong, one a nanosecond later does not.
    // A seek shows its target's frame, so a snapshot taken after it is too late.
    const std::int64_t end_ns = 16'000'000'000;
    const std::int64_t last_ns = [&] {
        Played played({}, end_ns, 3'000'000'000);
        return played.snapshots.latestBefore(10'000'000'000)->last_frame_ns;
    }();
    struct Case {
        std::int64_t key_ns, target_ns;
        bool resumes_at_it;
    };
    for (const Case& c : {Case{last_ns - 1, end_ns, false}, Case{last_ns, end_ns, false},
                          Case{last_ns + 1, end_ns, true}, Case{end_ns, last_ns, false},
                          Case{end_ns, last_ns + 1, true}}) {
        Played played({}, end_ns, 3'000'000'000);
        const std::vector<TimedKey> keys = {{c.key_ns, {KeyKind::Character, 'x'}}};
        played.snapshots.followKeys(keys);
        const SnapshotStore::BranchStart start = played.snapshots.branchAt(c.target_ns, keys);
        ASSERT_TRUE(start.from);
        EXPECT_EQ(start.from->last_frame_ns == last_ns, c.resumes_at_it) << c.key_ns << " " << c.target_ns;
        EXPECT_LT(start.from->last_frame_ns, c.target_ns);
        // What it received and what is still to come, split at its last frame.
        const bool received = c.key_ns < c.target_ns && c.key_ns <= start.from->last_frame_ns;
        EXPECT_EQ(start.keys.received.size(), received ? 1u : 0u);
        EXPECT_EQ(start.keys.to_come.size(), c.key_ns < c.target_ns && !received ? 1u : 0u);
        EXPECT_EQ(resumedFrames(played.snapshots, c.target_ns, keys).back(),
                  straightFrameAt(c.target_ns, keysBefore(keys, c.target_ns)));
    }
}

TEST(Snapshots, PastTheirBudgetTheyThinEvenlyAndSeeksStayExact) {
    const std::int64_t end_ns = 90'000'000'000;
    const std::size_t one = [] {
        Played played({}, 3'000'000'000, 1'000'000'000);
        return played.snapshots.bytes() / played.snapshots.size();
    }();
    Played played({}, end_ns, 1'000'000'000, 8 * one);
    EXPECT_LE(played.snapshots.bytes(), 8 * one);
    EXPECT_GE(played.snapshots.size(), 6u);
    EXPECT_GE(*played.snapshots.latestNs(), end_ns - 2'000'000'000);
    // Evenly: no stretch much wider than the run shared among them.
    EXPECT_LE(played.snapshots.widestGapNs(), 5 * end_ns / 2 / static_cast<std::int64_t>(played.snapshots.size()));
    EXPECT_EQ(resumedFrames(played.snapshots, 61'000'000'000, {}).back(), played.host.frames[61 * 60 - 1]);
}

}  // namespace
}  // namespace dv
