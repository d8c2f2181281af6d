#pragma once
// Tells a tour where each scene starts, from the run's resume points (the first of
// a kind in a row starts its scene), and passes the resume points on.
#include <optional>

#include "run/run.h"
#include "session/tour.h"

namespace dv {

// The scene whose loop passes a resume point.
inline TourScene tourSceneOf(ResumePoint point) {
    switch (point) {
        case ResumePoint::NightPass: return TourScene::Night;
        case ResumePoint::SaucerPass: return TourScene::Saucer;
        case ResumePoint::RainPass: break;
    }
    return TourScene::Rain;
}

class TourWatch final : public ResumeSink {
public:
    TourWatch(Tour& tour, ResumeSink* next = nullptr) : tour_(tour), next_(next) {}

    // A run begins, from the start or at a snapshot's resume point.
    void begin(std::optional<ResumePoint> at) { last_ = at; }

    void atResumePoint(const Run& run, ResumePoint point) override {
        if (point != last_) tour_.sceneStarts(tourSceneOf(point), run.machine.lastFrameNs());
        last_ = point;
        if (next_) next_->atResumePoint(run, point);
    }

private:
    Tour& tour_;
    ResumeSink* next_;
    std::optional<ResumePoint> last_;
};

}  // namespace dv
