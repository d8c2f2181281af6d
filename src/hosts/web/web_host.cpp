#include "hosts/web/web_host.h"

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

std::uint32_t canvasColour(std::uint32_t vga) {
    const std::uint32_t red = eightBitChannel(vga);
    const std::uint32_t green = eightBitChannel(vga >> 8);
    const std::uint32_t blue = eightBitChannel(vga >> 16);
    // Little-endian memory order R, G, B, A, as ImageData holds its pixels.
    return 0xFF000000u | (blue << 16) | (green << 8) | red;
}

}  // namespace

WebHost::WebHost(bool await_start, KeySchedule timeline, Outputs& outputs)
    : rgba_(static_cast<std::size_t>(Display::width) * Display::height),
      await_start_(await_start),
      timeline_(std::move(timeline)),
      outputs_(outputs) {}

void WebHost::presentFrame(const Frame& frame, MachinePort& machine) {
    if (!started_) {
        // The first frame stays on the page under the start overlay until a
        // gesture lets the audio start; virtual time stands still meanwhile.
        draw(frame);
        if (await_start_) web::awaitGesture(false);
        started_ = true;
        web::awaitAnimationFrame();
        base_wall_ms_ = web::nowMs();
        base_virtual_ns_ = static_cast<double>(frame.time_ns);
        last_yield_ms_ = base_wall_ms_;
    } else {
        // Drawn when it is due, so that the browser paints it at its time.
        pace(frame);
        draw(frame);
    }
    scheduleTones(machine, frame);
    deliverKeys(frame, machine);
    outputs_.present(frame, machine.speaker());
    if (machine.halted() != halted_shown_) {
        halted_shown_ = machine.halted();
        web::showHalted(halted_shown_);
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
    const double virtual_ms = (static_cast<double>(frame.time_ns) - base_virtual_ns_) / ns_per_ms;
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
