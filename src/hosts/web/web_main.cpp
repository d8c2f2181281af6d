// The web page's entry: plays the show, then again after each gesture that asks
// for it, every time on a fresh machine, for as long as the page is open.
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/key_timeline.h"
#include "hosts/web/page_bridge.h"
#include "hosts/web/web_host.h"
#include "main/show.h"
#include "platform/machine.h"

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
        dv::WebHost host(!ended, timeline);
        dv::MachineConfig config;
        config.start_time_of_day_ns = static_cast<std::int64_t>(dv::web::startTimeOfDayNs());
        if (const double seed = dv::web::seedAsked(); seed >= 0) {
            config.seed = static_cast<std::uint32_t>(seed);
        }
        dv::Machine machine(host, config);
        dv::playShow(machine);
    }
}
