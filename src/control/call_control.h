#pragma once

#include <cstdint>
#include <stdexcept>

namespace orvenna {

// The call a host may stop and watch: AddStroke, SetStroke and BuildAll each run as
// one cancellable call. Everything here is for the thread that makes the call, except
// requestCancel and callProgress, which any thread may call at any time.

// Raised inside a cancellable call at the next check after requestCancel.
class CallCancelled : public std::runtime_error {
  public:
    CallCancelled() : std::runtime_error("the call was cancelled") {}
};

// While it lives, the calling thread runs a cancellable call: requestCancel aims at
// it, its progress starts at 0 and, when it ends, is 1. A second one made while one
// lives changes nothing (the outer call stays the running one).
class CancellableCall {
  public:
    CancellableCall() noexcept;
    ~CancellableCall();
    CancellableCall(const CancellableCall&) = delete;
    CancellableCall& operator=(const CancellableCall&) = delete;

  private:
    bool outer_;
};

// Any thread: asks the running cancellable call to stop; nothing when none runs (a
// later call is not affected). Lock-free and async-signal-safe.
void requestCancel() noexcept;

// Any thread: the fraction done (0 .. 1) of the running cancellable call, never
// decreasing while it runs; 1 after it ended, 0 before the first one.
float callProgress() noexcept;

// Throws CallCancelled when the running call was asked to stop. Cheap (two relaxed
// atomic loads); does nothing outside a cancellable call.
void checkCancelled();
// Whether the running call was asked to stop (for code that may not throw).
bool cancelRequested() noexcept;

// Progress is reported as the fraction of the innermost span: a span stands for the
// part from..to (fractions 0 .. 1) of the span around it, the outermost span being
// the whole call. A span ends (reporting itself done) when it is destroyed.
class ProgressSpan {
  public:
    ProgressSpan(double from, double to) noexcept;
    ~ProgressSpan();
    ProgressSpan(const ProgressSpan&) = delete;
    ProgressSpan& operator=(const ProgressSpan&) = delete;

  private:
    double savedLow_;
    double savedHigh_;
};

// A function told of the published progress each time it rises, on the thread that
// runs the call and inside it, for a host that has no second thread to watch from (the
// WebAssembly module). It may call requestCancel; it must not throw or call into the
// library otherwise. Null (the default) tells no one.
using ProgressObserver = void (*)(float progress) noexcept;
void setProgressObserver(ProgressObserver observer) noexcept;

// Reports fraction (0 .. 1) of the innermost span done; the published progress never
// goes back.
void reportProgress(double fraction) noexcept;

// Counts the steps of a loop of known length: every kStride steps it checks for
// cancellation and reports the fraction done. The outermost meter reports in the
// innermost span; a meter that starts while another one runs (work that a sampled
// node does lazily, such as filling a cache) reports in the first half of what is
// left of that span, so that progress moves on while it runs and never goes back.
class WorkMeter {
  public:
    static constexpr std::int64_t kStride = 1024;
    explicit WorkMeter(std::int64_t total) noexcept;
    ~WorkMeter();
    WorkMeter(const WorkMeter&) = delete;
    WorkMeter& operator=(const WorkMeter&) = delete;

    void step() {
        if (++done_ % kStride == 0) checkpoint();
    }
    // Counts steps at once (work other threads did): a checkpoint when the count
    // passes a multiple of kStride.
    void advance(std::int64_t steps) {
        const std::int64_t before = done_ / kStride;
        done_ += steps;
        if (done_ / kStride != before) checkpoint();
    }
    // Checks for cancellation and reports now.
    void checkpoint();

  private:
    std::int64_t total_;
    std::int64_t done_ = 0;
    double savedLow_;
    double savedHigh_;
};

} // namespace orvenna
