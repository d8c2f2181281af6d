// The web page's entry: plays the show, then again after each gesture that asks
// for it, every time on a fresh machine, for as long as the page is open. A seek
// plays the run again on a fresh machine from the latest snapshot before its
// target, unseen up to it (the seek loop the window runs too); the page's idle
// time plays the run ahead for snapshots and the slider's previews. The address
// may ask for a tour and for endless play (the kiosk asks for both).
#include <cstdint>
#include <optional>
#include <string>

#include "capture/capture.h"
#include "cli/ahead_slices.h"
#include "cli/seek_loop.h"
#include "hosts/web/page_bridge.h"
#include "hosts/web/web_host.h"
#include "session/key_timeline.h"
#include "session/session.h"
#include "session/tour.h"

namespace {

struct Asked {
    dv::Session session;
    std::optional<dv::TourTimes> tour;
};

// The run the address asks for: its session, or its seed, start time and keys,
// looped or not, and its tour; none when the address is wrong, which the page is
// told. Out of line: main is on the stack when the page yields, and Asyncify
// instruments what is inlined into it.
[[gnu::noinline]] std::optional<Asked> runAsked() {
    Asked asked;
    try {
        if (const std::string text = dv::web::sessionAsked(); !text.empty()) {
            asked.session = dv::parseSession(text, "session");
        } else {
            asked.session.keys = dv::parseKeyTimeline(dv::web::keysAsked());
            asked.session.start_time_of_day_ns = static_cast<std::int64_t>(dv::web::startTimeOfDayNs());
            if (const double seed = dv::web::seedAsked(); seed >= 0) {
                asked.session.seed = static_cast<std::uint32_t>(seed);
            }
        }
        asked.session.loop = asked.session.loop || dv::web::loopAsked();
        if (const std::optional<std::string> tour = dv::web::tourAsked()) {
            asked.tour = tour->empty() ? dv::TourTimes{} : dv::parseTourTimes(*tour);
        }
        return asked;
    } catch (const dv::KeyTimelineError& error) {
        dv::web::reportProblem(std::string("keys: ") + error.what());
    } catch (const dv::SessionError& error) {
        dv::web::reportProblem(error.what());
    } catch (const dv::TourError& error) {
        dv::web::reportProblem(std::string("tour: ") + error.what());
    }
    return std::nullopt;
}

// The page writes no files: what goes wrong as it plays is said on the page.
class PageReporter final : public dv::Reporter {
public:
    void report(const std::string& message) override { dv::web::reportProblem(message); }
};

}  // namespace

int main() {
    const std::optional<Asked> asked = runAsked();
    if (!asked) return 0;
    const dv::Session& session = asked->session;
    const double start_at_ns = dv::web::startAtNsAsked();
    PageReporter reporter;
    for (bool ended = false;; ended = true) {
        // The first run shows its first frame before it waits for the gesture.
        if (ended) dv::web::awaitGesture(true);
        dv::WebHost host(!ended, dv::KeySchedule(session.keys), session);
        host.beginBranch(dv::KeySchedule(session.keys),
                         !ended && start_at_ns > 0 ? static_cast<std::int64_t>(start_at_ns) : 0, {});
        dv::SnapshotStore snapshots;
        // Snapshots kept as the run plays and as the page's idle time plays it ahead.
        dv::AheadSlices ahead(snapshots, dv::machineConfigFor(session, nullptr));
        host.playAhead(ahead);
        dv::Tour tour(asked->tour.value_or(dv::TourTimes{}));
        if (asked->tour) host.tourWith(&tour);
        dv::playSeeking(host, session, reporter, snapshots, nullptr, asked->tour ? &tour : nullptr);
    }
}
