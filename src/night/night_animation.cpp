// The night scene's animation: batches of face visits in which the faces blink on
// a clock-timed schedule, each batch followed by one step of the swinging warning
// and one key poll.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "night/night_scene.h"
#include "platform/numbers.h"
#include "run/key_poll.h"

namespace dv {

namespace {

constexpr std::string_view warning_text =
    "       O dabar, maziems vaikams geriau butu pasitraukti nuo ekrano...";

// The DOS clock falls back to 0 at midnight, and the batch and blink tests compare
// a fresh reading with an earlier one. No earlier reading of the scene lies more
// than a blink pause ahead of a fresh one, so a fresh reading more than half a day
// below it was taken after midnight: a day is added to the difference. Without
// this a batch begun before midnight would not end, and no face would blink, until
// the clock came round again.
constexpr Extended seconds_per_day = 86400;

Extended secondsSince(float now, float earlier) {
    Extended elapsed = ext(now) - ext(earlier);
    if (elapsed < -seconds_per_day / 2) elapsed = elapsed + seconds_per_day;
    return elapsed;
}

void visitFace(Run& run) {
    Machine& m = run.machine;
    run.faceIndex = run.faceIndex + 1;
    if (run.faceIndex > run.faceCount) run.faceIndex = 1;
    const std::int16_t f = run.faceIndex;
    const float& x = run.faceX[f];
    const float& y = run.faceY[f];

    // Once the pause since blinkClock has run out, every visit advances the blink by
    // 0.3 radians; the outlines flatten and open again over eleven visits.
    if (secondsSince(m.clockSeconds(), run.blinkClock[f]) > run.blinkPause) {
        run.blinkPhase[f] = ext(run.blinkPhase[f]) + ext(0.3f);
        run.blinkStepped = 1;
    } else {
        run.blinkStepped = 0;
    }
    // The aspect takes the phase before the reset below, so the eleventh step (phase
    // 3.3) is still drawn nearly open. 2/3 is the single 0.666666687.
    run.eyeAspect = std::fabs(cosineOf(run.blinkPhase[f])) * ext(0.666666687f);
    if (run.blinkPhase[f] > 3.14f) {
        run.blinkPhase[f] = 0;
        run.blinkClock[f] = m.clockSeconds();
    }

    // While blinking, go over the previous visit's outlines: a light ring at radius 5
    // and black ones at 6 and 7. A face never visited before has them at (0, 0).
    if (run.blinkStepped == 1) {
        const float& oldX = run.drawnX[f];
        const float& oldY = run.drawnY[f];
        const float& oldAspect = run.drawnAspect[f];
        m.drawEllipse(oldX, oldY, 5, 15, oldAspect);
        m.drawEllipse(ext(oldX) + 12, oldY, 5, 15, oldAspect);
        m.drawEllipse(oldX, oldY, 6, 0, oldAspect);
        m.drawEllipse(ext(oldX) + 12, oldY, 6, 0, oldAspect);
        m.drawEllipse(oldX, oldY, 7, 0, oldAspect);
        m.drawEllipse(ext(oldX) + 12, oldY, 7, 0, oldAspect);
    }

    m.drawEllipse(x, y, 5, 8, run.eyeAspect);
    m.drawEllipse(ext(x) + 12, y, 5, 8, run.eyeAspect);
    m.plotPoint(x, y, 14);
    m.plotPoint(ext(x) + 12, y, 14);
    run.drawnAspect[f] = run.eyeAspect;
    run.drawnX[f] = x;
    run.drawnY[f] = y;
}

// 25 batches to the right, then 26 to the left; the counter restarts at 1, not 0,
// so later swings are 24 right and 26 left and the text creeps leftwards.
void stepScroller(Run& run) {
    Machine& m = run.machine;
    run.scrollCount = run.scrollCount + 1;
    run.scrollDir = run.scrollCount > 25 ? 1 : 0;
    if (run.scrollCount > 50) run.scrollCount = 1;
    rotateText(run.scrollText, run.scrollDir);
    m.setTextPosition(28, 8);
    m.printText(run.scrollText, true);
}

}  // namespace

void runNightScene(Run& run) {
    Machine& m = run.machine;
    run.scrollText = warning_text;
    drawSmiley(m, 580, 400, 15);
    runNightPasses(run);
}

void runNightPasses(Run& run) {
    Machine& m = run.machine;
    while (true) {
        run.atResumePoint(ResumePoint::NightPass);
        // A batch lasts until the clock shows more than 0.03 s (the single
        // 0.0299999993) since its start: its first step after the start.
        run.batchStart = m.clockSeconds();
        do {
            visitFace(run);
        } while (!(secondsSince(m.clockSeconds(), run.batchStart) > ext(0.03f)));
        stepScroller(run);
        if (pollKey(run)) {
            if (run.lastKey == "?") showCredit(run);
            run.lastKey.clear();
            return;
        }
    }
}

}  // namespace dv
