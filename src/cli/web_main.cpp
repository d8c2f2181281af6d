// The web page's entry: plays the show, then again after each gesture that asks
// for it, every time on a fresh machine, for as long as the page is open.
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "hosts/web/page_bridge.h"
#include "hosts/web/web_host.h"
#include "platform/machine.h"
#include "sequence/sequence.h"
#include "session/key_timeline.h"

int main() {
    std::vector<dv::TimedKey> timeline;
    try {
        timeline = dv::parseKeyTimeline(dv::web::keysAsked());
    } catch (const dv::KeyTimelineError& error) {
        dv::web::reportProblem(std::string("keys: ") + error.what());
        return 0;
    }
    for (bool ended = false;; ended = true) {
        // The first run shows its first frame before it waits for the gesture.
        if (ended) dv::web::awaitGesture(true);
        // The page writes no files: its outputs are empty.
        dv::Outputs outputs;
        dv::WebHost host(!ended, dv::KeySchedule(timeline), outputs);
        dv::MachineConfig config;
        config.start_time_of_day_ns = static_cast<std::int64_t>(dv::web::startTimeOfDayNs());
        if (const double seed = dv::web::seedAsked(); seed >= 0) {
            config.seed = static_cast<std::uint32_t>(seed);
        }
        dv::Machine machine(host, config);
        dv::playShow(machine);
    }
}
