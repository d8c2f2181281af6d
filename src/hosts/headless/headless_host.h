#pragma once
// The show on virtual time, as fast as the machine allows: keys from a timeline,
// frames to screenshots and recordings, the sound to WAV.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "hosts/headless/progress_line.h"
#include "hosts/headless/recorder.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace dv {

// Where the clock stands at the start of a headless run unless --start-time says.
inline constexpr std::int64_t default_headless_start_ns = 21LL * 3600 * 1'000'000'000;

// How long a headless run goes on once its key timeline is spent and no key is
// waiting, at --speed 1: the show's loops end only on a key, so without one the
// run would never end. Slower machines get proportionally longer.
inline constexpr std::int64_t idle_limit_ns = 60LL * 1'000'000'000;
std::int64_t idleLimitNsFor(double speed);

class HeadlessHost : public Host {
public:
    // `idle_limit_ns`: stop the run (HostQuit) after this long without a key to come
    // or to read; nullopt runs until the machine stops presenting.
    HeadlessHost(std::vector<TimedKey> keys, std::optional<std::int64_t> idle_limit_ns);

    void addScreenshot(const Screenshot& screenshot);
    void addRecorder(std::unique_ptr<Recorder> recorder);
    // Told the time of every frame; nullptr (the default) reports nothing.
    void setProgress(ProgressLine* progress) { progress_ = progress; }

    void presentFrame(const Frame& frame, Machine& machine) override;
    bool keysMayCome() const override { return next_key_ < keys_.size(); }

    // Finishes every recording, then throws the first RecordError if any failed.
    void finishRecordings();
    const std::vector<Screenshot>& screenshotsNotTaken() const { return screenshots_; }
    // Set when the run was stopped by the idle rule, at that frame's time.
    std::optional<std::int64_t> stoppedIdleAtNs() const { return stopped_idle_at_ns_; }

private:
    std::vector<TimedKey> keys_;
    std::size_t next_key_ = 0;
    std::optional<std::int64_t> idle_limit_ns_;
    std::int64_t idle_since_ns_ = 0;
    std::optional<std::int64_t> stopped_idle_at_ns_;
    std::vector<Screenshot> screenshots_;  // not yet taken, in time order
    std::vector<std::unique_ptr<Recorder>> recorders_;
    std::vector<std::int16_t> samples_;
    ProgressLine* progress_ = nullptr;
};

// Throws RecordError when `path` cannot be created or written, without creating it.
void checkWritable(const std::string& path);

// The machine's settings from the command line.
MachineConfig machineConfigFor(const Options& options, std::int64_t default_start_ns,
                               TraceSink* trace);

class TraceFile;

// The end of any run: finishes every recording and the trace, and reports each
// screenshot whose time never came. Returns 1 when any of them failed, else 0.
int finishOutputs(HeadlessHost& host, TraceFile* trace, std::int64_t ended_at_ns);

// `dangavilkiai --headless ...`: returns the exit status.
int runHeadless(const Options& options);

}  // namespace dv
