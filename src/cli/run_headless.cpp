#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/error_line.h"
#include "cli/runs.h"
#include "cli/tour_watch.h"
#include "hosts/headless/headless_host.h"
#include "session/key_timeline.h"

namespace dv {

namespace {

double seconds(std::int64_t ns) { return static_cast<double>(ns) / 1e9; }

// A run that would take over an hour of virtual time says so before it starts:
// the show then plays on unseen for a long while.
constexpr std::int64_t long_run_ns = 3600LL * 1'000'000'000;

std::string hoursAndMinutes(std::int64_t ns) {
    const std::int64_t minutes = (ns / 1'000'000'000 + 59) / 60;
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

}  // namespace

int runHeadless(const Options& options) {
    const QuitSignals signals;
    Session session;
    try {
        session = sessionFor(options, default_headless_start_ns,
                             parseKeyTimeline(reference_key_timeline));
    } catch (const SessionError& error) {
        printError(error.what());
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
        checkOutputPaths(options);
        outputs = openOutputs(requests);
    } catch (const RecordError& error) {
        printError(error.what());
        return 2;
    }
    if (requests.expected_ns && *requests.expected_ns > long_run_ns) {
        char last[40];
        std::snprintf(last, sizeof last, "%.3f", seconds(session.keys.empty() ? 0 : session.keys.back().time_ns));
        // Before the first frame: the progress line has not started.
        printError("this run plays about " + hoursAndMinutes(*requests.expected_ns) +
                       " of virtual time" +
                       (session.end_ns ? std::string(" (the session's end)")
                                       : " (its last key comes at " + std::string(last) + " s)") +
                       "; Ctrl+C ends it");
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
    int status = playToEnd(machine, outputs, tour_watch ? &*tour_watch : nullptr, nullptr, nullptr, session.loop);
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
    // SIGINT or SIGTERM before the start is no run past its end.
    if (!QuitSignals::quitRequested()) {
        status = std::max(status, startPastTheEnd(options, host.keyLog().lastFrameNs(), outputs));
    }
    // Finished first, which ends the progress line before the session's message.
    status = std::max(status, outputs.finish(machine.nowNs()));
    return std::max(status, saveSessionIfAsked(options, session, machine.seedTaken(), host.keyLog()));
}

}  // namespace dv
