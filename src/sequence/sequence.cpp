/*
 * Plays the scenes in order, from start-up or from a resume point. A full run and one resumed in
 * the night scene both end in the saucer entry, so they share one tail. Both ways in pass through
 * one wrapper, which turns a platform fault into the stop screen.
 */
#include "draw/scenery.h"
#include "finale/finale.h"
#include "night/night_scene.h"
#include "saucer/saucer_scene.h"
#include "sequence/sequence.h"

namespace dv {

namespace {

// The sequence from each resume point on.
void fromSaucerPass(Run& run) {
    runSaucerScene(run);
    runDeparture(run);
    drawLightBurst(run.machine);
    runFinale(run);
}

// Start-up and buildNightScene are left out, since the restored machine and values already hold
// their results.
void fromNightPass(Run& run) {
    Machine& m = run.machine;
    runNightPasses(run);
    m.clearScreen();
    m.resetPalette();
    setUpSaucerScene(run);
    fromSaucerPass(run);
}

void from(Run& run, ResumePoint point) {
    switch (point) {
        case ResumePoint::NightPass: fromNightPass(run); break;
        case ResumePoint::SaucerPass: fromSaucerPass(run); break;
        case ResumePoint::RainPass: runFinaleRain(run); break;
    }
}

// Only PlatformFault is caught; the Stop thrown by AheadPlay's host or sink passes through to
// AheadPlay's own handler.
int played(Machine& machine, Run& run, void (*play)(Run&, ResumePoint), ResumePoint point) {
    try {
        play(run, point);
    } catch (const PlatformFault& stop) {
        machine.showStopScreen(stop);
    }
    return 0;
}

}  // namespace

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
    fromSaucerPass(run);
}

RunSnapshot takeSnapshot(const Run& run, ResumePoint point) {
    return RunSnapshot{run.machine.saveState(), run, point, run.machine.lastFrameNs()};
}

int playShow(Machine& machine, ResumeSink* resume) {
    Run run(machine, resume);
    return played(machine, run, [](Run& r, ResumePoint) { runShow(r); }, ResumePoint::NightPass);
}

int resumeShow(Machine& machine, const RunSnapshot& snapshot, ResumeSink* resume) {
    machine.restoreState(snapshot.machine);
    Run run(machine, resume);
    // Assigns the values part alone, so the machine, the sink and aliases such as walkerX stay
    // bound to this run.
    static_cast<RunValues&>(run) = snapshot.values;
    return played(machine, run, from, snapshot.point);
}

}  // namespace dv
