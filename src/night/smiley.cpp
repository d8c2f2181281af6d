// The small grinning face of the night scene's lower right corner.
#include "night/night_scene.h"
#include "platform/numbers.h"

namespace dv {

void drawSmiley(Machine& machine, const float& x, const float& y, const float& colour) {
    Machine& m = machine;
    const float k = toWhole(colour);
    m.drawEllipse(x, ext(y) + 6, 10, k);
    m.drawEllipse(ext(x) - 4, ext(y) + 2, 3, k, 0.5f);
    m.drawEllipse(ext(x) + 4, ext(y) + 2, 3, k, 0.5f);
    // The lips are arcs over the lower part of circles (4 to 5.4 radians).
    m.drawArc(x, y, 10, k, 4, 5.4f);
    m.drawArc(x, ext(y) + 4, 10, k, 4, 5.4f);
    // Five short strokes between the lips: the angle adds the single 0.3 in single
    // precision while it is at most the single 1.4, that is 0 to 1.2.
    for (float a = 0; a <= 1.4f; a = ext(a) + ext(0.3f)) {
        m.drawArc(x, ext(y) + 1, 10, k, 4 + ext(a), ext(4.1f) + a);
        m.drawArc(x, ext(y) + 2, 10, k, 4 + ext(a), ext(4.1f) + a);
        m.drawArc(x, ext(y) + 3, 10, k, 4 + ext(a), ext(4.1f) + a);
    }
}

}  // namespace dv
