// The striped shaft of light between the hovering saucer and the rising figure.
#include "draw/scenery.h"
#include "platform/numbers.h"

namespace dv {

void drawBeamParticles(Machine& m, const float& x, const float& endY) {
    float colour = 0;
    for (float n = 1; n <= 50; n = n + 1) {
        const float px = x + 7 + 6 * ext(m.randomUnit());
        const float py = ext(m.randomUnit()) * (ext(endY) - 275) + 275;
        // The offset is taken from the stored px. Rounding px to a single can put it
        // a hair outside 0..6; such a point keeps the previous point's attribute.
        const Extended d = ext(px) - x - 7;
        if (d >= 0 && d <= 1) {
            colour = 1;
        } else if (d > 1 && d <= 3) {
            colour = 4;
        } else if (d > 3 && d <= 5) {
            colour = 13;
        } else if (d > 5 && d <= 6) {
            colour = 9;
        }
        m.plotPoint(px, py, colour);
    }
}

}  // namespace dv
