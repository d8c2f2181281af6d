// The light burst after the departure: jagged rays from (300, 250), a short high
// tone, then half a second of sparks around the same point. The show's polar
// formulas put angle 0 straight down: (cx + d sin a, cy + d cos a).
#include <cmath>

#include "draw/scenery.h"
#include "platform/numbers.h"

namespace dv {

void drawLightBurst(Machine& m) {
    const float angleStep = (ext(m.randomUnit()) / 2 + ext(0.9f)) * ext(0.4f);
    // A single counter with the limit included: 12 to 18 rays, the last one possibly
    // close to the first.
    for (float a = 0; a <= 6.2832f; a += angleStep) {
        const float r = 150 * ext(m.randomUnit()) + 170;
        // Each reach has its own draw, so a ray's horizontal and vertical reach differ.
        const float x2 = (20 * ext(m.randomUnit()) + r) * std::sin(ext(a)) + 300;
        const float y2 = (20 * ext(m.randomUnit()) + r) * std::cos(ext(a)) + 250;
        drawBolt(m, 300, 250, x2, y2);
    }

    m.playTone(4000, 0.3f);

    const float t0 = m.clockSeconds();
    // The sparks are unpaced: as many as the display draws in half a second. The
    // angle covers only 0 to 6, so the thin sliver between 6 and a full turn, just
    // left of straight down, stays dark. The absolute difference also ends the
    // sparks at once when the clock falls back at midnight.
    do {
        const float a = 6 * ext(m.randomUnit());
        const float px = 100 * ext(m.randomUnit()) * std::sin(ext(a)) + 300;
        const float py = 100 * ext(m.randomUnit()) * std::cos(ext(a)) + 250;
        // Attributes 0 to 14, 0 and 14 half as likely as the others; 0 is a black dot.
        m.plotPoint(px, py, 14 * ext(m.randomUnit()));
    } while (!(std::fabs(ext(m.clockSeconds()) - ext(t0)) > ext(0.5f)));
}

void drawBolt(Machine& m, const float& x1, const float& y1, const float& x2,
              const float& y2) {
    const float dx = ext(x2) - x1;
    const float dy = ext(y2) - y1;
    const float len = std::sqrt(ext(dx) * dx + ext(dy) * dy);

    m.plotPoint(x1, y1);
    const float phase = 6 * ext(m.randomUnit());
    const float step = 10 * ext(m.randomUnit()) + 10;

    // The push off the straight line vanishes at both ends and is largest in the
    // middle; the vertex at t = 0 is (x1, y1) itself, so the first line is a point.
    float lastX = x1;
    float lastY = y1;
    for (float t = 0; t <= len; t += step) {
        const float spread = (ext(len) - t) * t / len;
        const float px = ext(x1) + ext(dx) * t / len +
                         std::sin(ext(t) / 10 + phase) * std::sqrt(ext(spread) * m.randomUnit());
        // The vertical push has its own draw and no phase.
        const float py = ext(y1) + ext(dy) * t / len +
                         std::cos(ext(t) / 10) * std::sqrt(ext(spread) * m.randomUnit());
        m.drawLine(lastX, lastY, px, py);
        lastX = px;
        lastY = py;
    }
}

}  // namespace dv
