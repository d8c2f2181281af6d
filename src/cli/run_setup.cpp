#include "cli/runs.h"
#include "sequence/sequence.h"

namespace dv {

MachineConfig machineConfigFor(const Options& options, std::int64_t default_start_ns,
                               TraceSink* trace) {
    MachineConfig config;
    config.speed = options.speed;
    config.start_time_of_day_ns = options.start_time_of_day_ns.value_or(default_start_ns);
    config.seed = options.seed;
    config.trace = trace;
    return config;
}

OutputRequests outputRequestsFor(const Options& options) {
    OutputRequests requests;
    requests.screenshots = options.screenshots;
    requests.records = options.records;
    requests.trace_path = options.trace_path;
    requests.video = options.video;
    requests.sound = options.sound;
    return requests;
}

std::filesystem::path outputFolderOf(const Options& options) {
    return std::filesystem::absolute(options.output_dir.value_or(".")).lexically_normal();
}

int playToEnd(Machine& machine, Outputs& outputs) {
    try {
        const int status = playShow(machine);
        machine.presentFinalFrame();
        return status;
    } catch (const HostQuit&) {
        return 0;
    } catch (const RecordError& error) {
        outputs.report(error.what());
        return 1;
    }
}

}  // namespace dv
