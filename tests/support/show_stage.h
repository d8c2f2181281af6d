#pragma once
// One run of the show's state on a machine with a scripted keyboard, a trace of
// every platform call and frames kept at chosen times, so that a test can call a
// scene step directly and look at what it did. A step that runs past 60 virtual
// seconds ends with HostQuit.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "main/run.h"
#include "support/frame_keeping_host.h"
#include "support/test_host.h"
#include "support/trace_calls.h"

namespace dv::test {

inline constexpr std::int64_t noon_ns = 12LL * 3600 * 1'000'000'000;

struct Stage {
    explicit Stage(std::vector<std::pair<double, KeyEvent>> keys = {},
                   std::vector<double> frame_times_s = {},
                   std::int64_t start_time_of_day_ns = noon_ns)
        : host(std::move(keys), std::move(frame_times_s), 60),
          machine(host, MachineConfig{1.0, start_time_of_day_ns, std::nullopt, &trace}),
          run(machine) {}

    std::vector<TracedCall> calls() const { return parseTrace(trace.lines); }

    FrameKeepingHost host;
    CollectingTrace trace;
    Machine machine;
    Run run;
};

}  // namespace dv::test
