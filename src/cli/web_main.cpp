// The web page's entry: plays the show, then again after each gesture that asks
// for it, every time on a fresh machine, for as long as the page is open. A seek
// back plays the run again from the start on a fresh machine, unseen up to the
// target.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "hosts/web/page_bridge.h"
#include "hosts/web/web_host.h"
#include "platform/machine.h"
#include "sequence/sequence.h"
#include "cli/run_watch.h"
#include "sequence/snapshots.h"
#include "session/key_timeline.h"
#include "session/session.h"

namespace {

// The run the address asks for: its session, or its seed, start time and keys.
dv::Session sessionAsked() {
    if (const std::string text = dv::web::sessionAsked(); !text.empty()) {
        return dv::parseSession(text, "session");
    }
    dv::Session session;
    session.keys = dv::parseKeyTimeline(dv::web::keysAsked());
    session.start_time_of_day_ns = static_cast<std::int64_t>(dv::web::startTimeOfDayNs());
    if (const double seed = dv::web::seedAsked(); seed >= 0) {
        session.seed = static_cast<std::uint32_t>(seed);
    }
    return session;
}

}  // namespace

int main() {
    dv::Session session;
    try {
        session = sessionAsked();
    } catch (const dv::KeyTimelineError& error) {
        dv::web::reportProblem(std::string("keys: ") + error.what());
        return 0;
    } catch (const dv::SessionError& error) {
        dv::web::reportProblem(error.what());
        return 0;
    }
    const double start_at_ns = dv::web::startAtNsAsked();
    for (bool ended = false;; ended = true) {
        // The first run shows its first frame before it waits for the gesture.
        if (ended) dv::web::awaitGesture(true);
        // The page writes no files: its outputs are empty.
        dv::Outputs outputs;
        dv::WebHost host(!ended, dv::KeySchedule(session.keys), outputs, session);
        if (!ended && start_at_ns > 0) {
            host.beginBranch(dv::KeySchedule(session.keys), static_cast<std::int64_t>(start_at_ns));
        }
        // Each seek back plays on from the latest snapshot before its target.
        dv::SnapshotStore snapshots;
        dv::RunWatch watch(snapshots, host);
        std::optional<dv::RunSnapshot> from;
        for (;;) {
            dv::MachineConfig config;
            config.start_time_of_day_ns = session.start_time_of_day_ns;
            config.seed = session.seed;
            config.speed = session.speed;
            dv::Machine machine(host, config);
            watch.begin(from ? std::optional(from->point) : std::nullopt);
            try {
                if (from) {
                    dv::resumeShow(machine, *from, &watch);
                } else {
                    dv::playShow(machine, &watch);
                }
            } catch (const dv::HostSeek& seek) {
                dv::SnapshotStore::BranchStart start = snapshots.branchAt(seek.time_ns, host.branchKeys());
                from = std::move(start.from);
                host.beginBranch(dv::KeySchedule(std::move(start.keys.to_come)), seek.time_ns,
                                 std::move(start.keys.received));
                continue;
            }
            break;
        }
    }
}
