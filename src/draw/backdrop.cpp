// The saucer scene's fixed backdrop: a night sky of 400 points shaded by height,
// and a band of mottled ground made from grey squares ANDed with a random tile.
#include <cmath>

#include "draw/scenery.h"
#include "platform/numbers.h"

namespace dv {

void drawBackdrop(Machine& m) {
    BlockStore groundTile("groundTile", 204);
    // A very dark warm grey, one of the ground's three attributes for the rest of
    // the run.
    m.setPaletteEntry(6, 65536 * 10 + 256 * 11 + 12);

    float pointY = 0;
    // Not reset between points: a point that matches none of the tests below keeps
    // the attribute of the point before it (0 before the first match).
    float pointColour = 0;
    for (float n = 1; n <= 400; n = n + 1) {
        pointY = 400 * ext(m.randomUnit());
        const Extended factor = m.randomUnit();
        const Extended angle = m.randomUnit();
        if (pointY < 150 + 50 * factor * std::sin(6 * angle)) pointColour = 15;
        if (pointY > 200 + 50 * ext(m.randomUnit())) pointColour = 7;
        if (pointY > 300 + 50 * ext(m.randomUnit())) pointColour = 8;
        m.plotPoint(640 * ext(m.randomUnit()), pointY, pointColour);
    }

    // The tile is drawn straight onto the screen's top-left corner and stays there.
    for (float tx = 1; tx <= 10; tx = tx + 1) {
        for (float ty = 1; ty <= 10; ty = ty + 1) {
            m.plotPoint(tx, ty, 6 + 2 * floorOf(2 * ext(m.randomUnit())));
        }
    }
    m.captureBlock(1, 1, 10, 10, groundTile);

    // Squares of 7 or 8 ANDed with the tile of 6s and 8s leave 6, 8 or 0. Both loops
    // count in single precision with the limit included, so the last column starts
    // at most at 630 and the last row at most at 460.
    const float stepX = 6 + 3 * ext(m.randomUnit());
    for (float gx = 1; gx <= 630; gx = gx + stepX) {
        const float stepY = 6 + 3 * ext(m.randomUnit());
        for (float gy = 410; gy <= 460; gy = gy + stepY) {
            m.fillBox(gx, gy, ext(gx) + 8, ext(gy) + 8, 7 + ext(m.randomUnit()));
            m.pasteBlock(gx, gy, groundTile, PasteMode::And);
        }
    }
}

}  // namespace dv
