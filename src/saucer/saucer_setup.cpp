// The saucer scene's set-up: the walkers, the three block stores, the backdrop.
#include "draw/scenery.h"
#include "platform/numbers.h"
#include "saucer/saucer_scene.h"

namespace dv {

void setUpSaucerScene(Run& run) {
    Machine& m = run.machine;

    for (int i = 1; i <= 50; ++i) {
        const Extended place = m.randomUnit();
        const Extended facing = m.randomUnit();
        const Extended pace = m.randomUnit();
        const Extended heading = m.randomUnit();
        run.walkerX[i] = place * 600 + 15;
        run.walkerPhase[i] = 1 - 2 * floorOf(2 * facing);
        run.walkerSpeed[i] = ((pace + 1) / 2) * (1 - 2 * floorOf(2 * heading));
    }

    // A first, small capture; the loop captures the beam column again before it
    // ever pastes this store.
    m.captureBlock(ext(run.saucerX) + 7, run.figureY, ext(run.saucerX) + 13, ext(run.figureY) + 11,
                   run.beamStore);
    run.groundY = 400;

    // The sprite: the small saucer drawn on the blank screen with its blank surround,
    // and the blank block that the first pass pastes at the sprite's first place.
    m.captureBlock(88, 90, 112, 106, run.saucerBackground);
    drawSmallSaucer(m, 100, 100, 5);
    m.captureBlock(88, 90, 112, 106, run.saucerSprite);
    m.clearScreen();

    // The departure's saucer at scale 0 leaves one pixel at the night scene's last
    // face position.
    drawSaucer(m, run.cursorX, run.groundY, run.saucerScale);
    drawBackdrop(m);

    run.prevSaucerX = 1;
    run.prevSaucerY = 1;
    run.figurePose = 1;
}

}  // namespace dv
