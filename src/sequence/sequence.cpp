#include "draw/scenery.h"
#include "finale/finale.h"
#include "night/night_scene.h"
#include "saucer/saucer_scene.h"
#include "sequence/sequence.h"

namespace dv {

void runShow(Run& run) {
    Machine& m = run.machine;

    // Start-up: the mode, the night palette of bluish greys and light blue, the seed.
    m.setDisplayMode();
    for (std::int32_t i = 1; i <= 14; ++i) {
        m.setPaletteEntry(static_cast<float>(i), 65536 * (i + 14) + 256 * (i + 10) + (i + 10));
    }
    m.setPaletteEntry(15, 65536 * 63 + 256 * 50 + 40);
    m.seedRandom(m.clockSeconds());

    buildNightScene(run);
    runNightScene(run);
    m.clearScreen();
    m.resetPalette();
    setUpSaucerScene(run);
    runSaucerScene(run);
    runDeparture(run);
    drawLightBurst(m);
    runFinale(run);
}

int playShow(Machine& machine) {
    Run run(machine);
    try {
        runShow(run);
    } catch (const PlatformFault& stop) {
        machine.showStopScreen(stop);
    }
    return 0;
}

}  // namespace dv
