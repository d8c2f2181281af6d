#include "hosts/web/web_host.h"

#include <algorithm>
#include <utility>

#include "hosts/web/page_bridge.h"
#include "platform/display.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace dv {

namespace {

constexpr double ns_per_ms = 1e6;

// The page's clock may run ahead of virtual time by this much before the host
// gives up catching up and re-bases (a hidden tab gets no animation frames, so
// the show pauses; a stalled browser).
constexpr double rebase_after_ms = 250;

// A frame is due once virtual time is at most this far ahead of the page's clock;
// then a 60 Hz page waits exactly one animation frame per presented frame, a
// faster display as many as it takes, and a slower one presents two frames in
// some of its animation frames to keep the show at true speed.
constexpr double due_within_ms = 4;

// A frame that is due goes out at once, but the browser gets a turn at least this
// often even when the show is behind, so that the page stays responsive.
constexpr double yield_at_least_every_ms = 50;

// The playback rates, the pace of virtual time against the page's clock.
constexpr std::array<double, 5> rates{0.25, 0.5, 1.0, 2.0, 4.0};
constexpr std::int64_t seek_step_ns = 5'000'000'000;

std::uint32_t canvasColour(std::uint32_t vga) {
    const std::uint32_t red = eightBitChannel(vga);
    const std::uint32_t green = eightBitChannel(vga >> 8);
    const std::uint32_t blue = eightBitChannel(vga >> 16);
    // Little-endian memory order R, G, B, A, as ImageData holds its pixels.
    return 0xFF000000u | (blue << 16) | (green << 8) | red;
}

}  // namespace

WebHost::WebHost(bool await_start, KeySchedule timeline, Outputs& outputs, Session session)
    : rgba_(static_cast<std::size_t>(Display::width) * Display::height),
      await_start_(await_start),
      timeline_(std::move(timeline)),
      outputs_(outputs),
      session_(std::move(session)) {}

double WebHost::rate() const { return rates[rate_index_]; }

void WebHost::beginBranch(KeySchedule keys, std::int64_t live_from_ns, std::vector<TimedKey> delivered) {
    // The scenes of the new branch may start elsewhere after its target.
    std::erase_if(scene_marks_ns_, [&](double ns) { return ns >= static_cast<double>(live_from_ns); });
    timeline_ = std::move(keys);
    seek_asked_.reset();
    log_.restart(std::move(delivered));
    live_from_ns_ = live_from_ns;
    live_ = false;
    // A fresh machine: its speaker's tones count from the start again.
    tones_scheduled_ = 0;
}

void WebHost::presentFrame(const Frame& frame, MachinePort& machine_port) {
    LoggedPort machine(machine_port, frame.time_ns, log_);
    furthest_ns_ = std::max(furthest_ns_, frame.time_ns);
    if (frame.time_ns < live_from_ns_) {
        // Played unseen up to a seek's target.
        timeline_.deliverDue(frame.time_ns, machine);
        return;
    }
    if (started_ && !live_) {
        goLive(frame, machine);
        draw(frame);
    } else if (!started_) {
        // The first frame stays on the page under the start overlay until a
        // gesture lets the audio start; virtual time stands still meanwhile.
        draw(frame);
        if (await_start_) web::awaitGesture(false);
        started_ = true;
        web::awaitAnimationFrame();
        base_wall_ms_ = web::nowMs();
        base_virtual_ns_ = static_cast<double>(frame.time_ns);
        last_yield_ms_ = base_wall_ms_;
        if (!live_) goLive(frame, machine);
    } else {
        // Drawn when it is due, so that the browser paints it at its time.
        pace(frame);
        draw(frame);
    }
    if (rate() == 1.0) {
        scheduleTones(machine, frame);
    } else {
        tones_scheduled_ = machine.speaker().tones().size();  // muted at other rates
    }
    deliverKeys(frame, machine);
    outputs_.present(frame, machine.speaker());
    if (machine.halted() != halted_shown_) {
        halted_shown_ = machine.halted();
        web::showHalted(halted_shown_);
    }
    takeControls(frame);
    holdWhilePaused(frame);
    showPlayer(frame);
    // The run is played again on a fresh machine, from its start or a snapshot,
    // unseen up to the target; the keys from the target on are dropped.
    if (seek_asked_) throw HostSeek{std::max<std::int64_t>(*seek_asked_, 0)};
}

void WebHost::markScene(std::int64_t time_ns) {
    const auto ns = static_cast<double>(time_ns);
    const auto at = std::lower_bound(scene_marks_ns_.begin(), scene_marks_ns_.end(), ns);
    if (at == scene_marks_ns_.end() || *at != ns) scene_marks_ns_.insert(at, ns);
}

std::vector<TimedKey> WebHost::branchKeys() const {
    std::vector<TimedKey> all = log_.keys();
    for (const TimedKey& key : timeline_.remaining()) all.push_back(key);
    return all;
}

// The first frame shown after a seek: the page's clock takes up from it, and the
// tones that ended before it are not sounded; one in progress sounds on from it.
void WebHost::goLive(const Frame& frame, const MachinePort& machine) {
    live_ = true;
    rebase(frame);
    const auto& tones = machine.speaker().tones();
    tones_scheduled_ = 0;
    while (tones_scheduled_ < tones.size() &&
           tones[tones_scheduled_].start_ns + tones[tones_scheduled_].duration_ns <= frame.time_ns) {
        ++tones_scheduled_;
    }
}

void WebHost::rebase(const Frame& frame) {
    base_wall_ms_ = web::nowMs();
    base_virtual_ns_ = static_cast<double>(frame.time_ns);
}

void WebHost::takeControls(const Frame& frame) {
    for (web::Control control = web::takeControl(); control != web::Control::None;
         control = web::takeControl()) {
        switch (control) {
            case web::Control::None: break;
            case web::Control::TogglePause:
                paused_ = !paused_;
                if (!paused_) rebase(frame);
                break;
            case web::Control::Seek:
                seek_asked_ = static_cast<std::int64_t>(web::controlValue());
                break;
            case web::Control::StepBack:
                if (paused_) {
                    if (frame.index > 0) seek_asked_ = Machine::frameTimeNs(frame.index);
                } else {
                    seek_asked_ = frame.time_ns - seek_step_ns;
                }
                break;
            case web::Control::StepOn:
                if (paused_) {
                    step_ = true;
                } else {
                    seek_asked_ = frame.time_ns + seek_step_ns;
                }
                break;
            case web::Control::Rate: {
                const double wanted = web::controlValue();
                for (std::size_t i = 0; i < rates.size(); ++i) {
                    if (rates[i] == wanted) rate_index_ = i;
                }
                rebase(frame);
                break;
            }
            case web::Control::CopyLink: {
                Session link = session_;
                link.keys = log_.keys();
                link.end_ns.reset();
                web::putSessionLink(sessionText(link));
                break;
            }
        }
    }
}

// While paused the frame stays on the canvas and virtual time stands; the
// browser runs, and a step or a seek ends the wait.
void WebHost::holdWhilePaused(const Frame& frame) {
    if (!paused_) return;
    while (paused_ && !step_ && !seek_asked_) {
        showPlayer(frame);
        web::awaitAnimationFrame();
        takeControls(frame);
    }
    step_ = false;
    rebase(frame);
}

void WebHost::showPlayer(const Frame& frame) {
    // A few times a second is enough for the bar, and keeps the page's work low.
    const double now_ms = web::nowMs();
    if (!paused_ && now_ms - player_shown_ms_ < 100) return;
    player_shown_ms_ = now_ms;
    web::showPlayer(static_cast<double>(frame.time_ns), static_cast<double>(furthest_ns_), paused_, rate(),
                    scene_marks_ns_.data(), static_cast<int>(scene_marks_ns_.size()));
}

void WebHost::draw(const Frame& frame) {
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = canvasColour(frame.palette[i]);
    for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = colours[frame.attributes[i] & 0x0F];
    web::drawFrame(rgba_.data(), frame.attributes, frame.palette,
                   static_cast<double>(frame.index), static_cast<double>(frame.time_ns));
}

void WebHost::pace(const Frame& frame) {
    const double virtual_ms = (static_cast<double>(frame.time_ns) - base_virtual_ns_) / ns_per_ms / rate();
    for (;;) {
        const double now_ms = web::nowMs();
        const double ahead_ms = virtual_ms - (now_ms - base_wall_ms_);
        if (ahead_ms < -rebase_after_ms) {
            base_wall_ms_ = now_ms - virtual_ms;
        }
        if (ahead_ms <= due_within_ms) {
            if (now_ms - last_yield_ms_ >= yield_at_least_every_ms) yieldToBrowser();
            return;
        }
        yieldToBrowser();
    }
}

void WebHost::yieldToBrowser() {
    web::awaitAnimationFrame();
    last_yield_ms_ = web::nowMs();
}

void WebHost::scheduleTones(const MachinePort& machine, const Frame& frame) {
    const auto& tones = machine.speaker().tones();
    for (; tones_scheduled_ < tones.size(); ++tones_scheduled_) {
        const Tone& tone = tones[tones_scheduled_];
        if (tone.frequency_hz == 0) continue;
        web::scheduleTone(static_cast<double>(tone.start_ns), static_cast<double>(tone.duration_ns),
                          tone.frequency_hz, static_cast<double>(frame.time_ns));
    }
}

void WebHost::deliverKeys(const Frame& frame, MachinePort& machine) {
    // Timeline keys as a headless run presses them, so that the page's frames
    // match the headless ones.
    timeline_.deliverDue(frame.time_ns, machine);
    for (int packed = web::takeKey(); packed >= 0; packed = web::takeKey()) {
        machine.pressKey({web::keyKind(packed >> 8), static_cast<std::uint8_t>(packed & 0xFF)});
    }
}

}  // namespace dv
