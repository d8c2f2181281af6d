// The night scene's generation and first drawing: a random grid of faces, one star
// per face, and every face drawn once with its shaded, rayed head.
#include <cmath>
#include <cstdint>

#include "night/night_scene.h"
#include "platform/numbers.h"

namespace dv {

void drawRayedDisc(Machine& machine, const float& x, const float& y) {
    Machine& m = machine;

    // Shading: 16 rings, each drawn as eight circles around the centre's neighbours,
    // darkening outwards. The shade counter adds the single 0.9 (0.899999976) in
    // single precision, so at radius 4 it is exactly 4.5 and 10.5 rounds to 10.
    float shade = 0;
    for (float r = 1; r <= 16; r = r + 1) {
        shade = ext(shade) + ext(0.9f);
        const float ring = 15 - ext(shade);
        const float radius = ext(r) - 1;
        m.drawEllipse(ext(x) + 1, y, radius, ring);
        m.drawEllipse(x, ext(y) + 1, radius, ring);
        m.drawEllipse(ext(x) - 1, y, radius, ring);
        m.drawEllipse(x, ext(y) - 1, radius, ring);
        m.drawEllipse(ext(x) - 1, ext(y) - 1, radius, ring);
        m.drawEllipse(ext(x) + 1, ext(y) + 1, radius, ring);
        m.drawEllipse(ext(x) - 1, ext(y) + 1, radius, ring);
        m.drawEllipse(ext(x) + 1, ext(y) - 1, radius, ring);
    }

    // Rays from radius 15 to 18, one random attribute (14 or 15) for all of them.
    // The angle adds the single 0.3 in single precision while it is at most the
    // single 6.28, which gives 21 rays from straight down round to about 6.0.
    const float rayColour = ext(m.randomUnit()) + 14;
    for (float a = 0; a <= 6.28f; a = ext(a) + ext(0.3f)) {
        const Extended sine = sineOf(a);
        const Extended cosine = cosineOf(a);
        m.drawLine(ext(x) + 15 * sine, ext(y) + 15 * cosine, ext(x) + 18 * sine,
                   ext(y) + 18 * cosine, rayColour);
    }
}

namespace {

// The star and the position of face i; the random draws come in the order written.
void placeFace(Run& run, std::int16_t i) {
    Machine& m = run.machine;
    const float starX = 600 * ext(m.randomUnit());
    const float starY = 470 * ext(m.randomUnit());
    const float starColour = ext(m.randomUnit()) + 14;
    m.plotPoint(starX, starY, starColour);

    run.cursorX = ext(run.cursorX) + 60 + 50 * ext(m.randomUnit());
    if (run.cursorX > 580) {
        run.cursorX = 20 * ext(m.randomUnit()) + 20;
        run.cursorY = ext(run.cursorY) + 50;
    }
    run.faceX[i] = run.cursorX;
    run.faceY[i] = run.cursorY;
}

void drawFace(Run& run, std::int16_t i) {
    Machine& m = run.machine;
    // The clock is read before the random spread is drawn.
    const float now = m.clockSeconds();
    run.blinkClock[i] = ext(now) + ext(run.blinkPause) * m.randomUnit();

    const float& x = run.faceX[i];
    const float& y = run.faceY[i];
    // Nothing has set the eye aspect yet, so these outlines are flat segments that
    // the head then covers.
    m.drawEllipse(x, y, 5, 8, run.eyeAspect);
    m.drawEllipse(ext(x) + 12, y, 5, 8, run.eyeAspect);
    const float headX = ext(x) + 6;
    const float headY = ext(y) + 3;
    drawRayedDisc(m, headX, headY);
    m.plotPoint(x, y, 14);
    m.plotPoint(ext(x) + 12, y, 14);
    m.plotPoint(ext(x) + 6, ext(y) + 10, 2);
    m.drawEllipse(headX, headY, 15, 8);
}

}  // namespace

void buildNightScene(Run& run) {
    Machine& m = run.machine;
    run.blinkPause = 2;
    run.faceCount = 50;
    run.cursorX = 100 * ext(m.randomUnit()) + 20;
    run.cursorY = 20 * ext(m.randomUnit()) + 20;

    // The face loops count with a 16-bit integer; the limit is taken once.
    const std::int16_t lastFace = toWhole(run.faceCount);
    for (std::int16_t i = 1; i <= lastFace; ++i) placeFace(run, i);
    for (std::int16_t i = 1; i <= lastFace; ++i) drawFace(run, i);
}

}  // namespace dv
