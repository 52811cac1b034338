#pragma once

#include <atomic>
#include <thread>

#include <signal.h>

namespace orvenna {

// Lets Ctrl+C (SIGINT, or SIGTERM) stop a long library call instead of the program:
// while the watch lives, both signals are blocked in the thread that made it (and in
// the threads it starts later), and a thread of the watch waits for them. The first
// one calls cancel (the library's CancelRunningCall, which may be called from another
// thread while a call runs) and marks the watch interrupted; the caller then stops at
// its next check. A second one ends the program at once, as the signal would have.
class InterruptWatch {
  public:
    explicit InterruptWatch(void (*cancel)());
    // Stops the waiting thread and gives the thread its former signal mask back.
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool interrupted() const { return interrupted_.load(); }

  private:
    void run();

    void (*cancel_)();
    sigset_t watched_;
    sigset_t previous_;
    std::atomic<bool> interrupted_{false};
    std::thread thread_;
};

} // namespace orvenna
