#include "control/thread_pool.h"

#include <atomic>
#include <stdexcept>
#include <vector>

// WebAssembly built without pthreads has no threads to start: every team is the
// calling thread alone, decided here at compile time.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define ORVENNA_HAS_THREADS 0
#else
#define ORVENNA_HAS_THREADS 1
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace orvenna {

namespace {
std::atomic<std::int32_t> gThreadSetting{0};
} // namespace

bool setThreadCount(std::int32_t setting) {
    if (setting < 0 || setting > kMaxThreadCount) return false;
    gThreadSetting.store(setting, std::memory_order_relaxed);
    return true;
}

std::int32_t threadCount() {
#if ORVENNA_HAS_THREADS
    const std::int32_t setting = gThreadSetting.load(std::memory_order_relaxed);
    if (setting > 0) return setting;
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors == 0) return 1;
    return processors < static_cast<unsigned>(kDefaultThreadCap) ? static_cast<std::int32_t>(processors)
                                                                  : kDefaultThreadCap;
#else
    return 1;
#endif
}

// The team's shared state. A job is published under the mutex with a new generation
// number; every thread (the caller too) claims task numbers from claim, whose high
// half holds the job's generation, so that a helper that wakes late claims nothing of
// a later job. The caller waits only for tasks that helpers have claimed and not yet
// finished, never for a helper that has not woken up: on a busy machine a helper may
// wait long for a processor, and the caller does the work meanwhile.
struct ThreadTeam::State {
    const std::function<void(std::int64_t)>* task = nullptr;
    std::int64_t tasks = 0;
    std::atomic<std::uint64_t> claim{0};
    std::atomic<std::int64_t> unfinished{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::int64_t errorTask = -1;
    std::uint32_t generation = 0;
#if ORVENNA_HAS_THREADS
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    bool stopping = false;
    std::vector<std::thread> helpers;
#endif

    // Claims the next task of job number job (of tasks tasks): false when the job has
    // no task left or is not the current one.
    bool claimTask(std::uint32_t job, std::int64_t jobTasks, std::int64_t& t) {
        std::uint64_t seen = claim.load(std::memory_order_relaxed);
        for (;;) {
            if (static_cast<std::uint32_t>(seen >> 32) != job) return false;
            const std::int64_t next = static_cast<std::int64_t>(seen & 0xffffffffu);
            if (next >= jobTasks) return false;
            if (claim.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
                t = next;
                return true;
            }
        }
    }

    // Claims and runs tasks of the job until none is left; a task after a failure is
    // claimed and skipped. Every claimed task counts as finished once it has run.
    void work(std::uint32_t job, const std::function<void(std::int64_t)>* jobTask, std::int64_t jobTasks) {
        std::int64_t t = 0;
        while (claimTask(job, jobTasks, t)) {
            if (!failed.load(std::memory_order_relaxed)) {
                try {
                    (*jobTask)(t);
                } catch (...) {
#if ORVENNA_HAS_THREADS
                    const std::lock_guard<std::mutex> lock(mutex);
#endif
                    if (errorTask < 0 || t < errorTask) {
                        error = std::current_exception();
                        errorTask = t;
                    }
                    failed.store(true, std::memory_order_relaxed);
                }
            }
            if (unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
#if ORVENNA_HAS_THREADS
                const std::lock_guard<std::mutex> lock(mutex);
                done.notify_all();
#endif
            }
        }
    }

#if ORVENNA_HAS_THREADS
    void helperLoop() {
        std::uint32_t seen = 0;
        for (;;) {
            const std::function<void(std::int64_t)>* jobTask = nullptr;
            std::int64_t jobTasks = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return stopping || generation != seen; });
                if (stopping) return;
                seen = generation;
                jobTask = task;
                jobTasks = tasks;
            }
            // The job may have ended already: then nothing is claimed, and jobTask,
            // which may be gone (or null), is never called. A task can be claimed only
            // while the caller waits in run, which keeps the task alive.
            work(seen, jobTask, jobTasks);
        }
    }
#endif
};

ThreadTeam::ThreadTeam(std::int32_t threads) : state_(std::make_unique<State>()) {
#if ORVENNA_HAS_THREADS
    State& s = *state_;
    if (threads > kMaxThreadCount) threads = kMaxThreadCount;
    try {
        s.helpers.reserve(threads > 1 ? static_cast<std::size_t>(threads - 1) : 0);
        for (std::int32_t n = 1; n < threads; ++n) s.helpers.emplace_back([&s] { s.helperLoop(); });
    } catch (const std::exception&) {
        // No thread (or no memory for one) to be had: the team works with those it has.
    }
#else
    (void)threads;
#endif
}

ThreadTeam::~ThreadTeam() {
#if ORVENNA_HAS_THREADS
    State& s = *state_;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
    }
    s.wake.notify_all();
    for (std::thread& t : s.helpers) t.join();
#endif
}

std::int32_t ThreadTeam::size() const {
#if ORVENNA_HAS_THREADS
    return static_cast<std::int32_t>(state_->helpers.size()) + 1;
#else
    return 1;
#endif
}

void ThreadTeam::run(std::int64_t tasks, const std::function<void(std::int64_t)>& task) {
    if (tasks <= 0) return;
    if (tasks > 0xffffffffLL) throw std::length_error("too many tasks for one job of a thread team");
    State& s = *state_;
    s.failed.store(false, std::memory_order_relaxed);
    s.error = nullptr;
    s.errorTask = -1;
    s.unfinished.store(tasks, std::memory_order_relaxed);
    std::uint32_t job = 0;
    {
#if ORVENNA_HAS_THREADS
        const std::lock_guard<std::mutex> lock(s.mutex);
#endif
        job = ++s.generation;
        s.task = &task;
        s.tasks = tasks;
        s.claim.store(static_cast<std::uint64_t>(job) << 32, std::memory_order_release);
    }
#if ORVENNA_HAS_THREADS
    // A single task, or no helpers: the calling thread does it all.
    const bool shared = !s.helpers.empty() && tasks > 1;
    if (shared) s.wake.notify_all();
    s.work(job, &task, tasks);
    if (shared) {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.done.wait(lock, [&] { return s.unfinished.load(std::memory_order_acquire) == 0; });
    }
#else
    s.work(job, &task, tasks);
#endif
    std::exception_ptr error;
    {
#if ORVENNA_HAS_THREADS
        const std::lock_guard<std::mutex> lock(s.mutex);
#endif
        s.task = nullptr;
        s.tasks = 0;
        error = s.error;
        s.error = nullptr;
    }
    if (error) std::rethrow_exception(error);
}

void ThreadTeam::forRange(std::int64_t count, std::int64_t minPiece,
                          const std::function<void(std::int64_t, std::int64_t)>& piece) {
    if (count <= 0) return;
    if (minPiece < 1) minPiece = 1;
    std::int64_t pieces = 4 * static_cast<std::int64_t>(size());
    if (pieces > count / minPiece) pieces = count / minPiece;
    if (pieces < 1) pieces = 1;
    if (pieces == 1) {
        piece(0, count);
        return;
    }
    // Piece p covers count * p / pieces .. count * (p + 1) / pieces.
    run(pieces, [&](std::int64_t p) { piece(count * p / pieces, count * (p + 1) / pieces); });
}

} // namespace orvenna
