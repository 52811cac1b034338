/*
 * Runs a background thread that writes timed status lines for a long stage while the caller keeps
 * working. The caller hands over the detail text and the fraction source under a mutex, and the
 * thread holds the same mutex while it reports. Finishing sets a stop flag, wakes the thread and
 * joins it before the closing line, so the two do not write at once.
 */
#include "progress.h"

#include <cstdio>

namespace orvenna {

Progress::Progress(std::ostream* out, std::string stage, std::chrono::milliseconds firstReport,
                   std::chrono::milliseconds interval)
    : out_(out), stage_(std::move(stage)), firstReport_(firstReport), interval_(interval),
      start_(std::chrono::steady_clock::now()) {
    // Without a stream no thread is started, but finish still measures the time.
    if (out_ != nullptr) thread_ = std::thread([this] { run(); });
}

Progress::~Progress() { finish(false); }

void Progress::setDetail(const std::string& detail) {
    std::lock_guard<std::mutex> lock(mutex_);
    detail_ = detail;
}

void Progress::setFraction(std::function<float()> fraction) {
    std::lock_guard<std::mutex> lock(mutex_);
    fraction_ = std::move(fraction);
}

double Progress::finish(bool completed) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // seconds_ starts at -1, so a value of 0 or more means the stage was already finished.
        if (seconds_ >= 0.0) return seconds_;
        stopping_ = true;
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    wake_.notify_all();
    // Joined outside the lock, which the thread needs to wake and leave; after it reported_ can be
    // read without locking.
    if (thread_.joinable()) thread_.join();
    if (reported_ && completed && out_ != nullptr) {
        char line[64];
        std::snprintf(line, sizeof line, ": done in %.1f s\n", seconds_);
        *out_ << "orvenna: " << stage_ << line << std::flush;
    }
    return seconds_;
}

void Progress::report(double seconds) {
    char elapsed[48];
    if (fraction_) {
        // Whole percents, rounded down, so that 100 % means done.
        const float f = fraction_();
        // 0.996 shows as 99 %; a NaN or a value outside 0 to 1 shows as 0 %.
        const int percent = f >= 0.0f && f <= 1.0f ? static_cast<int>(f * 100.0f) : 0;
        std::snprintf(elapsed, sizeof elapsed, "%d %%, %.0f s", percent, seconds);
    } else {
        std::snprintf(elapsed, sizeof elapsed, "%.0f s", seconds);
    }
    *out_ << "orvenna: " << stage_ << (detail_.empty() ? "" : ", ") << detail_ << " (" << elapsed << ")\n"
          << std::flush;
    reported_ = true;
}

void Progress::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto next = start_ + firstReport_;
    // A timeout with stopping_ still false makes a report. Adding to next keeps the schedule
    // fixed: by default 1 s, 6 s, 11 s.
    while (!wake_.wait_until(lock, next, [this] { return stopping_; })) {
        report(std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
        next += interval_;
    }
}

} // namespace orvenna
