#pragma once
// The run-wide state of one show: every module-level variable the scenes share,
// fresh for each run (all zero, as at the start of the show), so that a test can
// run the show many times in one process.
#include <array>
#include <cstdint>
#include <string>

#include "platform/block_store.h"
#include "platform/fault.h"
#include "platform/machine.h"

namespace dv {

// An array of singles indexed like the show's arrays (0 to N - 1); an index
// outside stops the show with "Subscript out of range".
template <int N>
class RunArray {
public:
    float& operator[](int index) {
        check(index);
        return values_[index];
    }
    const float& operator[](int index) const {
        check(index);
        return values_[index];
    }

private:
    static void check(int index) {
        if (index < 0 || index >= N) throw PlatformFault(fault::subscript_out_of_range);
    }
    std::array<float, N> values_{};
};

// The points of the show where nothing but the machine and the run's values is
// live (the top of a scene loop's pass), so that the show can go on from there on
// a fresh machine given both.
enum class ResumePoint { NightPass, SaucerPass, RainPass };

struct Run;

// Told at every resume point; may keep a snapshot of the run there.
class ResumeSink {
public:
    virtual void atResumePoint(const Run& run, ResumePoint point) = 0;

protected:
    ~ResumeSink() = default;
};

// Every value of the run, copyable as a whole.
struct RunValues {
    // Crosses scene boundaries.
    std::string lastKey;
    float cursorX = 0;
    float cursorY = 0;

    // Night scene.
    float faceCount = 0;
    float blinkPause = 0;
    float eyeAspect = 0;
    float batchStart = 0;
    float blinkStepped = 0;
    std::int16_t scrollCount = 0;
    std::int16_t scrollDir = 0;
    std::int16_t faceIndex = 0;
    std::string scrollText;
    RunArray<101> faceX;
    RunArray<101> faceY;
    RunArray<101> blinkClock;
    RunArray<101> blinkPhase;
    RunArray<501> drawnX;
    RunArray<501> drawnY;
    RunArray<501> drawnAspect;

    // Saucer scene.
    float saucerX = 0;
    float saucerY = 0;
    float prevSaucerX = 0;
    float prevSaucerY = 0;
    float pathAngle = 0;
    float beaming = 0;
    float beamRoll = 0;
    float figureY = 0;
    float lastFigureY = 0;
    float figurePose = 0;
    float saucerScale = 0;
    BlockStore beamStore{"beamStore", 2004};
    BlockStore saucerBackground{"saucerBackground", 4004};
    BlockStore saucerSprite{"saucerSprite", 4004};

    // Finale.
    float dashColour = 0;
};

struct Run : RunValues {
    explicit Run(Machine& machine, ResumeSink* resume = nullptr) : machine(machine), resume(resume) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // At the top of a scene loop's pass.
    void atResumePoint(ResumePoint point) const {
        if (resume) resume->atResumePoint(*this, point);
    }

    Machine& machine;
    ResumeSink* resume = nullptr;

    // Saucer scene. The walkers live in the storage of three night-scene arrays and
    // the ground height in that of cursorY, as in the show; each is written before
    // it is read, so no night-scene value reaches the saucer scene through them.
    RunArray<101>& walkerX = faceX;
    RunArray<101>& walkerPhase = faceY;
    RunArray<101>& walkerSpeed = blinkPhase;
    float& groundY = cursorY;

    // Finale: the dash position lives in the storage of cursorX and cursorY.
    float& dashX = cursorX;
    float& dashY = cursorY;
};

}  // namespace dv
