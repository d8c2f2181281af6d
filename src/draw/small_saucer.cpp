// The small flying saucer of the saucer scene and the flickering row of lights on
// its hull.
#include "draw/scenery.h"
#include "platform/numbers.h"

namespace dv {

void drawSmallSaucer(Machine& m, const float& x, const float& y, const float& scale) {
    const Extended s = scale;
    // Three tall nested ellipses make the dome; the hull fill wipes their lower parts.
    m.drawEllipse(x, y - s / 2, 7 * s / 5, 15, 3);
    m.drawEllipse(x, y - s / 2, 5 * s / 6, 15, 4);
    m.drawEllipse(x, y - s / 2, s, 15, 5);
    m.drawEllipse(x, y, 12 * s / 5, 12, 0.3f);
    m.floodFill(x, y, 12);
    // A flat black ellipse as wide as the hull makes the band through its middle.
    m.drawEllipse(x, y, 12 * s / 5, 0, 0.1f);
    m.drawEllipse(x, y, 12 * s / 5, 9, 0.3f);
    drawLightRow(m, x, y, scale);
}

void drawLightRow(Machine& m, const float& x, const float& y, const float& scale) {
    const float start = x - 12 * ext(scale) / 5;
    const float limit = x + 12 * ext(scale) / 5;
    // A counted loop over a single: the counter accumulates in single precision and
    // the limit is included.
    for (float px = start; px <= limit; px = px + 1) {
        // 1 + 14u rounds to 1..15, never to the background attribute 0.
        m.plotPoint(px, y, 1 + 14 * ext(m.randomUnit()));
    }
}

}  // namespace dv
