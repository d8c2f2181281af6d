// The saucer scene's loop: walkers stroll, the small saucer cruises on its looping
// path and now and then hovers to beam a figure up, until a key is pressed.
#include <cmath>

#include "draw/scenery.h"
#include "platform/numbers.h"
#include "run/key_poll.h"
#include "saucer/saucer_scene.h"

namespace dv {

void stepWalkers(Run& run) {
    Machine& m = run.machine;
    for (int j = 1; j <= 50; ++j) {
        // The bounds test the position before this pass's move.
        if (run.walkerX[j] < 10 || run.walkerX[j] > 620) run.walkerSpeed[j] = -run.walkerSpeed[j];
        const float nextX = run.walkerX[j] + 2 * ext(run.walkerSpeed[j]);
        drawStickFigure(m, run.walkerX[j], run.groundY, 0, run.walkerPhase[j]);
        run.walkerX[j] = nextX;
        // The phase runs -2, -1, 0, 1: two passes striding, two standing close.
        run.walkerPhase[j] = ext(run.walkerPhase[j]) + 1;
        if (run.walkerPhase[j] > 1) run.walkerPhase[j] = -2;
        drawStickFigure(m, nextX, run.groundY, 2, run.walkerPhase[j]);
    }
}

void cruiseSaucer(Run& run) {
    Machine& m = run.machine;
    run.saucerX = 100 * sineOf(run.pathAngle) + 300;
    run.saucerY = 10 * std::sin(ext(run.pathAngle) / 2) + 250;
    run.beamRoll = 20 * ext(m.randomUnit());
    // Only the low part of the path qualifies; the rest of this pass still cruises.
    if (run.saucerY > 259 && run.beamRoll < 2) run.beaming = 1;
    run.pathAngle = ext(run.pathAngle) + ext(0.1f);
    if (run.pathAngle > 12.56f) run.pathAngle = 0;

    m.pasteBlock(run.prevSaucerX, run.prevSaucerY, run.saucerBackground, PasteMode::Copy);
    m.captureBlock(run.saucerX, run.saucerY, ext(run.saucerX) + 24, ext(run.saucerY) + 16,
                   run.saucerBackground);
    m.pasteBlock(run.saucerX, run.saucerY, run.saucerSprite, PasteMode::Copy);
    run.prevSaucerX = run.saucerX;
    run.prevSaucerY = run.saucerY;
    run.figureY = run.groundY;
}

void beamFigure(Run& run) {
    Machine& m = run.machine;
    const float figureX = ext(run.saucerX) + 10;
    const float columnX = ext(run.saucerX) + 7;
    run.figureY = ext(run.figureY) - 1;
    // The erase uses the height and pose of the figure drawn last, which after a
    // finished beaming is the previous beaming's figure.
    drawStickFigure(m, figureX, run.lastFigureY, 0, run.figurePose);
    if (run.figureY < 395) m.pasteBlock(columnX, 275, run.beamStore, PasteMode::Copy);
    if (run.figureY <= 395) {
        m.captureBlock(columnX, 275, ext(run.saucerX) + 13, 395, run.beamStore);
    }
    // The pose runs -3 to 2: three passes striding, three standing close.
    run.figurePose = ext(run.figurePose) + 1;
    if (run.figurePose > 2) run.figurePose = -3;
    if (run.figureY < 395) drawBeamParticles(m, run.saucerX, run.figureY);
    drawStickFigure(m, figureX, run.figureY, 2, run.figurePose);
    drawLightRow(m, ext(run.saucerX) + 12, ext(run.saucerY) + 10, 5);
    run.lastFigureY = run.figureY;
    if (run.figureY < 275) {
        run.beaming = 0;
        m.pasteBlock(columnX, 275, run.beamStore, PasteMode::Copy);
    }
}

void runSaucerScene(Run& run) {
    while (true) {
        run.atResumePoint(ResumePoint::SaucerPass);
        stepWalkers(run);
        if (run.beaming == 0) {
            cruiseSaucer(run);
        } else {
            beamFigure(run);
        }
        if (pollKey(run)) {
            if (run.lastKey == "?") showCredit(run);
            run.lastKey.clear();
            return;
        }
    }
}

}  // namespace dv
