/*
 * Turns the parsed options into what a run needs and handles the two steps that follow it, saving
 * the session and checking --start-at. These two return a status rather than throw, 0 meaning
 * nothing to add, so that callers can merge it with std::max.
 */
#include <cstdio>
#include <filesystem>

#include "cli/runs.h"
#include "sequence/sequence.h"

namespace dv {

Session sessionFor(const Options& options, std::int64_t default_start_ns,
                   const std::vector<TimedKey>& default_keys) {
    // A session file replaces the command line's seed, speed, start time and keys as a whole;
    // nothing is merged.
    if (options.session_path) return readSessionFile(*options.session_path);
    Session session;
    session.start_time_of_day_ns = options.start_time_of_day_ns.value_or(default_start_ns);
    session.seed = options.seed;
    session.speed = options.speed;
    // An empty list given with --keys stays empty; the defaults apply only when the option is
    // absent.
    session.keys = options.keys.value_or(default_keys);
    return session;
}

int saveSessionIfAsked(const Options& options, const Session& played,
                       std::optional<std::uint32_t> seed_taken, const KeyLog& log) {
    if (!options.save_session_path) return 0;
    Session saved = played;
    // The seed the run took is stored so that a replay draws the same numbers; if none was taken,
    // the played session's seed stays.
    if (seed_taken) saved.seed = seed_taken;
    saved.keys = log.keys();
    // The last frame becomes the end, which runHeadless passes to endAfter when it replays the
    // file.
    saved.end_ns = log.lastFrameNs();
    try {
        writeSessionFile(*options.save_session_path, saved);
    } catch (const SessionError& error) {
        std::fprintf(stderr, "dangavilkiai: %s\n", error.what());
        return 1;
    }
    std::error_code ignored;
    std::fprintf(stderr, "dangavilkiai: saved the session to %s\n",
                 std::filesystem::absolute(*options.save_session_path, ignored).c_str());
    return 0;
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

int startPastTheEnd(const Options& options, std::int64_t last_frame_ns, Outputs& outputs) {
    // A last frame exactly at the start counts as reached: with --start-at 60 s, a last frame at
    // 60 s returns 0 and one at 59.9 s returns 2.
    if (!options.start_at_ns || last_frame_ns >= *options.start_at_ns) return 0;
    char message[160];
    std::snprintf(message, sizeof message,
                  "--start-at %.3f s is past the end of the run (its last frame is at %.3f s)",
                  static_cast<double>(*options.start_at_ns) / 1e9, static_cast<double>(last_frame_ns) / 1e9);
    outputs.report(message);
    return 2;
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
    // Normalising works on the text alone, so "." in /a/b becomes /a/b/ whether or not the folder
    // exists; runInWindow checks that itself.
    return std::filesystem::absolute(options.output_dir.value_or(".")).lexically_normal();
}

}  // namespace dv
