#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "designer_library.h"

namespace orvenna {

// What the studio's worker thread is doing with the library.
enum class WorkKind {
    Edit,  // an edit (a stroke, a setting, an undo) applied, and the scene read back
    Build, // BuildAll: every group's final surface
    Open,  // a sketch opened in a library loaded afresh
};

// One job at a time on a thread beside the window, so that the window keeps drawing
// while the library computes. The library takes one caller at a time: while a job
// runs, the window thread makes no library call but the optional progress and cancel
// commands, which the library allows from another thread during a call. The job's
// results are read after finish, which joins the thread (so nothing is shared while
// it runs).
class LibraryWorker {
  public:
    LibraryWorker() = default;
    ~LibraryWorker(); // asks a running job to stop (where the library can) and waits for it
    LibraryWorker(const LibraryWorker&) = delete;
    LibraryWorker& operator=(const LibraryWorker&) = delete;

    // Runs job on the worker thread; optional gives the progress and cancel commands.
    // returned, when given, is called on the worker thread once the job has returned
    // (the window wakes its event loop with it). Nothing happens while a job runs.
    void start(WorkKind kind, std::function<void()> job, const OptionalDesignerApi& optional,
               std::function<void()> returned = {});
    bool running() const { return thread_.joinable(); }
    WorkKind kind() const { return kind_; }
    // The job has returned (the caller then calls finish).
    bool hasReturned() const { return returned_.load(); }
    // The fraction done of the library call running, when the library reports it
    // (GetCallProgress); empty otherwise.
    std::optional<float> progress() const;
    // The library can stop a running AddStroke, SetStroke or BuildAll (CancelRunningCall).
    bool canCancel() const { return optional_.canCancel(); }
    // Asks the library to stop its running call. A call the job has not begun yet is
    // not stopped by it (the library stops only a running one): the caller asks again
    // (each frame) while the job runs and cancelRequested holds.
    void cancel();
    bool cancelRequested() const { return cancelled_; }
    // Waits for the job and returns the seconds it took; rethrows what the job threw.
    // running() must hold.
    double finish();
    // Seconds since the job started.
    double elapsed() const;

  private:
    OptionalDesignerApi optional_;
    std::thread thread_;
    WorkKind kind_ = WorkKind::Edit;
    std::atomic<bool> returned_{false};
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point started_;
    double seconds_ = 0.0;
    std::exception_ptr failure_;
};

} // namespace orvenna
