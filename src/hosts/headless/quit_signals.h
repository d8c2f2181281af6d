#pragma once
// SIGINT and SIGTERM, for as long as a QuitSignals lives, ask the run to end: the
// host sees quitRequested() at its next frame and throws HostQuit, so that
// recordings finish, the window and the sound close cleanly, and the process
// ends with status 0.
#include <csignal>

namespace dv {

class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    static bool quitRequested();

private:
    struct sigaction old_interrupt_ {};
    struct sigaction old_terminate_ {};
};

}  // namespace dv
