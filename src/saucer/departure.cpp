// The departure: the large saucer grows at the small saucer's place, drifting
// toward the screen's middle, to short random low tones.
#include "platform/numbers.h"
#include "saucer/saucer_scene.h"

namespace dv {

void runDeparture(Run& run) {
    Machine& m = run.machine;
    // No key is read here: keys pressed now wait for the finale. The tones pace the
    // growth, since each one first waits for the one before it to end.
    do {
        run.saucerScale = ext(run.saucerScale) * ext(1.05f) + ext(0.03f);
        // Both tests run, the second on the updated value: 301 goes to 299 and back.
        if (run.saucerX > 300) run.saucerX = ext(run.saucerX) - 2;
        if (run.saucerX < 300) run.saucerX = ext(run.saucerX) + 2;
        const float axisX = ext(run.saucerX) + 12;
        drawSaucer(m, axisX, run.saucerY, run.saucerScale);
        m.playTone(50 * ext(m.randomUnit()) + 50, 0.3f);
    } while (!(run.saucerScale > 1.1f));
}

}  // namespace dv
