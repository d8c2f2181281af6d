// After every cut of a player's time control (a seek either way, a frame step
// back, the session saved and played again from its end) what it shows and
// sounds is the straight run's: its last frame, and every sample since the cut
// that its outputs recorded and its sound device was fed, raw and coned, with
// pauses, frame steps, rate changes and keys of its own on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "session/key_timeline.h"
#include "support/test_host.h"
#include "support/simulated_player.h"

namespace dv {
namespace {

using test::PlayerAction;
using Kind = PlayerAction::Kind;

constexpr std::int64_t ms = 1'000'000;

std::int64_t uniform(std::mt19937& random, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// A few actions a second or two apart; half the seeks land in or just after one
// of the run's tones, where the cone still rings.
std::vector<PlayerAction> randomActions(std::mt19937& random, const std::vector<Tone>& tones) {
    std::vector<PlayerAction> actions;
    std::int64_t at = 0;
    for (std::int64_t count = uniform(random, 2, 8); count > 0; --count) {
        at += uniform(random, 1, 90);
        PlayerAction action{at};
        switch (uniform(random, 0, 10)) {
            case 0:
            case 10: action = {at, Kind::Key, uniform(random, 0, 1) ? 'a' : ' '}; break;
            case 1: action.kind = Kind::Pause; break;
            case 2: action.kind = Kind::StepOn; break;
            case 3: action.kind = Kind::StepBack; break;
            case 4: action = {at, Kind::SeekBy, uniform(random, -6000, 6000) * ms}; break;
            case 5:
            case 6:
                if (!tones.empty()) {
                    const Tone& tone = tones[static_cast<std::size_t>(uniform(random, 0, std::ssize(tones) - 1))];
                    action = {at, Kind::SeekTo, tone.start_ns + uniform(random, -20, 250) * ms};
                    break;
                }
                [[fallthrough]];
            case 7: action = {at, Kind::SeekTo, uniform(random, 0, 12'000) * ms}; break;
            case 8: action = {at, Kind::Rate, uniform(random, 0, 4)}; break;
            default: action.kind = Kind::SaveAndRestore; break;
        }
        actions.push_back(action);
    }
    return actions;
}

// The first thing the player's run has that the straight run has not, or "".
std::string firstDifference(const test::PlayerResult& player, const test::StraightRun& straight) {
    const auto* last = straight.frameAt(player.last_shown->time_ns);
    if (!last || last->picture != player.last_shown->picture) {
        return "the last frame shown, at " + std::to_string(player.last_shown->time_ns) + " ns";
    }
    for (const auto& frame : player.outputs_since_cut) {
        const auto* same = straight.frameAt(frame.time_ns);
        if (!same || same->picture != frame.picture) {
            return "the recorded frame at " + std::to_string(frame.time_ns) + " ns";
        }
        if (!frame.samples.empty() && frame.samples != same->samples) {
            return "the recorded sound of the frame at " + std::to_string(frame.time_ns) + " ns";
        }
    }
    for (const auto& fed : player.fed_since_cut) {
        const std::size_t from = static_cast<std::size_t>(fed.first_sample);
        // The feed's last frame may reach a sample into the frame after the run's last.
        const std::size_t count =
            std::min(fed.samples.size(), straight.samples.size() - std::min(from, straight.samples.size()));
        if (!std::equal(fed.samples.begin(), fed.samples.begin() + static_cast<std::ptrdiff_t>(count),
                        straight.samples.begin() + static_cast<std::ptrdiff_t>(from))) {
            return "the device's sound from sample " + std::to_string(fed.first_sample);
        }
    }
    return "";
}

// The tones of a session's first 12 s.
std::vector<Tone> tonesOf(const Session& session) {
    test::ScriptedHost host(session.keys, 12.0);
    Machine machine(host, machineConfigFor(session, nullptr));
    Outputs none;
    playToEnd(machine, none);
    return machine.speaker().tones();
}

struct Cases {
    const char* name;
    SoundSettings sound;
    std::uint32_t first_seed, count;
};

class PlayerCuts : public testing::TestWithParam<Cases> {};

TEST_P(PlayerCuts, TheLastFrameAndEverySampleSinceTheLastCutAreTheStraightRunsOfTheSessionPlayed) {
    const Cases& cases = GetParam();
    std::uint32_t compared = 0;
    for (std::uint32_t seed = cases.first_seed; seed < cases.first_seed + cases.count; ++seed) {
        std::mt19937 random(seed);
        Session session;
        session.start_time_of_day_ns = 21LL * 3600 * 1'000'000'000;
        session.seed = seed;
        // The night and the saucer scene end at once: the departure's tones come early.
        session.keys = parseKeyTimeline("0.5:space,1:space");
        const std::vector<PlayerAction> actions = randomActions(random, tonesOf(session));

        const test::PlayerResult player = test::playSimulated(session, actions, cases.sound, 1'000 * ms, seed);
        if (!player.last_shown) continue;  // the show ended before a seek's target
        ++compared;
        const std::int64_t cut_ns =
            player.outputs_since_cut.empty() ? player.last_shown->time_ns : player.outputs_since_cut.front().time_ns;
        const std::string difference =
            firstDifference(player, test::playStraight(player.session, cases.sound, *player.session.end_ns, cut_ns));
        ASSERT_EQ(difference, "") << "seed " << seed << ", " << cases.name << ", actions:" << test::describe(actions);
    }
    EXPECT_GT(compared, cases.count * 4 / 5);
}

// In three parts, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(Voicings, PlayerCuts,
                         testing::Values(Cases{"cone", {}, 1, 100}, Cases{"cone", {}, 101, 100},
                                         Cases{"raw at 80%", {.voicing = Voicing::Raw, .volume_percent = 80}, 201,
                                               100}),
                         [](const auto& info) {
                             return std::string(info.param.name[0] == 'c' ? "Cone" : "Raw") +
                                    std::to_string(info.index);
                         });

}  // namespace
}  // namespace dv
