/*
 * Runs one job at a time on its own thread and hands its duration and any exception back to the
 * window thread. start resets the state before the thread begins; the job's side stores failure_
 * and seconds_ before it sets returned_, and finish joins before it reads them.
 */
#include "library_worker.h"

#include <algorithm>
#include <utility>

namespace orvenna {

LibraryWorker::~LibraryWorker() {
    if (!thread_.joinable()) return;
    if (optional_.CancelRunningCall != nullptr) optional_.CancelRunningCall();
    thread_.join();
}

void LibraryWorker::start(WorkKind kind, std::function<void()> job, const OptionalDesignerApi& optional,
                          std::function<void()> returned) {
    if (running()) return;
    optional_ = optional;
    kind_ = kind;
    returned_ = false;
    cancelled_ = false;
    failure_ = nullptr;
    started_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this, job = std::move(job), returned = std::move(returned)] {
        try {
            job();
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is kept for
            // finish to rethrow.
            failure_ = std::current_exception();
        }
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        // Set before the callback, so that a window woken by it already finds hasReturned true.
        returned_ = true;
        if (returned) returned();
    });
}

std::optional<float> LibraryWorker::progress() const {
    if (!running() || optional_.GetCallProgress == nullptr) return std::nullopt;
    return std::clamp(optional_.GetCallProgress(), 0.0f, 1.0f);
}

void LibraryWorker::cancel() {
    if (!running() || !canCancel() || returned_) return;
    optional_.CancelRunningCall();
    cancelled_ = true;
}

double LibraryWorker::finish() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return seconds_;
}

double LibraryWorker::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

} // namespace orvenna
