/*
 * Plays a session in a window, from the checks before it opens to the exit status. The checks run
 * from cheap to visible: display, session, folder and output paths all pass before the window
 * opens, so a wrong option never flashes one up. The host, the snapshots, the thread that plays
 * ahead and the tour then live in one inner block around playSeeking. Only the status and the end
 * time leave that block, and the outputs are finished with them.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "cli/ahead_thread.h"
#include "cli/runs.h"
#include "cli/tour_watch.h"
#include "hosts/sdl/window_host.h"

namespace dv {

namespace {

// The real time of day, where the window's DOS clock starts.
std::int64_t localTimeOfDayNs() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto fraction = now - std::chrono::system_clock::from_time_t(seconds);
    // The cast makes the whole product 64-bit, since a day in nanoseconds does not fit in 32 bits.
    // At 01:02:03.5 the sum is 3723 s, which gives 3,723,500,000,000 ns.
    return (static_cast<std::int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) *
               1'000'000'000 +
           std::chrono::duration_cast<std::chrono::nanoseconds>(fraction).count();
}

}  // namespace

int runInWindow(const Options& options) {
    const QuitSignals signals;
    Window window;
    if (const std::optional<std::string> problem = window.problem()) {
        std::fprintf(stderr, "dangavilkiai: %s; to record the show instead, use --headless --record FILE\n",
                     problem->c_str());
        return 1;
    }
    Session session;
    try {
        // No default keys: without --keys or --session the run starts with an empty timeline.
        session = sessionFor(options, localTimeOfDayNs(), {});
    } catch (const SessionError& error) {
        std::fprintf(stderr, "dangavilkiai: %s\n", error.what());
        return 2;
    }

    const std::filesystem::path folder = outputFolderOf(options);
    // The error_code overloads report a failed lookup as false instead of throwing, so it ends
    // here with status 2.
    if (std::error_code error; !std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "dangavilkiai: --output-dir: the folder %s %s\n", folder.c_str(),
                     std::filesystem::exists(folder, error) ? "is not a folder" : "does not exist");
        return 2;
    }
    Outputs outputs;
    try {
        checkOutputPaths(options);
        outputs = openOutputs(outputRequestsFor(options));
    } catch (const RecordError& error) {
        std::fprintf(stderr, "dangavilkiai: %s\n", error.what());
        return 2;
    }
    const WindowSettings settings{.scale = options.scale,
                                  .fullscreen = options.fullscreen,
                                  .fit = options.fit,
                                  .look = options.look,
                                  .mute = options.mute,
                                  .sound = options.sound,
                                  .output_folder = folder,
                                  .given_window = options.window_id.value_or(0),
                                  .root = options.root};
    // The video of Ctrl+F7.
    auto toggle = std::make_unique<VideoToggle>(settings.output_folder, options.video);
    // The reference is taken before the pointer is moved into the outputs. The move leaves the
    // object where it is, so the host can use it for as long as the outputs keep it.
    VideoToggle& video = *toggle;
    outputs.addRecorder(std::move(toggle));

    try {
        window.open(settings);
    } catch (const WindowError& error) {
        outputs.report(error.what());
        outputs.finish(0);
        return 1;
    }

    int status = 0;
    std::int64_t ended_at_ns = 0;
    {
        WindowHost host(window, settings, KeySchedule(session.keys), outputs, video);
        host.beginBranch(KeySchedule(session.keys), options.start_at_ns.value_or(0), {});
        host.startClock();
        // Snapshots kept as the run plays and as a thread plays it ahead.
        SnapshotStore snapshots;
        snapshots.followKeys(session.keys);
        // No trace here: the trace goes to playSeeking alone, so calls made while playing ahead do
        // not mix with those of the shown run.
        AheadThread ahead(snapshots, machineConfigFor(session, nullptr));
        host.playAhead(ahead);
        Tour tour(options.tour.value_or(TourTimes{}));
        if (options.tour) host.tourWith(&tour);
        const SeekingRun run =
            playSeeking(host, session, outputs, snapshots, outputs.trace(), options.tour ? &tour : nullptr);
        status = run.status;
        ended_at_ns = run.ended_at_ns;
        // A run that showed frames (a seek back from past the end included), or
        // that was ended before it reached its start, did not start past its end.
        if (!host.shownAny() && !run.quit) {
            status = std::max(status, startPastTheEnd(options, host.shownLog().lastFrameNs(), outputs));
        }
        status = std::max(status, saveSessionIfAsked(options, session, run.seed_taken, host.shownLog()));
    }
    // The block above has closed, so the host and the thread object are destroyed before the
    // outputs they may use are finished.
    return std::max(status, outputs.finish(ended_at_ns));
}

}  // namespace dv
