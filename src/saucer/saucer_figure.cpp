// The large saucer with its pilot, at any scale: blanking boxes, the pilot's face,
// the dome, the hull with its rim and light bands, and the antenna.
#include "platform/numbers.h"
#include "saucer/saucer_scene.h"

namespace dv {

void drawSaucer(Machine& m, const float& x, const float& y, const float& scale) {
    const Extended s = scale;
    // The hull's bounding box and the dome's rectangle go to black first, so that a
    // slightly larger saucer drawn at almost the same place covers the old one.
    m.fillBox(x - 200 * s, y + 60 * s, x + 200 * s, y + 140 * s, 0);
    m.fillBox(x - 90 * s, y - 20 * s, x + 90 * s, y + 60 * s, 0);

    // The pilot: face, eye outlines filled from their centres, rims, mouth.
    m.drawEllipse(x, y + 20 * s, 30 * s, 2);
    m.drawEllipse(x - 10 * s, y + 10 * s, 5 * s, 2);
    m.drawEllipse(x + 10 * s, y + 10 * s, 5 * s, 2);
    m.floodFill(x - 10 * s, y + 10 * s, 2);
    m.floodFill(x + 10 * s, y + 10 * s, 2);
    m.drawEllipse(x - 10 * s, y + 10 * s, 5 * s, 10);
    m.drawEllipse(x + 10 * s, y + 10 * s, 5 * s, 10);
    m.drawEllipse(x, y + 35 * s, 20 * s, 2, 0.3f);

    // The dome's upper half; the hull fill below paints over the part inside the hull.
    m.drawArc(x, y + 100 * s, 120 * s, 13, 0, 3.14f, 1.3f);
    m.drawEllipse(x, y + 100 * s, 200 * s, 8, 0.2f);
    m.floodFill(x, y + 100 * s, 8);
    m.drawEllipse(x, y + 100 * s, 200 * s, 7, 0.2f);
    m.drawArc(x, y + 100 * s, 200 * s, 15, 3.14f, 6.28f, 0.1f);
    m.drawArc(x, y + 100 * s, 200 * s, 15, 3.14f, 6.28f, 0.05f);

    m.drawLine(x, y - 40 * s, x, y - 20 * s, 13);
}

}  // namespace dv
