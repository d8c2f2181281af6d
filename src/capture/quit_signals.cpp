/*
 * Turns SIGINT and SIGTERM into a flag that is polled, for as long as a QuitSignals lives; the
 * destructor puts back the handlers its constructor saved.
 */
#include <csignal>

#include "capture/capture.h"

namespace dv {

namespace {

// A handler can interrupt any code, and this type is one it may write.
volatile std::sig_atomic_t quit_requested = 0;

extern "C" void requestQuit(int) { quit_requested = 1; }

}  // namespace

struct QuitSignals::Saved {
    struct sigaction interrupt {};
    struct sigaction terminate {};
};

QuitSignals::QuitSignals() : saved_(std::make_unique<Saved>()) {
    quit_requested = 0;
    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &saved_->interrupt);
    sigaction(SIGTERM, &action, &saved_->terminate);
}

QuitSignals::~QuitSignals() {
    sigaction(SIGINT, &saved_->interrupt, nullptr);
    sigaction(SIGTERM, &saved_->terminate, nullptr);
}

bool QuitSignals::quitRequested() { return quit_requested != 0; }

}  // namespace dv
