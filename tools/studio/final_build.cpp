/*
 * Runs the library's BuildAll on a worker thread and times it. The worker stores seconds_ before
 * it sets returned_, and finish joins the thread before reading the time. Until finish has joined
 * it, running stays true and start does nothing, even when the build has returned.
 */
#include "final_build.h"

#include <algorithm>

namespace orvenna {

FinalBuild::~FinalBuild() {
    // Destroying a std::thread that is still joinable would end the program.
    if (thread_.joinable()) thread_.join();
}

void FinalBuild::start(const DesignerApi& api, const OptionalDesignerApi& optional) {
    if (running()) return;
    optional_ = optional;
    returned_ = false;
    cancelled_ = false;
    started_ = std::chrono::steady_clock::now();
    // Copied, so that the worker does not depend on api outliving this call.
    const auto buildAll = api.BuildAll;
    thread_ = std::thread([this, buildAll] {
        buildAll();
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        returned_ = true;
    });
}

std::optional<float> FinalBuild::progress() const {
    if (!running() || optional_.GetCallProgress == nullptr) return std::nullopt;
    return std::clamp(optional_.GetCallProgress(), 0.0f, 1.0f);
}

void FinalBuild::cancel() {
    if (!running() || !canCancel() || returned_) return;
    optional_.CancelRunningCall();
    cancelled_ = true;
}

double FinalBuild::finish() {
    if (thread_.joinable()) thread_.join();
    return seconds_;
}

double FinalBuild::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

} // namespace orvenna
