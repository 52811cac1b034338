/*
 * Times a stage and reports on it from a second thread, which exists only when there is a stream
 * to write to. That thread sleeps on wake_ and writes a report at each due time until finish sets
 * stopping_. The mutex covers the detail, the stop flag and the measured time; finish joins the
 * thread before it reads reported_ and writes the closing line.
 */
#include "progress.h"

#include <cstdio>

namespace orvenna {

Progress::Progress(std::ostream* out, std::string stage, std::chrono::milliseconds firstReport,
                   std::chrono::milliseconds interval)
    : out_(out), stage_(std::move(stage)), firstReport_(firstReport), interval_(interval),
      start_(std::chrono::steady_clock::now()) {
    if (out_ != nullptr) thread_ = std::thread([this] { run(); });
}

Progress::~Progress() { finish(); }

void Progress::setDetail(const std::string& detail) {
    std::lock_guard<std::mutex> lock(mutex_);
    detail_ = detail;
}

double Progress::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // seconds_ starts at -1, so a value of 0 or more means finished. The destructor's call
        // then prints no second closing line.
        if (seconds_ >= 0.0) return seconds_;
        stopping_ = true;
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    wake_.notify_all();
    // The lock has to be released by now: run needs it to wake up and leave, so joining while
    // holding it would deadlock.
    if (thread_.joinable()) thread_.join();
    if (reported_ && out_ != nullptr) {
        char line[64];
        std::snprintf(line, sizeof line, ": done in %.1f s\n", seconds_);
        *out_ << "orvenna: " << stage_ << line << std::flush;
    }
    return seconds_;
}

// Called from run with mutex_ held, which keeps detail_ from changing while it is written.
void Progress::report(double seconds) {
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.0f s", seconds);
    *out_ << "orvenna: " << stage_ << (detail_.empty() ? "" : ", ") << detail_ << " (" << elapsed << ")\n"
          << std::flush;
    reported_ = true;
}

void Progress::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto next = start_ + firstReport_;
    while (!wake_.wait_until(lock, next, [this] { return stopping_; })) {
        report(std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
        // Due times are counted from the start, not from the last report: with the defaults 1 s, 6
        // s, 11 s, however long the writing takes.
        next += interval_;
    }
}

} // namespace orvenna
