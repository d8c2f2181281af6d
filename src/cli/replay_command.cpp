/*
 * Runs a script of calls against a fresh machine without a window. The script is parsed to the
 * end, then the outputs are opened, then the calls run in order, and last the final frame and
 * sound are written if asked for. Failures in the first two stages return 2; once calls have
 * begun, a fault or a failed write returns 1.
 */
#include "cli/replay_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "capture/capture.h"
#include "cli/error_line.h"
#include "cli/runs.h"
#include "hosts/headless/headless_host.h"
#include "platform/script.h"
#include "platform/script_runner.h"
#include "platform/speaker.h"

namespace dv {

namespace {

// Keeps the source line number with the call, so that a fault at run time can still be reported
// against the script.
struct ScriptLine {
    int number = 0;
    Call call;
};

void reportLine(const std::string& script, int number, const char* message) {
    printError(script + ":" + std::to_string(number) + ": " + message);
}

// All the sound up to the end of the run or of the last tone, whichever is later.
std::vector<std::int16_t> wholeSound(const Machine& machine) {
    const std::int64_t end_ns = std::max(machine.nowNs(), machine.speaker().busyUntilNs());
    // Rounds up, so a partial last sample is kept: 0 ns gives 0 samples, 1 ns gives 1. The product
    // needs 128 bits because at 44,100 Hz, for instance, 64 would overflow after about 58 hours.
    const auto samples = static_cast<std::size_t>(
        (static_cast<__int128>(end_ns) * Synthesiser::sample_rate_hz + 999'999'999) /
        1'000'000'000);
    std::vector<std::int16_t> sound(samples);
    Synthesiser(machine.speaker()).render(0, sound);
    return sound;
}

}  // namespace

int runReplay(const Options& options) {
    const std::string& script_path = options.script_path;
    std::error_code error;
    // With the error code this doesn't throw; a missing path gives false and fails at the open
    // below.
    if (std::filesystem::is_directory(script_path, error)) {
        printError(script_path + ": is a folder, not a script");
        return 2;
    }
    std::ifstream in(script_path);
    if (!in) {
        printError(script_path + ": cannot read the script: " + std::strerror(errno));
        return 2;
    }
    // The whole script is read first, so that a malformed line stops it before anything runs.
    std::vector<ScriptLine> script;
    ScriptParser parser;
    std::string text;
    // Counts lines that yield no call too, so numbers match the file.
    for (int number = 1; std::getline(in, text); ++number) {
        try {
            if (std::optional<Call> call = parser.parseLine(text)) {
                script.push_back({number, std::move(*call)});
            }
        } catch (const ScriptError& error) {
            reportLine(script_path, number, error.what());
            return 2;
        }
    }
    if (in.bad()) {
        printError(script_path + ": cannot read the script: " + std::strerror(errno));
        return 2;
    }

    // Declared before the host and machine that use it, so it is destroyed after them.
    Outputs outputs;
    try {
        checkOutputPaths(options);
        OutputRequests requests;
        requests.trace_path = options.trace_path;
        outputs = openOutputs(requests);
    } catch (const RecordError& error) {
        printError(error.what());
        return 2;
    }

    // Unset keys mean an empty list here, not the built-in timeline.
    HeadlessHost host(KeySchedule(options.keys.value_or(std::vector<TimedKey>{})), std::nullopt,
                      outputs);
    Machine machine(host, machineConfigFor(options, default_headless_start_ns, outputs.trace()));
    ScriptRunner runner(machine);
    for (const ScriptLine& line : script) {
        try {
            runner.run(line.call);
        } catch (const PlatformFault& fault) {
            reportLine(script_path, line.number, fault.what());
            return 1;
        }
    }

    try {
        if (options.png_path) writeIndexedPng(*options.png_path, machine.currentFrame());
        if (options.wav_path) writeWavFile(*options.wav_path, wholeSound(machine));
    } catch (const RecordError& error) {
        printError(error.what());
        // The other outputs are still finished, but the status stays 1.
        outputs.finish(machine.nowNs());
        return 1;
    }
    return outputs.finish(machine.nowNs());
}

}  // namespace dv
