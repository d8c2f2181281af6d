// The golden runs: what the show draws, sounds and traces, pinned. Each run is played on a
// plain host that delivers its keys at the first frame at or after their time (as
// every host does), hashes every presented frame (index, time, the 640 x 480
// attributes and the 16 palette entries) and the 800 samples that end at it, and
// the final frame the run leaves.
//
// A change to any figure here means the show now draws, sounds or paces
// differently. Unless that is what the change is for, it is a fault. To
// regenerate after an intended change, run
//     build/default/dangavilkiai_tests --gtest_filter='Golden*'
// (each failure prints the new figures), paste them below, and give the reason in
// the commit message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "sequence/sequence.h"
#include "session/key_timeline.h"
#include "session/timed_key.h"

namespace {

using dv::Frame;
using dv::Machine;

// FNV-1a over 64-bit words (the tail byte by byte): small, stable and enough to
// tell two runs apart.
class Fnv {
public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            hash_ = (hash_ ^ word) * 0x100000001b3ULL;
        }
        for (; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ULL;
    }
    template <typename T>
    void add(const T& value) {
        add(&value, sizeof value);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

constexpr std::size_t samples_per_frame = dv::Synthesiser::sample_rate_hz / 60;
constexpr std::int64_t limit_ns = 300LL * 1'000'000'000;

class HashingHost : public dv::Host {
public:
    explicit HashingHost(std::vector<dv::TimedKey> keys) : keys_(std::move(keys)) {}

    void presentFrame(const Frame& frame, dv::MachinePort& machine) override {
        keys_.deliverDue(frame.time_ns, machine);
        frames_.add(frame.index);
        frames_.add(frame.time_ns);
        frames_.add(frame.attributes, 640 * 480);
        frames_.add(frame.palette, 16 * sizeof(std::uint32_t));
        samples_buffer_.resize(samples_per_frame);
        dv::Synthesiser(machine.speaker())
            .render(frame.index * static_cast<std::int64_t>(samples_per_frame), samples_buffer_);
        samples_.add(samples_buffer_.data(), samples_buffer_.size() * sizeof(std::int16_t));
        ++frame_count_;
        if (frame.time_ns > limit_ns) throw dv::HostQuit{};
    }
    bool keysMayCome() const override { return keys_.keysMayCome(); }

    std::int64_t frame_count_ = 0;
    Fnv frames_;
    Fnv samples_;

private:
    dv::KeySchedule keys_;
    std::vector<std::int16_t> samples_buffer_;
};

struct GoldenRun {
    const char* name;
    const char* keys;
    std::int64_t start_time_of_day_ns;
    std::optional<std::uint32_t> seed;
    // The pinned figures.
    std::int64_t frames;
    std::uint64_t frame_hash;
    std::uint64_t sample_hash;
};

constexpr std::int64_t hours(std::int64_t h) { return h * 3600 * 1'000'000'000; }
constexpr std::int64_t seconds(std::int64_t s) { return s * 1'000'000'000; }

const GoldenRun golden_runs[] = {
    // The reference run: the built-in timeline, 21:00, the seed from the clock.
    {"reference", "12:space,40:space,50:space", hours(21), std::nullopt,
     3305, 0xe6b227fe8c847e03, 0x15154332ee16dcaf},
    // "?" ends every scene: the credit line in the night scene, the saucer scene
    // and after the rain.
    {"credit_in_every_scene", "12:?,40:?,50:?", hours(21), 42u,
     3485, 0x87d36c6b75f51144, 0xd53b104b39986a7b},
    // Started 5 s before midnight, so the clock falls back to 0 in the night scene.
    {"across_midnight", "12:space,40:space,50:space", hours(24) - seconds(5), 7u,
     3305, 0xda7f0ca6072091fb, 0x24bd489ce106be9e},
};

void PrintTo(const GoldenRun& run, std::ostream* out) { *out << run.name; }

class GoldenRuns : public testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenRuns, DrawAndSoundAsPinned) {
    const GoldenRun& run = GetParam();
    HashingHost host(dv::parseKeyTimeline(run.keys));
    dv::MachineConfig config;
    config.start_time_of_day_ns = run.start_time_of_day_ns;
    config.seed = run.seed;
    Machine machine(host, config);
    bool ended_by_itself = true;
    try {
        dv::playShow(machine);
        machine.presentFinalFrame();
    } catch (const dv::HostQuit&) {
        ended_by_itself = false;
    }
    EXPECT_TRUE(ended_by_itself) << run.name << " ran past " << limit_ns / 1'000'000'000 << " s";
    char figures[160];
    std::snprintf(figures, sizeof figures, "%lld, 0x%016llx, 0x%016llx",
                  static_cast<long long>(host.frame_count_),
                  static_cast<unsigned long long>(host.frames_.value()),
                  static_cast<unsigned long long>(host.samples_.value()));
    EXPECT_EQ(host.frame_count_, run.frames) << run.name << " now gives: " << figures;
    EXPECT_EQ(host.frames_.value(), run.frame_hash) << run.name << " now gives: " << figures;
    EXPECT_EQ(host.samples_.value(), run.sample_hash) << run.name << " now gives: " << figures;
}

INSTANTIATE_TEST_SUITE_P(, GoldenRuns, testing::ValuesIn(golden_runs),
                         [](const testing::TestParamInfo<GoldenRun>& info) {
                             return std::string(info.param.name);
                         });

// Every line of the reference run's trace, with its newline, as a trace file holds it.
class HashingTrace : public dv::TraceSink {
public:
    void traceLine(std::string_view line) override {
        hash.add(line.data(), line.size());
        hash.add('\n');
        ++lines;
    }
    Fnv hash;
    std::int64_t lines = 0;
};

TEST(GoldenTrace, TheReferenceRunTracesAsPinned) {
    HashingHost host(dv::parseKeyTimeline(golden_runs[0].keys));
    HashingTrace trace;
    dv::MachineConfig config;
    config.start_time_of_day_ns = golden_runs[0].start_time_of_day_ns;
    config.trace = &trace;
    Machine machine(host, config);
    dv::playShow(machine);
    machine.presentFinalFrame();
    char figures[80];
    std::snprintf(figures, sizeof figures, "%lld, 0x%016llx", static_cast<long long>(trace.lines),
                  static_cast<unsigned long long>(trace.hash.value()));
    EXPECT_EQ(trace.lines, 1193591) << "now gives: " << figures;
    EXPECT_EQ(trace.hash.value(), 0x1426f877a4c8f43cu) << "now gives: " << figures;
    // Tracing changes nothing that the run draws.
    EXPECT_EQ(host.frames_.value(), golden_runs[0].frame_hash);
}

TEST(GoldenRandom, FirstDrawsOfSeedAreAsPinned) {
    // The first draws after seedRandom(12345) as the show seeds it, in 2^-24 steps.
    dv::RandomSource random;
    random.seed(dv::RandomSource::seedOf(12345.0f));
    const std::uint32_t pinned[] = {6707015, 7054633, 254441, 4016457, 8189082, 1937726, 1204913, 4228576};
    std::string now;
    bool same = true;
    for (const std::uint32_t expected : pinned) {
        const auto steps = static_cast<std::uint32_t>(random.unit() * 16777216.0f);
        now += std::to_string(steps) + ", ";
        same = same && steps == expected;
    }
    EXPECT_TRUE(same) << "the draws are now: " << now;
}

}  // namespace
