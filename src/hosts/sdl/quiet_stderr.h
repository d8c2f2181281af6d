#pragma once
// Silences the process's stderr for a scope. SDL's back ends (ALSA, the Wayland
// client library) print their own diagnostics when they probe for a device or a
// display that is not there; the host holds them back while it probes and then
// says in one line of its own what is missing.
#include <fcntl.h>
#include <unistd.h>

namespace dv {

class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace dv
