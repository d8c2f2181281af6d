/*
 * Plays a session without a window and turns the outcome into an exit status. The session and then
 * the outputs are settled first, and a failure in either returns 2 before a host or machine
 * exists. The host gets its end and its unseen stretch before the machine is built on it. After
 * the play, each step can only raise the status, so the largest code wins.
 */
#include <algorithm>
#include <cstdio>

#include "cli/runs.h"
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

    OutputRequests requests = outputRequestsFor(options);
    requests.progress = !options.quiet;
    // A session that carries its end gives the exact length; otherwise it is estimated from the
    // keys.
    requests.expected_ns = session.end_ns ? session.end_ns : expectedRunNs(session.keys);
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
    if (session.end_ns) host.endAfter(*session.end_ns);
    if (options.start_at_ns) host.playUnseenUntil(*options.start_at_ns);
    Machine machine(host, machineConfigFor(session, outputs.trace()));
    // A quit or a failed recording is caught inside playToEnd and comes back as 0 or 1, so the
    // steps below still run.
    int status = playToEnd(machine, outputs);
    // With --start-at 60 s and a last frame at 40 s this is false: the idle message is left out
    // and startPastTheEnd reports instead.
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
    status = std::max(status, saveSessionIfAsked(options, session, machine.seedTaken(), host.keyLog()));
    return std::max(status, outputs.finish(machine.nowNs()));
}

}  // namespace dv
