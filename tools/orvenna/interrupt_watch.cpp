#include "interrupt_watch.h"

#include <pthread.h>

namespace orvenna {

namespace {
// Sent by the watch to its own thread to end it; blocked with the other two.
constexpr int kStopSignal = SIGUSR1;
} // namespace

InterruptWatch::InterruptWatch(void (*cancel)()) : cancel_(cancel) {
    sigemptyset(&watched_);
    sigaddset(&watched_, SIGINT);
    sigaddset(&watched_, SIGTERM);
    sigaddset(&watched_, kStopSignal);
    pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
    thread_ = std::thread([this] { run(); });
}

InterruptWatch::~InterruptWatch() {
    pthread_kill(thread_.native_handle(), kStopSignal);
    thread_.join();
    // A signal still pending (the second Ctrl+C came too late for the thread) takes
    // effect when the mask is given back.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void InterruptWatch::run() {
    for (;;) {
        int signal = 0;
        if (sigwait(&watched_, &signal) != 0 || signal == kStopSignal) return;
        if (!interrupted_.exchange(true)) {
            if (cancel_ != nullptr) cancel_();
            continue;
        }
        // The second one: what the signal does when nobody waits for it.
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        sigaction(signal, &defaults, nullptr);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(signal);
    }
}

} // namespace orvenna
