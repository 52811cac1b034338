#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "designer_library.h"

namespace orvenna {

// BuildAll (every group's final surface) on a worker thread, so that the window keeps
// redrawing while it runs. While it runs the caller makes no other library call but
// the optional progress and cancel commands, which the library allows from another
// thread during a call.
class FinalBuild {
  public:
    FinalBuild() = default;
    ~FinalBuild(); // waits for a running build
    FinalBuild(const FinalBuild&) = delete;
    FinalBuild& operator=(const FinalBuild&) = delete;

    // Starts BuildAll; nothing happens while one runs.
    void start(const DesignerApi& api, const OptionalDesignerApi& optional);
    bool running() const { return thread_.joinable(); }
    // The BuildAll has returned (the caller then calls finish).
    bool hasReturned() const { return returned_.load(); }
    // The fraction done, when the library reports it (GetCallProgress); empty otherwise.
    std::optional<float> progress() const;
    // The library can stop the build (CancelRunningCall).
    bool canCancel() const { return optional_.canCancel(); }
    // Asks the library to stop the build.
    void cancel();
    bool cancelRequested() const { return cancelled_; }
    // Waits for the build and returns the seconds it took (running must hold).
    double finish();
    // Seconds since the build started.
    double elapsed() const;

  private:
    OptionalDesignerApi optional_;
    std::thread thread_;
    std::atomic<bool> returned_{false};
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point started_;
    double seconds_ = 0.0;
};

} // namespace orvenna
