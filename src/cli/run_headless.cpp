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
    std::vector<TimedKey> keys =
        options.keys ? *options.keys : parseKeyTimeline(reference_key_timeline);

    OutputRequests requests = outputRequestsFor(options);
    requests.progress = !options.quiet;
    requests.expected_ns = expectedRunNs(keys);
    Outputs outputs;
    try {
        outputs = openOutputs(requests);
    } catch (const RecordError& error) {
        std::fprintf(stderr, "dangavilkiai: %s\n", error.what());
        return 2;
    }

    HeadlessHost host(KeySchedule(std::move(keys)), idleLimitNsFor(options.speed), outputs);
    Machine machine(host, machineConfigFor(options, default_headless_start_ns, outputs.trace()));
    const int status = playToEnd(machine, outputs);
    if (const auto stopped_ns = host.stoppedIdleAtNs()) {
        char message[160];
        std::snprintf(message, sizeof message,
                      " key timeline is spent and no key came for %.0f s: stopped at %.3f s (give "
                      "later keys with --keys)",
                      seconds(idleLimitNsFor(options.speed)), seconds(*stopped_ns));
        outputs.report(std::string(options.keys ? "the" : "the built-in") + message);
    }
    return std::max(status, outputs.finish(machine.nowNs()));
}

}  // namespace dv
