#include <algorithm>
#include <cstdio>

#include "cli/runs.h"
#include "cli/tour_watch.h"
#include "hosts/headless/headless_host.h"
#include "session/key_timeline.h"

namespace dv {

namespace {

double seconds(std::int64_t ns) { return static_cast<double>(ns) / 1e9; }

}  // namespace

int runHeadless(const Options& options) {
    const QuitSignals signals;
    Session session;
    try {
        session = sessionFor(options, default_headless_start_ns,
                             parseKeyTimeline(reference_key_timeline));
    } catch (const SessionError& error) {
        std::fprintf(stderr, "dangavilkiai: %s\n", error.what());
        return 2;
    }

    // A looped show never ends by itself: a headless run of it needs an end.
    if (session.loop && !options.until_ns && !session.end_ns) {
        std::fprintf(stderr, "dangavilkiai: --loop needs --until SECONDS in a headless run (a looped show never ends)\n");
        return 2;
    }
    const std::optional<std::int64_t> end_ns = options.until_ns ? options.until_ns : session.end_ns;

    OutputRequests requests = outputRequestsFor(options);
    requests.progress = !options.quiet;
    requests.expected_ns = end_ns                       ? end_ns
                           : options.tour || session.loop ? std::nullopt
                                                          : expectedRunNs(session.keys);
    Outputs outputs;
    try {
        // The session is written at the end, but checked before the show starts.
        if (options.save_session_path) checkWritable(*options.save_session_path);
        outputs = openOutputs(requests);
    } catch (const RecordError& error) {
        std::fprintf(stderr, "dangavilkiai: %s\n", error.what());
        return 2;
    }

    HeadlessHost host(KeySchedule(session.keys), idleLimitNsFor(session.speed), outputs);
    if (end_ns) host.endAfter(*end_ns);
    if (options.start_at_ns) host.playUnseenUntil(*options.start_at_ns);
    std::optional<Tour> tour;
    std::optional<TourWatch> tour_watch;
    if (options.tour) {
        host.tourWith(&tour.emplace(*options.tour));
        tour_watch.emplace(*tour);
    }
    Machine machine(host, machineConfigFor(session, outputs.trace()));
    int status = playToEnd(machine, outputs, session.loop, tour_watch ? &*tour_watch : nullptr);
    const bool started = !options.start_at_ns || host.keyLog().lastFrameNs() >= *options.start_at_ns;
    if (const auto stopped_ns = host.stoppedIdleAtNs(); stopped_ns && started) {
        char message[160];
        std::snprintf(message, sizeof message,
                      " key timeline is spent and no key came for %.0f s: stopped at %.3f s (give "
                      "later keys with --keys)",
                      seconds(idleLimitNsFor(session.speed)), seconds(*stopped_ns));
        outputs.report(std::string(options.keys ? "the" : options.session_path ? "the session's" : "the built-in") +
                       message);
    }
    status = std::max(status, startPastTheEnd(options, host.keyLog().lastFrameNs(), outputs));
    status = std::max(status, saveSessionIfAsked(options, session, machine.seedTaken(), host.keyLog()));
    return std::max(status, outputs.finish(machine.nowNs()));
}

}  // namespace dv
