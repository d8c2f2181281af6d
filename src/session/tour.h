#pragma once
// The tour: the scenes that wait for a key (the night scene, the saucer scene and
// the line rain) move on by themselves, each after its own time, by a space typed
// as a viewer would type it. The keys it types are ordinary keys of the run: the
// key log keeps them, so that the session replays a toured run without the tour.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_event.h"
#include "session/key_log.h"

namespace dv {

// The scenes that wait for a key, in the show's order.
enum class TourScene { Night, Saucer, Rain };

struct TourTimes {
    // How long each scene plays before the tour moves it on, from its loop's first
    // pass: close to the pace of the reference run (keys at 12, 40 and 50 s).
    std::array<std::int64_t, 3> scene_ns{12'000'000'000, 27'000'000'000, 10'000'000'000};
};

class TourError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "SECONDS[,SECONDS[,SECONDS]]": the night scene's, the saucer scene's and the line
// rain's times in that order; those left out keep their defaults. Each is a
// positive number of seconds. Throws TourError saying the rule.
TourTimes parseTourTimes(std::string_view text);

class Tour {
public:
    explicit Tour(TourTimes times = {}) : times_(times) {}

    // The scene's loop passed its top for the first time at `time_ns` (the last
    // frame presented before it).
    void sceneStarts(TourScene scene, std::int64_t time_ns);
    // A new branch of the run is played from `time_ns` on: the scene starts the
    // old branch saw from there on are forgotten; those before stay, since the
    // branch plays the same scenes up to there.
    void branchFrom(std::int64_t time_ns);

    // The key the tour types at the frame at `frame_ns`: a space once the running
    // scene has played its time with no key received since it started (a key ends
    // the scene, whoever typed it), else nothing.
    std::optional<KeyEvent> keyDue(std::int64_t frame_ns, const KeyLog& log) const;

private:
    struct Start {
        TourScene scene;
        std::int64_t time_ns;
    };
    TourTimes times_;
    std::vector<Start> starts_;  // in time order
};

}  // namespace dv
