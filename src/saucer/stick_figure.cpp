// The small walking person: head, body, and legs and arms in one of two poses.
#include "platform/numbers.h"
#include "saucer/saucer_scene.h"

namespace dv {

void drawStickFigure(Machine& m, const float& x, const float& y, const float& colour,
                     const float& phase) {
    const Extended cx = x;
    const Extended cy = y;
    m.drawEllipse(cx, cy, 1, colour);
    m.drawLine(cx, cy, cx, cy + 5, colour);
    if (phase < 0) {
        // Striding: legs and arms spread 3 pixels to each side.
        m.drawLine(cx, cy + 5, cx + 3, cy + 10, colour);
        m.drawLine(cx, cy + 5, cx - 3, cy + 10, colour);
        m.drawLine(cx, cy + 2, cx + 3, cy + 4, colour);
        m.drawLine(cx, cy + 2, cx - 3, cy + 4, colour);
    } else {
        // Legs and arms held close to the body.
        m.drawLine(cx, cy + 5, cx + 1, cy + 10, colour);
        m.drawLine(cx, cy + 5, cx - 1, cy + 10, colour);
        m.drawLine(cx, cy + 2, cx + 1, cy + 5, colour);
        m.drawLine(cx, cy + 2, cx - 1, cy + 5, colour);
    }
}

}  // namespace dv
