#include "hosts/web/web_host.h"

#include <utility>

#include "hosts/web/page_bridge.h"
#include "platform/display.h"
#include "platform/machine.h"

namespace dv {

namespace {

constexpr double ns_per_ms = 1e6;

// The page's clock may fall behind virtual time by this much before the host gives
// up catching up and re-bases (a hidden tab, a stalled browser).
constexpr double rebase_after_ms = 250;

// A frame counts as due once virtual time is at most this far ahead of the page's
// clock; then a 60 Hz page waits exactly one animation frame per presented frame,
// and faster displays wait as many as it takes.
constexpr double due_within_ms = 4;

// A 6-bit VGA channel as an 8-bit one, rounded to the nearest.
constexpr std::uint32_t widen(std::uint32_t channel) { return (channel * 255 + 31) / 63; }

std::uint32_t canvasColour(std::uint32_t vga) {
    const std::uint32_t red = widen(vga & 0x3F);
    const std::uint32_t green = widen((vga >> 8) & 0x3F);
    const std::uint32_t blue = widen((vga >> 16) & 0x3F);
    // Little-endian memory order R, G, B, A, as ImageData holds its pixels.
    return 0xFF000000u | (blue << 16) | (green << 8) | red;
}

}  // namespace

WebHost::WebHost(bool await_start, std::vector<TimedKey> timeline)
    : rgba_(static_cast<std::size_t>(Display::width) * Display::height),
      await_start_(await_start),
      timeline_(std::move(timeline)) {}

void WebHost::presentFrame(const Frame& frame, Machine& machine) {
    draw(frame);
    if (!started_) {
        // The first frame stays on the page under the start overlay until a
        // gesture lets the audio start; virtual time stands still meanwhile.
        if (await_start_) web::awaitGesture(false);
        started_ = true;
        base_wall_ms_ = web::awaitAnimationFrame();
        base_virtual_ns_ = static_cast<double>(frame.time_ns);
    } else {
        pace(frame);
    }
    scheduleTones(machine, frame);
    deliverKeys(frame, machine);
}

void WebHost::draw(const Frame& frame) {
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = canvasColour(frame.palette[i]);
    for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = colours[frame.attributes[i] & 0x0F];
    web::drawFrame(rgba_.data(), frame.attributes, frame.palette,
                   static_cast<double>(frame.index), static_cast<double>(frame.time_ns));
}

void WebHost::pace(const Frame& frame) {
    // Always yield once, so that the browser shows every presented frame and stays
    // responsive; then keep waiting while virtual time is still ahead.
    for (;;) {
        const double wall_ms = web::awaitAnimationFrame();
        const double ahead_ms =
            (static_cast<double>(frame.time_ns) - base_virtual_ns_) / ns_per_ms - (wall_ms - base_wall_ms_);
        if (ahead_ms < -rebase_after_ms) {
            base_wall_ms_ = wall_ms;
            base_virtual_ns_ = static_cast<double>(frame.time_ns);
            return;
        }
        if (ahead_ms <= due_within_ms) return;
    }
}

void WebHost::scheduleTones(const Machine& machine, const Frame& frame) {
    const auto& tones = machine.speaker().tones();
    for (; tones_scheduled_ < tones.size(); ++tones_scheduled_) {
        const Tone& tone = tones[tones_scheduled_];
        if (tone.frequency_hz == 0) continue;
        web::scheduleTone(static_cast<double>(tone.start_ns), static_cast<double>(tone.duration_ns),
                          tone.frequency_hz, static_cast<double>(frame.time_ns));
    }
}

void WebHost::deliverKeys(const Frame& frame, Machine& machine) {
    // Timeline keys at the first frame at or after their time, as a headless run
    // presses them, so that the page's frames match the headless ones.
    for (; timeline_next_ < timeline_.size() && timeline_[timeline_next_].time_ns <= frame.time_ns;
         ++timeline_next_) {
        machine.pressKey(timeline_[timeline_next_].key);
    }
    for (int packed = web::takeKey(); packed >= 0; packed = web::takeKey()) {
        machine.pressKey({web::keyKind(packed >> 8), static_cast<std::uint8_t>(packed & 0xFF)});
    }
}

}  // namespace dv
