#include "hosts/web/web_host.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "hosts/web/page_bridge.h"
#include "platform/display.h"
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

// Unseen play gives the browser a turn after this much work (and the wait for
// the next animation frame): its events, the controls, the seek's progress. The
// clock is read every few unseen frames only, each being a few microseconds.
constexpr double unseen_slice_ms = 45;
constexpr std::int64_t unseen_frames_between_clock_reads = 16;

// How far past the run so far the run played ahead goes: a seek or a preview
// there is as quick as into time played.
constexpr std::int64_t ahead_span_ns = 600'000'000'000;

// The run played ahead works in the idle periods the browser has before its next
// animation frame, for what the browser says it can spare less this margin (the
// time to come back to the page and to leave it again).
constexpr double idle_margin_ms = 1;

std::uint32_t canvasColour(std::uint32_t vga) {
    const std::uint32_t red = eightBitChannel(vga);
    const std::uint32_t green = eightBitChannel(vga >> 8);
    const std::uint32_t blue = eightBitChannel(vga >> 16);
    // Little-endian memory order R, G, B, A, as ImageData holds its pixels.
    return 0xFF000000u | (blue << 16) | (green << 8) | red;
}

}  // namespace

WebHost::WebHost(bool await_start, KeySchedule timeline, Session session)
    : rgba_(static_cast<std::size_t>(Display::width) * Display::height),
      await_start_(await_start),
      session_(std::move(session)),
      control_(std::move(timeline)) {}

void WebHost::beginBranch(KeySchedule keys, std::int64_t live_from_ns, std::vector<TimedKey> delivered) {
    control_.beginBranch(std::move(keys), live_from_ns, std::move(delivered));
    // A fresh machine: its speaker's tones count from the start again.
    tones_scheduled_ = 0;
}

void WebHost::presentFrame(const Frame& frame, MachinePort& machine_port) {
    LoggedPort machine(machine_port, frame.time_ns, control_.log());
    if (control_.unseen(frame)) {
        // Played unseen up to a seek's target, in slices.
        control_.deliverDue(frame.time_ns, machine);
        if (++unseen_frames_ % unseen_frames_between_clock_reads != 0) return;
        if (web::nowMs() - last_yield_ms_ < unseen_slice_ms) return;
        takeSlice(frame);
        if (control_.unseen(frame)) return;
    }
    if (ahead_) ahead_->playUpTo(std::max(control_.lengthNs(), frame.time_ns) + ahead_span_ns);
    if (!started_) {
        // The first frame stays on the page under the start overlay until a
        // gesture lets the audio start; virtual time stands still meanwhile.
        draw(frame);
        if (await_start_) web::awaitGesture(false);
        started_ = true;
        web::awaitAnimationFrame();
        last_yield_ms_ = web::nowMs();
        if (control_.goesLive()) goLive(frame, machine);
    } else if (control_.goesLive()) {
        goLive(frame, machine);
        draw(frame);
    } else {
        // Drawn when it is due, so that the browser paints it at its time.
        pace(frame);
        draw(frame);
    }
    if (control_.rate() == 1.0) {
        scheduleTones(machine, frame);
    } else {
        tones_scheduled_ = machine.speaker().tones().size();  // muted at other rates
    }
    deliverKeys(frame, machine);
    showStatus(machine);
    takeControls(frame);
    holdWhilePaused(frame);
    showPlayer(frame, false);
    // The run is played again on a fresh machine, from its start or a snapshot,
    // unseen up to the target; the keys from the target on are dropped.
    if (const auto seek = control_.takeSeek()) throw HostSeek{*seek};
}

// A turn for the browser amid unseen play: the controls, a new seek, and the
// seek bar filling toward the target. Keys typed meanwhile are dropped: the
// frame they would land in is not shown.
void WebHost::takeSlice(const Frame& frame) {
    yieldToBrowser(false);
    while (web::takeKey() >= 0) {
    }
    takeControls(frame);
    if (const auto seek = control_.takeSeek()) throw HostSeek{*seek};
    showPlayer(frame, true);
}

// The first frame shown after a seek (or of the run): the page's clock takes up
// from it, and the tones that ended before it are not sounded; one in progress
// sounds on from it.
void WebHost::goLive(const Frame& frame, const MachinePort& machine) {
    rebase(frame);
    const std::int64_t from_ns = frame.index == 0 ? 0 : frame.time_ns;
    const auto& tones = machine.speaker().tones();
    tones_scheduled_ = 0;
    while (tones_scheduled_ < tones.size() &&
           tones[tones_scheduled_].start_ns + tones[tones_scheduled_].duration_ns <= from_ns) {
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
                control_.togglePause(frame);
                if (!control_.paused()) rebase(frame);
                break;
            case web::Control::Seek: control_.seekTo(static_cast<std::int64_t>(web::controlValue())); break;
            case web::Control::StepBack: control_.stepBack(frame); break;
            case web::Control::StepOn: control_.stepOn(frame); break;
            case web::Control::Rate:
                if (control_.setRate(web::controlValue())) rebase(frame);
                break;
            case web::Control::CopyLink: {
                Session link = session_;
                link.keys = control_.shownLog().keys();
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
    if (!control_.paused()) return;
    while (control_.holds()) {
        showPlayer(frame, true);
        yieldToBrowser(true);
        takeControls(frame);
    }
    control_.endHold();
    rebase(frame);
}

void WebHost::showPlayer(const Frame& frame, bool now) {
    // A few times a second is enough for the bar, and keeps the page's work low.
    const double now_ms = web::nowMs();
    if (!now && now_ms - player_shown_ms_ < 100) return;
    player_shown_ms_ = now_ms;
    const std::vector<std::int64_t>& marks = control_.sceneMarks();
    scene_marks_ns_.assign(marks.begin(), marks.end());
    const auto seeking_to = control_.seekingTo();
    web::showPlayer(static_cast<double>(frame.time_ns), static_cast<double>(control_.lengthNs()), control_.paused(),
                    control_.rate(), scene_marks_ns_.data(), static_cast<int>(scene_marks_ns_.size()),
                    seeking_to ? static_cast<double>(*seeking_to) : -1);
}

void WebHost::showStatus(const MachinePort& machine) {
    if (machine.halted() != halted_shown_) {
        halted_shown_ = machine.halted();
        web::showHalted(halted_shown_);
    }
    if (machine.onStopScreen() != stopped_shown_) {
        stopped_shown_ = machine.onStopScreen();
        web::showStopped(stopped_shown_);
    }
}

void WebHost::draw(const Frame& frame) {
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = canvasColour(frame.palette[i]);
    for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = colours[frame.attributes[i] & 0x0F];
    web::drawFrame(rgba_.data(), frame.attributes, frame.palette,
                   static_cast<double>(frame.index), static_cast<double>(frame.time_ns));
}

void WebHost::pace(const Frame& frame) {
    const double virtual_ms =
        (static_cast<double>(frame.time_ns) - base_virtual_ns_) / ns_per_ms / control_.rate();
    for (;;) {
        const double now_ms = web::nowMs();
        const double ahead_ms = virtual_ms - (now_ms - base_wall_ms_);
        if (ahead_ms < -rebase_after_ms) {
            base_wall_ms_ = now_ms - virtual_ms;
        }
        if (ahead_ms <= due_within_ms) {
            if (now_ms - last_yield_ms_ >= yield_at_least_every_ms) yieldToBrowser(false);
            return;
        }
        // The frame is drawn and the next one is not due: what the browser
        // spares until it is goes to the run played ahead.
        yieldToBrowser(true);
    }
}

// Gives the browser a turn until its next animation frame. With `play_ahead`,
// its idle periods before that play the run ahead: one at least, for a preview
// asked for or a new horizon, and more while the run played ahead has more to do.
void WebHost::yieldToBrowser(bool play_ahead) {
    bool idle_too = play_ahead && ahead_;
    for (double idle_ms = 0; (idle_ms = web::awaitAnimationFrame(idle_too)) > 0;) {
        idle_too = workAhead(idle_ms - idle_margin_ms);
    }
    last_yield_ms_ = web::nowMs();
}

// Plays the run ahead for about `budget_ms` (none when it is not positive), and
// the slider's preview: the time asked for goes to it, and one made goes to the
// page. Returns whether it has more to do.
bool WebHost::workAhead(double budget_ms) {
    if (const double asked_ns = web::previewAsked(); asked_ns >= 0) {
        ahead_->askPreview(static_cast<std::int64_t>(asked_ns));
    }
    const double started_ms = web::nowMs();
    bool more = true;
    for (double spent_ms = 0; more && spent_ms < budget_ms; spent_ms = web::nowMs() - started_ms) {
        more = ahead_->work(std::chrono::nanoseconds(static_cast<std::int64_t>((budget_ms - spent_ms) * ns_per_ms)));
        if (auto made = ahead_->takePreview()) web::showPreview(made->rgb.data(), static_cast<double>(made->time_ns));
    }
    web::notePlayedAhead(web::nowMs() - started_ms, static_cast<double>(ahead_->playedNs()));
    return more;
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
    control_.deliverDue(frame.time_ns, machine);
    for (int packed = web::takeKey(); packed >= 0; packed = web::takeKey()) {
        machine.pressKey({web::keyKind(packed >> 8), static_cast<std::uint8_t>(packed & 0xFF)});
    }
}

}  // namespace dv
