/*
 * Runs the bookkeeping that lets one call at a time be cancelled and watched. The outermost
 * CancellableCall marks a call as running; a cancel request copies that mark, and checkCancelled
 * throws once the two match. Progress fractions from spans and meters are mapped through the
 * shared current span before being published. Spans and meters save and restore that span, so they
 * must be destroyed in reverse order of construction.
 */
#include "control/call_control.h"

#include <atomic>

#include "control/work_limit.h"

namespace orvenna {

namespace {

// Each cancellable call gets a new generation number (never 0). The running call's
// number, or 0; the number a cancel was asked for. A request that arrives after its
// call ended names a number no later call has, so it stops nothing.
std::atomic<std::uint32_t> gRunningCall{0};
std::atomic<std::uint32_t> gCancelRequest{0};
std::uint32_t gLastGeneration = 0;
std::atomic<float> gProgress{0.0f};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free,
              "cancelling and progress need lock-free atomics");

// The innermost span, as fractions of the whole call, and the number of live work
// meters (calling thread only).
double gSpanLow = 0.0;
double gSpanHigh = 1.0;
int gMeters = 0;

ProgressObserver gObserver = nullptr;

// The strict comparison drops values that do not rise, so the observer hears of each level once.
void publish(double whole) noexcept {
    const auto value = static_cast<float>(whole < 0.0 ? 0.0 : (whole > 1.0 ? 1.0 : whole));
    if (value > gProgress.load(std::memory_order_relaxed)) {
        gProgress.store(value, std::memory_order_relaxed);
        if (gObserver != nullptr) gObserver(value);
    }
}

} // namespace

CancellableCall::CancellableCall() noexcept : outer_(gRunningCall.load(std::memory_order_relaxed) == 0) {
    if (!outer_) return;
    // After 4294967295 the increment wraps to 0, which means no running call, so numbering resumes
    // at 1.
    if (++gLastGeneration == 0) gLastGeneration = 1;
    gSpanLow = 0.0;
    gSpanHigh = 1.0;
    gProgress.store(0.0f, std::memory_order_relaxed);
    beginCallTally();
    gRunningCall.store(gLastGeneration, std::memory_order_release);
}

CancellableCall::~CancellableCall() {
    if (!outer_) return;
    endCallTally();
    gRunningCall.store(0, std::memory_order_release);
    gProgress.store(1.0f, std::memory_order_relaxed);
    gSpanLow = 0.0;
    gSpanHigh = 1.0;
}

void requestCancel() noexcept {
    const std::uint32_t running = gRunningCall.load(std::memory_order_acquire);
    if (running != 0) gCancelRequest.store(running, std::memory_order_release);
}

void setProgressObserver(ProgressObserver observer) noexcept { gObserver = observer; }

float callProgress() noexcept { return gProgress.load(std::memory_order_relaxed); }

bool cancelRequested() noexcept {
    const std::uint32_t running = gRunningCall.load(std::memory_order_relaxed);
    return running != 0 && gCancelRequest.load(std::memory_order_relaxed) == running;
}

void checkCancelled() {
    if (cancelRequested()) throw CallCancelled();
}

ProgressSpan::ProgressSpan(double from, double to) noexcept : savedLow_(gSpanLow), savedHigh_(gSpanHigh) {
    const double width = gSpanHigh - gSpanLow;
    // Within a span 0.2 .. 0.6, from 0.5 to 1.0 gives 0.4 .. 0.6.
    gSpanLow = savedLow_ + width * from;
    gSpanHigh = savedLow_ + width * to;
}

ProgressSpan::~ProgressSpan() {
    // Must run before the restore, since it maps 1.0 to this span's own upper end.
    reportProgress(1.0);
    gSpanLow = savedLow_;
    gSpanHigh = savedHigh_;
}

void reportProgress(double fraction) noexcept {
    if (gRunningCall.load(std::memory_order_relaxed) == 0) return;
    const double f = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
    publish(gSpanLow + (gSpanHigh - gSpanLow) * f);
}

// A total of zero or less becomes 1, which keeps the division in checkpoint defined. For a nested
// meter in span 0 .. 1 with 0.4 reached, the span becomes 0.4 .. 0.7.
WorkMeter::WorkMeter(std::int64_t total) noexcept
    : total_(total > 0 ? total : 1), savedLow_(gSpanLow), savedHigh_(gSpanHigh) {
    if (gMeters++ > 0) {
        const double reached = gProgress.load(std::memory_order_relaxed);
        const double low = reached > gSpanLow ? (reached < gSpanHigh ? reached : gSpanHigh) : gSpanLow;
        gSpanLow = low;
        gSpanHigh = low + (gSpanHigh - low) * 0.5;
    }
}

WorkMeter::~WorkMeter() {
    --gMeters;
    gSpanLow = savedLow_;
    gSpanHigh = savedHigh_;
}

void WorkMeter::checkpoint() {
    // Checking first means a cancelled call throws without publishing; a cancel made by the
    // observer takes effect at the next check.
    checkCancelled();
    reportProgress(static_cast<double>(done_) / static_cast<double>(total_));
}

} // namespace orvenna
