/*
 * Draws the message line and the seek bar onto a 32-bit surface, and does the arithmetic that ties
 * the bar's pixels to virtual time. Overlay::draw takes its geometry from seekBarLayout, and
 * trackTimeNs reads the same layout the other way, from x to time, so a click lands on what was
 * painted. Drawing changes no state of the overlay: the deadlines and the message are set through
 * the class's inline methods, and draw compares them with `now`.
 */
#include "hosts/sdl/overlay.h"

#include <algorithm>
#include <cstdio>

#include "platform/glyphs.h"

namespace dv {

namespace {

constexpr int bar_height = 28;
constexpr int time_text_width = 8 * 24;
constexpr Uint32 bar_colour = 0x202020;
constexpr Uint32 track_colour = 0x606060;
constexpr Uint32 played_colour = 0xE0E0E0;
constexpr Uint32 mark_colour = 0xF0C040;
constexpr Uint32 text_colour = 0xFFFFFF;

void fill(SDL_Surface& surface, SDL_Rect rect, Uint32 rgb) {
    SDL_FillRect(&surface, &rect, SDL_MapRGB(surface.format, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
}

// Text in the glyph table at (x, y), clipped to the surface.
void drawText(SDL_Surface& surface, int x, int y, const std::string& text, Uint32 rgb) {
    const Uint32 pixel = SDL_MapRGB(surface.format, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    for (const char c : text) {
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        const Glyph& glyph = glyphs_spleen_8x16[static_cast<unsigned char>(c)];
        for (int row = 0; row < 16; ++row) {
            const int py = y + row;
            // Rows and columns off the surface are skipped by hand because the pixels are written
            // directly, without SDL's clipping.
            if (py < 0 || py >= surface.h) continue;
            auto* line = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface.pixels) + py * surface.pitch);
            for (int bit = 0; bit < 8; ++bit) {
                const int px = x + bit;
                if (px >= 0 && px < surface.w && (glyph[row] & (0x80 >> bit))) line[px] = pixel;
            }
        }
        x += 8;
    }
}

}  // namespace

std::string clockText(std::int64_t ns, bool hundredths) {
    const std::int64_t per_second = hundredths ? 100 : 10;
    // Cuts off and does not round: 62,580,000,000 ns gives 625 tenths, hence 62 whole seconds and
    // "1:02.5".
    const std::int64_t parts = ns / (1'000'000'000 / per_second);
    const std::int64_t seconds = parts / per_second;
    char text[32];
    std::snprintf(text, sizeof text, hundredths ? "%lld:%02lld.%02lld" : "%lld:%02lld.%lld",
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60),
                  static_cast<long long>(parts % per_second));
    return text;
}

std::string seekBarText(const SeekBarState& bar) {
    // The length stays in tenths even while paused, e.g. "0:02.03 / 1:02.5"; a rate of 0.5 adds "
    // 0.5x".
    std::string text = bar.seeking_to_ns ? "seeking " + clockText(*bar.seeking_to_ns, bar.paused)
                                         : clockText(bar.position_ns, bar.paused) + " / " +
                                               clockText(bar.length_ns, false);
    if (bar.rate != 1.0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, " %gx", bar.rate);
        text += rate;
    }
    return text;
}

SeekBarLayout seekBarLayout(int surface_width, int surface_height) {
    SeekBarLayout layout;
    layout.bar = {0, surface_height - bar_height, surface_width, bar_height};
    layout.button = {0, layout.bar.y, bar_height, bar_height};
    const int track_x = bar_height + 8;
    // On a 640-pixel surface the track starts at 36 and is 640 - 36 - 192 - 8 = 404 wide. The
    // minimum of 1 keeps trackTimeNs from dividing by zero on a narrow surface.
    layout.track = {track_x, layout.bar.y + bar_height / 2 - 3,
                    std::max(1, surface_width - track_x - time_text_width - 8), 6};
    return layout;
}

std::int64_t trackTimeNs(const SeekBarLayout& layout, int x, std::int64_t length_ns) {
    // A pointer beyond either end counts as that end, so a drag may leave the track. On a track
    // 404 wide from 36, x = 238 gives half the run.
    const int along = std::clamp(x - layout.track.x, 0, layout.track.w);
    return static_cast<std::int64_t>(static_cast<double>(length_ns) * along / layout.track.w);
}

namespace {

// The preview centred over `x`, standing on the bar, within the surface.
void drawPreview(SDL_Surface& surface, const Preview& preview, int x, const SeekBarLayout& layout) {
    constexpr int border = 2;
    // The inner max keeps the clamp's bounds in order when the surface is narrower than the
    // preview.
    const int left = std::clamp(x - Preview::width / 2, border, std::max(border, surface.w - Preview::width - border));
    const int top = layout.bar.y - Preview::height - border - 6;
    // Without room above the bar or across the surface nothing is drawn, since the loop below
    // writes pixels with no clipping of its own.
    if (top < border || left + Preview::width > surface.w) return;
    fill(surface, {left - border, top - border, Preview::width + 2 * border, Preview::height + 2 * border}, text_colour);
    const std::uint8_t* rgb = preview.rgb.data();
    for (int y = 0; y < Preview::height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(surface.pixels) + (top + y) * surface.pitch) + left;
        for (int column = 0; column < Preview::width; ++column, rgb += 3) {
            row[column] = SDL_MapRGB(surface.format, rgb[0], rgb[1], rgb[2]);
        }
    }
}

}  // namespace

void Overlay::draw(SDL_Surface& surface, const SeekBarState& bar, bool pinned, Clock::time_point now) const {
    if (SDL_MUSTLOCK(&surface)) SDL_LockSurface(&surface);
    if (now < message_until_) {
        // 8 pixels of margin at either side and 8 for each byte of the message, as drawText
        // advances: 10 bytes give 96.
        fill(surface, {0, 0, 16 + 8 * static_cast<int>(message_.size()), 24}, bar_colour);
        drawText(surface, 8, 4, message_, text_colour);
    }
    if (pinned || barShown(now)) {
        const SeekBarLayout layout = seekBarLayout(surface.w, surface.h);
        fill(surface, layout.bar, bar_colour);
        // Play: a triangle; pause: two bars.
        const SDL_Rect& b = layout.button;
        if (bar.paused) {
            // Widths run from 1 to 7 and back from 7 to 1 over the 14 rows, which makes a triangle
            // pointing right.
            for (int row = 0; row < 14; ++row) fill(surface, {b.x + 9, b.y + 7 + row, row < 7 ? row + 1 : 14 - row, 1}, text_colour);
        } else {
            fill(surface, {b.x + 8, b.y + 7, 4, 14}, text_colour);
            fill(surface, {b.x + 16, b.y + 7, 4, 14}, text_colour);
        }
        fill(surface, layout.track, track_colour);
        // At least 1, so that xAt can divide before the run has any length.
        const std::int64_t length = std::max<std::int64_t>(bar.length_ns, 1);
        // The inverse of trackTimeNs: times outside the run land on the track's ends.
        const auto xAt = [&](std::int64_t ns) {
            return layout.track.x + static_cast<int>(static_cast<double>(layout.track.w) *
                                                     std::clamp<std::int64_t>(ns, 0, length) / length);
        };
        const int here = xAt(bar.position_ns);
        fill(surface, {layout.track.x, layout.track.y, here - layout.track.x, layout.track.h}, played_colour);
        for (const std::int64_t mark : bar.marks_ns) {
            fill(surface, {xAt(mark) - 1, layout.track.y - 4, 2, layout.track.h + 8}, mark_colour);
        }
        if (bar.seeking_to_ns) {
            fill(surface, {xAt(*bar.seeking_to_ns) - 1, layout.track.y - 6, 2, layout.track.h + 12}, played_colour);
        }
        // Drawn after the marks and the seek target so that the position's handle stays on top of
        // them.
        fill(surface, {here - 2, layout.track.y - 6, 4, layout.track.h + 12}, text_colour);
        drawText(surface, layout.track.x + layout.track.w + 8, layout.bar.y + 6, seekBarText(bar), text_colour);
        // The size is checked because drawPreview reads three bytes for each pixel without looking
        // for the end.
        if (bar.hover_x && bar.preview && bar.preview->rgb.size() == Preview::width * Preview::height * 3u) {
            drawPreview(surface, *bar.preview, *bar.hover_x, layout);
        }
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
}

}  // namespace dv
