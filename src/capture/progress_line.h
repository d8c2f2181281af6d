#pragma once
// The progress of a headless run on stderr: virtual seconds done of the run's
// expected length, and how many times faster than real time it goes. On a
// terminal one line is rewritten in place (at most ten times a second of wall
// time); elsewhere, as in a log, a plain line is written every 10 s of virtual
// time. The last report ends the line.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>


namespace dv {

class ProgressLine {
public:
    using WallClock = std::function<std::int64_t()>;  // nanoseconds, steady

    // `expected_ns`: how long the run should take in virtual time, if known.
    ProgressLine(std::FILE* out, bool terminal, std::optional<std::int64_t> expected_ns,
                 WallClock wall_clock);
    // On stderr, as a terminal if it is one, with the steady clock.
    explicit ProgressLine(std::optional<std::int64_t> expected_ns);

    void update(std::int64_t virtual_ns);
    void finish(std::int64_t virtual_ns);

private:
    void write(std::int64_t virtual_ns, std::int64_t wall_ns, bool last);

    std::FILE* out_ = nullptr;
    bool terminal_ = false;
    std::optional<std::int64_t> expected_ns_;
    WallClock wall_clock_;
    std::int64_t started_wall_ns_ = 0;
    std::int64_t next_report_ns_ = 0;  // wall time on a terminal, virtual time elsewhere
    int written_width_ = 0;           // of the line on the terminal
    bool finished_ = false;
};

}  // namespace dv
