/*
 * Installs one handler for both signals that just raises a flag for polling, and restores the
 * previous handlers on destruction.
 */
#include "hosts/headless/quit_signals.h"

namespace dv {

namespace {

volatile std::sig_atomic_t quit_requested = 0;

extern "C" void requestQuit(int) { quit_requested = 1; }

}  // namespace

QuitSignals::QuitSignals() {
    // Cleared before the handlers go in, so an earlier lifetime's signal cannot end this run.
    quit_requested = 0;
    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_interrupt_);
    sigaction(SIGTERM, &action, &old_terminate_);
}

QuitSignals::~QuitSignals() {
    sigaction(SIGINT, &old_interrupt_, nullptr);
    sigaction(SIGTERM, &old_terminate_, nullptr);
}

bool QuitSignals::quitRequested() { return quit_requested != 0; }

}  // namespace dv
