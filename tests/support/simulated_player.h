#pragma once
// A player on virtual time for tests: the window's time control (pause, frame
// steps, seeks either way, the rate, the user's keys, the session saved and
// played again from its end) driven by a script of actions at counts of shown
// frames. Its frames go to a run's outputs and its sound to the feed the window
// gives its device, at random queue levels; a seek plays the run again from the
// latest snapshot before its target, the snapshots as far apart as the test says.
// Beside it, the straight headless run of a session, to hold the player to.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.h"
#include "cli/runs.h"
#include "hosts/headless/headless_host.h"
#include "hosts/sdl/audio_output.h"
#include "platform/machine.h"
#include "sequence/snapshots.h"
#include "session/key_log.h"
#include "session/session.h"

namespace dv::test {

// The picture and the palette as one number (in four lanes of 64 bits).
inline std::uint64_t pictureOf(const Frame& frame) {
    std::uint64_t lanes[4] = {1, 2, 3, 4};
    for (std::size_t i = 0; i < 640 * 480; i += 32) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, frame.attributes + i + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * 0x9E3779B97F4A7C15u;
            lanes[lane] ^= lanes[lane] >> 31;
        }
    }
    std::uint64_t hash = lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7);
    for (std::size_t i = 0; i < 16; ++i) hash = (hash ^ frame.palette[i]) * 1099511628211u;
    return hash;
}

// Every frame a run's outputs hand their recorders, with its samples.
// Pictures are kept from `pictures_from_ns` on.
class KeptFrames final : public Recorder {
public:
    explicit KeptFrames(std::int64_t pictures_from_ns = 0) : pictures_from_ns_(pictures_from_ns) {}
    struct Kept {
        std::int64_t time_ns = 0;
        std::uint64_t picture = 0;
        std::vector<std::int16_t> samples;
    };
    void addFrame(const Frame& frame, std::span<const std::int16_t> samples) override {
        const std::uint64_t picture = frame.time_ns >= pictures_from_ns_ ? pictureOf(frame) : 0;
        frames.push_back({frame.time_ns, picture, {samples.begin(), samples.end()}});
    }
    void finish() override {}
    std::vector<Kept> frames;

private:
    std::int64_t pictures_from_ns_;
};

inline Outputs keptOutputs(SoundSettings sound, KeptFrames*& kept, std::int64_t pictures_from_ns = 0) {
    OutputRequests requests;
    requests.sound = sound;
    Outputs outputs = openOutputs(requests);
    auto recorder = std::make_unique<KeptFrames>(pictures_from_ns);
    kept = recorder.get();
    outputs.addRecorder(std::move(recorder));
    return outputs;
}

// A session played straight through, headless, to the first frame after
// `end_ns`; the pictures from `pictures_from_ns` on.
struct StraightRun {
    std::vector<KeptFrames::Kept> frames;  // the screen at time 0, then every frame
    std::vector<std::int16_t> samples;     // from sample 0 on
    std::vector<Tone> tones;

    const KeptFrames::Kept* frameAt(std::int64_t time_ns) const {
        const auto at = std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.time_ns == time_ns; });
        return at == frames.end() ? nullptr : &*at;
    }
};

inline StraightRun playStraight(const Session& session, SoundSettings sound, std::int64_t end_ns,
                                std::int64_t pictures_from_ns = 0) {
    KeptFrames* kept = nullptr;
    Outputs outputs = keptOutputs(sound, kept, pictures_from_ns);
    HeadlessHost host(KeySchedule(session.keys), std::nullopt, outputs);
    host.endAfter(end_ns);
    Machine machine(host, machineConfigFor(session, nullptr));
    playToEnd(machine, outputs);
    StraightRun run{std::move(kept->frames), {}, machine.speaker().tones()};
    for (const auto& frame : run.frames) {
        run.samples.insert(run.samples.end(), frame.samples.begin(), frame.samples.end());
    }
    return run;
}

struct PlayerAction {
    enum class Kind { Key, Pause, StepOn, StepBack, SeekBy, SeekTo, Rate, SaveAndRestore };
    std::int64_t at_frame = 0;  // once this many frames were shown in all
    Kind kind = Kind::Pause;
    std::int64_t value = 0;     // Key: the character; SeekBy, SeekTo: ns; Rate: the rate's index
};

inline std::string describe(const std::vector<PlayerAction>& actions) {
    static const char* const names[] = {"key",     "pause",   "step-on", "step-back",
                                        "seek-by", "seek-to", "rate",    "save-restore"};
    std::string text;
    for (const PlayerAction& action : actions) {
        text += " " + std::to_string(action.at_frame) + ":" + names[static_cast<int>(action.kind)];
        if (action.kind == PlayerAction::Kind::Key) text += "(" + std::string(1, static_cast<char>(action.value)) + ")";
        if (action.kind >= PlayerAction::Kind::SeekBy && action.kind <= PlayerAction::Kind::Rate) {
            text += "(" + std::to_string(action.value) + ")";
        }
    }
    return text;
}

// What the player left: the session it would save, its last frame shown, and
// what its outputs and its sound feed had since the last cut (a seek, a step
// back, the session played again).
struct PlayerResult {
    Session session;
    std::optional<KeptFrames::Kept> last_shown;
    std::vector<KeptFrames::Kept> outputs_since_cut;
    struct Fed {
        std::int64_t first_sample = 0;
        std::vector<std::int16_t> samples;
    };
    std::vector<Fed> fed_since_cut;
};

class SimulatedPlayer final : public Host {
public:
    static constexpr std::size_t normal_rate = 2;
    static constexpr std::int64_t seek_step_ns = 5'000'000'000;
    struct SaveAndRestore {};

    SimulatedPlayer(std::vector<PlayerAction> actions, std::int64_t frames_after_last, SoundSettings sound,
                    std::uint32_t seed)
        : actions_(std::move(actions)),
          end_after_(frames_after_last + (actions_.empty() ? 0 : actions_.back().at_frame)),
          sound_(sound),
          random_(seed) {}

    // A run of its own (the session played again): new outputs, a new device.
    void newRun(Outputs& outputs, KeptFrames& kept) {
        outputs_ = &outputs;
        kept_ = &kept;
        feed_.reset();
    }

    void presentFrame(const Frame& frame, MachinePort& port) override {
        LoggedPort machine(port, frame.time_ns, log_);
        if (frame.time_ns < live_from_ns_) {
            keys_.deliverDue(frame.time_ns, machine);
            return;
        }
        if (!live_) goLive(frame, machine);
        if (rate_index_ == normal_rate) {
            const std::int64_t queued = std::uniform_int_distribution<int>(0, 3)(random_) == 0
                                            ? 0
                                            : std::uniform_int_distribution<std::int64_t>(0, 2600)(random_);
            const SoundFeed::Chunk chunk = feed_->upTo(frame.time_ns, queued, false);
            const auto sound = chunk.samples.subspan(static_cast<std::size_t>(chunk.silence_samples));
            if (!sound.empty()) result.fed_since_cut.push_back({chunk.first_sample, {sound.begin(), sound.end()}});
        }
        keys_.deliverDue(frame.time_ns, machine);
        outputs_->present(frame, machine.speaker());
        result.last_shown = KeptFrames::Kept{frame.time_ns, pictureOf(frame), {}};
        ++shown_;
        while (next_action_ < actions_.size() && actions_[next_action_].at_frame <= shown_) {
            act(actions_[next_action_++], frame, machine);
        }
        if (shown_ >= end_after_) throw HostQuit{};
    }

    void beginBranch(KeySchedule keys, std::int64_t live_from_ns, std::vector<TimedKey> delivered = {}) {
        keys_ = std::move(keys);
        log_.restart(std::move(delivered));
        live_from_ns_ = live_from_ns;
        live_ = false;
        result.last_shown.reset();
    }
    std::vector<TimedKey> branchKeys() const {
        std::vector<TimedKey> all = log_.keys();
        for (const TimedKey& key : keys_.remaining()) all.push_back(key);
        return all;
    }
    const KeyLog& keyLog() const { return log_; }
    void markScene(std::int64_t) {}

    PlayerResult result;

private:
    // The first frame shown after a seek or of a run: a cut. The sound takes up
    // from the frame, or from the start of a run played from it; the device
    // stays.
    void goLive(const Frame& frame, const MachinePort& machine) {
        live_ = true;
        kept_->frames.clear();
        result.fed_since_cut.clear();
        if (!feed_) feed_.emplace(machine.speaker(), sound_);
        feed_->follow(machine.speaker(), live_from_ns_ == 0 ? 0 : frame.time_ns);
    }

    void act(const PlayerAction& action, const Frame& frame, MachinePort& machine) {
        using Kind = PlayerAction::Kind;
        switch (action.kind) {
            case Kind::Key:
                machine.pressKey({KeyKind::Character, static_cast<std::uint8_t>(action.value)});
                break;
            case Kind::Pause:
                paused_ = !paused_;
                if (!paused_) feed_->follow(machine.speaker(), frame.time_ns);
                break;
            case Kind::StepOn:
                // Paused, the next frame is the step.
                if (!paused_) throw HostSeek{frame.time_ns + seek_step_ns};
                break;
            case Kind::StepBack:
                if (!paused_) throw HostSeek{std::max<std::int64_t>(frame.time_ns - seek_step_ns, 0)};
                if (frame.index > 0) throw HostSeek{frameTimeNs(frame.index)};
                break;
            case Kind::SeekBy: throw HostSeek{std::max<std::int64_t>(frame.time_ns + action.value, 0)};
            case Kind::SeekTo: throw HostSeek{action.value};
            case Kind::Rate:
                if (rate_index_ != static_cast<std::size_t>(action.value)) {
                    rate_index_ = static_cast<std::size_t>(action.value);
                    feed_->follow(machine.speaker(), frame.time_ns);
                }
                break;
            case Kind::SaveAndRestore: throw SaveAndRestore{};
        }
    }

    std::vector<PlayerAction> actions_;
    std::size_t next_action_ = 0;
    std::int64_t shown_ = 0;
    std::int64_t end_after_;
    SoundSettings sound_;
    std::mt19937 random_;
    Outputs* outputs_ = nullptr;
    KeptFrames* kept_ = nullptr;
    std::optional<SoundFeed> feed_;
    KeySchedule keys_;
    KeyLog log_;
    std::int64_t live_from_ns_ = 0;
    bool live_ = false;
    bool paused_ = false;
    std::size_t rate_index_ = normal_rate;
};

// Plays `start` in the simulated player through `actions`, and `frames_after` frames more.
// The resume points of the simulated runs, into their snapshots on the branch's
// keys as they stand, as the players' seek loop keeps them.
class SimulatedWatch final : public ResumeSink {
public:
    SimulatedWatch(SnapshotStore& snapshots, const SimulatedPlayer& host) : snapshots_(snapshots), host_(host) {}
    void begin(std::optional<ResumePoint>) {}
    void atResumePoint(const Run& run, ResumePoint point) override {
        snapshots_.followKeys(host_.branchKeys());
        snapshots_.atResumePoint(run, point);
    }

private:
    SnapshotStore& snapshots_;
    const SimulatedPlayer& host_;
};

inline PlayerResult playSimulated(Session start, const std::vector<PlayerAction>& actions, SoundSettings sound,
                                  std::int64_t snapshot_spacing_ns, std::uint32_t seed,
                                  std::int64_t frames_after = 30) {
    SimulatedPlayer host(actions, frames_after, sound, seed);
    Session session = std::move(start);
    std::int64_t start_at_ns = 0;
    for (bool restored = true; restored;) {
        restored = false;
        KeptFrames* kept = nullptr;
        Outputs outputs = keptOutputs(sound, kept);
        host.newRun(outputs, *kept);
        host.beginBranch(KeySchedule(session.keys), start_at_ns);
        SnapshotStore snapshots(snapshot_spacing_ns);
        snapshots.followKeys(session.keys);
        SimulatedWatch watch(snapshots, host);
        std::optional<RunSnapshot> from;
        for (;;) {
            Machine machine(host, machineConfigFor(session, nullptr));
            watch.begin(from ? std::optional(from->point) : std::nullopt);
            try {
                playToEnd(machine, outputs, &watch, from ? &*from : nullptr);
            } catch (const HostSeek& seek) {
                SnapshotStore::BranchStart start = snapshots.branchAt(seek.time_ns, host.branchKeys());
                from = std::move(start.from);
                host.beginBranch(KeySchedule(std::move(start.keys.to_come)), seek.time_ns,
                                 std::move(start.keys.received));
                continue;
            } catch (const SimulatedPlayer::SaveAndRestore&) {
                Session saved = session;
                saved.keys = host.keyLog().keys();
                saved.end_ns = host.keyLog().lastFrameNs();
                session = parseSession(sessionText(saved), "saved");
                start_at_ns = *session.end_ns;
                restored = true;
            }
            break;
        }
        host.result.outputs_since_cut = kept->frames;
    }
    host.result.session = session;
    host.result.session.keys = host.keyLog().keys();
    host.result.session.end_ns = host.keyLog().lastFrameNs();
    return host.result;
}

}  // namespace dv::test
