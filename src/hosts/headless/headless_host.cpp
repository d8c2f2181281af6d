#include "hosts/headless/headless_host.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "hosts/headless/key_timeline.h"
#include "hosts/headless/png_writer.h"
#include "hosts/headless/quit_signals.h"
#include "hosts/headless/trace_file.h"
#include "main/show.h"
#include "platform/speaker.h"

namespace dv {

namespace {

constexpr std::size_t samples_per_frame = Synthesiser::sample_rate_hz / 60;

double seconds(std::int64_t ns) { return static_cast<double>(ns) / 1e9; }

void report(const std::string& message) {
    std::fprintf(stderr, "dangavilkiai: %s\n", message.c_str());
}

}  // namespace

std::int64_t idleLimitNsFor(double speed) {
    return speed >= 1.0 ? idle_limit_ns
                        : static_cast<std::int64_t>(static_cast<double>(idle_limit_ns) / speed);
}

HeadlessHost::HeadlessHost(std::vector<TimedKey> keys, std::optional<std::int64_t> idle_limit_ns)
    : keys_(std::move(keys)), idle_limit_ns_(idle_limit_ns) {}

void HeadlessHost::addScreenshot(const Screenshot& screenshot) {
    const auto place = std::upper_bound(
        screenshots_.begin(), screenshots_.end(), screenshot,
        [](const Screenshot& a, const Screenshot& b) { return a.time_ns < b.time_ns; });
    screenshots_.insert(place, screenshot);
}

void HeadlessHost::addRecorder(std::unique_ptr<Recorder> recorder) {
    recorders_.push_back(std::move(recorder));
}

void HeadlessHost::presentFrame(const Frame& frame, Machine& machine) {
    if (QuitSignals::quitRequested()) throw HostQuit{};

    while (next_key_ < keys_.size() && keys_[next_key_].time_ns <= frame.time_ns) {
        machine.pressKey(keys_[next_key_].key);
        ++next_key_;
    }

    while (!screenshots_.empty() && screenshots_.front().time_ns <= frame.time_ns) {
        writeIndexedPng(screenshots_.front().path, frame);
        screenshots_.erase(screenshots_.begin());
    }

    if (!recorders_.empty()) {
        samples_.resize(samples_per_frame);
        Synthesiser(machine.speaker())
            .render(frame.index * static_cast<std::int64_t>(samples_per_frame), samples_);
        for (const auto& recorder : recorders_) recorder->addFrame(frame, samples_);
    }
    if (progress_ != nullptr) progress_->update(frame.time_ns);

    if (!idle_limit_ns_) return;
    if (keysMayCome() || machine.keysWaiting() > 0) {
        idle_since_ns_ = frame.time_ns;
    } else if (frame.time_ns - idle_since_ns_ >= *idle_limit_ns_) {
        stopped_idle_at_ns_ = frame.time_ns;
        throw HostQuit{};
    }
}

void HeadlessHost::finishRecordings() {
    std::optional<RecordError> first_error;
    for (const auto& recorder : recorders_) {
        try {
            recorder->finish();
        } catch (const RecordError& error) {
            if (!first_error) first_error = error;
        }
    }
    recorders_.clear();
    if (first_error) throw *first_error;
}

void checkWritable(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path);
    if (fs::is_directory(target, error)) throw RecordError(path + ": is a folder");
    if (fs::exists(target, error)) {
        if (::access(path.c_str(), W_OK) != 0) throw RecordError(path + ": not writable");
        return;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) {
        throw RecordError(path + ": the folder " + folder.string() + " does not exist");
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        throw RecordError(path + ": the folder " + folder.string() + " is not writable");
    }
}

MachineConfig machineConfigFor(const Options& options, std::int64_t default_start_ns,
                               TraceSink* trace) {
    MachineConfig config;
    config.speed = options.speed;
    config.start_time_of_day_ns = options.start_time_of_day_ns.value_or(default_start_ns);
    config.seed = options.seed;
    config.trace = trace;
    return config;
}

int runHeadless(const Options& options) {
    std::vector<TimedKey> keys =
        options.keys ? *options.keys : parseKeyTimeline(referenceKeyTimeline);
    const bool timeline_given = options.keys.has_value();
    const std::optional<std::int64_t> expected_ns = expectedRunNs(keys);

    // Every output is opened or checked before the show starts.
    std::unique_ptr<TraceFile> trace;
    HeadlessHost host(std::move(keys), idleLimitNsFor(options.speed));
    try {
        for (const Screenshot& screenshot : options.screenshots) {
            checkWritable(screenshot.path);
            host.addScreenshot(screenshot);
        }
        for (const std::string& path : options.records) host.addRecorder(openRecorder(path));
        if (options.trace_path) trace = std::make_unique<TraceFile>(*options.trace_path);
    } catch (const RecordError& error) {
        report(error.what());
        return 2;
    }

    Machine machine(host, machineConfigFor(options, default_headless_start_ns, trace.get()));
    std::optional<ProgressLine> progress;
    if (!options.quiet) {
        progress.emplace(expected_ns);
        host.setProgress(&*progress);
    }
    // The progress line ends before anything else is said.
    const auto report = [&](const std::string& message) {
        if (progress) progress->finish(machine.nowNs());
        dv::report(message);
    };
    int status = 0;
    {
        QuitSignals signals;
        try {
            status = playShow(machine);
            machine.presentFinalFrame();
        } catch (const HostQuit&) {
            if (const auto stopped_ns = host.stoppedIdleAtNs()) {
                char message[160];
                std::snprintf(message, sizeof message,
                              " key timeline is spent and no key came for %.0f s: stopped at "
                              "%.3f s (give later keys with --keys)",
                              seconds(idleLimitNsFor(options.speed)), seconds(*stopped_ns));
                report(std::string(timeline_given ? "the" : "the built-in") + message);
            }
        } catch (const RecordError& error) {
            report(error.what());
            status = 1;
        }
    }
    if (progress) progress->finish(machine.nowNs());
    return std::max(status, finishOutputs(host, trace.get(), machine.nowNs()));
}

int finishOutputs(HeadlessHost& host, TraceFile* trace, std::int64_t ended_at_ns) {
    int status = 0;
    try {
        host.finishRecordings();
        if (trace) trace->close();
    } catch (const RecordError& error) {
        report(error.what());
        status = 1;
    }
    for (const Screenshot& missed : host.screenshotsNotTaken()) {
        char message[120];
        std::snprintf(message, sizeof message, ": not written, the run ended at %.3f s",
                      seconds(ended_at_ns));
        report("--screenshot " + missed.path + message);
        status = 1;
    }
    return status;
}

}  // namespace dv
