/*
 * Reports a run's progress, held back by wall time on a terminal and by virtual time elsewhere.
 * update() decides whether a report is due and moves the threshold, finish() forces the last
 * report and silences later calls, and both print through write(). next_report_ns_ is on a
 * different clock in each mode, so the two are never to be mixed.
 */
#include "capture/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace dv {

namespace {

constexpr std::int64_t terminal_interval_ns = 100'000'000;
constexpr std::int64_t log_interval_ns = 10'000'000'000;

std::int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double seconds(std::int64_t ns) { return static_cast<double>(ns) / 1e9; }

}  // namespace

ProgressLine::ProgressLine(std::FILE* out, bool terminal, std::optional<std::int64_t> expected_ns,
                           WallClock wall_clock)
    : out_(out), terminal_(terminal), expected_ns_(expected_ns), wall_clock_(std::move(wall_clock)) {
    started_wall_ns_ = wall_clock_();
    // A terminal gets its first report at the first update; a log waits until 10 s of virtual time
    // have passed.
    next_report_ns_ = terminal_ ? started_wall_ns_ : log_interval_ns;
}

ProgressLine::ProgressLine(std::optional<std::int64_t> expected_ns)
    : ProgressLine(stderr, ::isatty(STDERR_FILENO) == 1, expected_ns, steadyNowNs) {}

void ProgressLine::update(std::int64_t virtual_ns) {
    if (finished_) return;
    if (terminal_) {
        const std::int64_t wall_ns = wall_clock_();
        if (wall_ns < next_report_ns_) return;
        next_report_ns_ = wall_ns + terminal_interval_ns;
        write(virtual_ns, wall_ns, false);
    } else if (virtual_ns >= next_report_ns_) {
        // Rounds to the next mark, so a jump over several marks gives one line: at 37 s the next
        // is due at 40 s, at exactly 40 s it is due at 50 s.
        next_report_ns_ = (virtual_ns / log_interval_ns + 1) * log_interval_ns;
        write(virtual_ns, wall_clock_(), false);
    }
}

void ProgressLine::finish(std::int64_t virtual_ns) {
    if (finished_) return;
    finished_ = true;
    write(virtual_ns, wall_clock_(), true);
}

void ProgressLine::write(std::int64_t virtual_ns, std::int64_t wall_ns, bool last) {
    char done[64];
    // A run that outlasts its expected length only counts its seconds.
    if (expected_ns_ && virtual_ns <= *expected_ns_) {
        std::snprintf(done, sizeof done, "%.1f s of %.1f s", seconds(virtual_ns), seconds(*expected_ns_));
    } else {
        std::snprintf(done, sizeof done, "%.1f s", seconds(virtual_ns));
    }
    char speed[48] = "";
    const std::int64_t elapsed_ns = wall_ns - started_wall_ns_;
    // The speed is left out until the clock has moved, which keeps the division from a zero
    // divisor.
    if (elapsed_ns > 0) {
        std::snprintf(speed, sizeof speed, ", %.1fx real time", seconds(virtual_ns) / seconds(elapsed_ns));
    }
    char line[160];
    const int width = std::snprintf(line, sizeof line, "dangavilkiai: %s%s", done, speed);
    if (terminal_) {
        // Spaces wipe what is left of a longer line written before.
        std::fprintf(out_, "\r%s%*s%s", line, std::max(written_width_ - width, 0), "", last ? "\n" : "");
        // The width without the padding: after 40 characters, a line of 36 gets 4 spaces, and the
        // next has only those 36 to cover.
        written_width_ = width;
    } else {
        std::fprintf(out_, "%s\n", line);
    }
    std::fflush(out_);
}

}  // namespace dv
