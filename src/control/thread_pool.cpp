#include "control/thread_pool.h"

#include <atomic>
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
// number; every thread (the caller too) takes task numbers from next until they run
// out, and the caller waits until every helper has left the job.
struct ThreadTeam::State {
    const std::function<void(std::int64_t)>* task = nullptr;
    std::int64_t tasks = 0;
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::int64_t errorTask = -1;
#if ORVENNA_HAS_THREADS
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::uint64_t generation = 0;
    std::int32_t busy = 0; // helpers still in the current job
    bool stopping = false;
    std::vector<std::thread> helpers;
#endif

    // Takes and runs tasks until none is left (or one failed).
    void work() {
        for (;;) {
            const std::int64_t t = next.fetch_add(1, std::memory_order_relaxed);
            if (t >= tasks || failed.load(std::memory_order_relaxed)) return;
            try {
                (*task)(t);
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
    }

#if ORVENNA_HAS_THREADS
    void helperLoop() {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return stopping || generation != seen; });
                if (stopping) return;
                seen = generation;
            }
            work();
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (--busy == 0) done.notify_one();
            }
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
    State& s = *state_;
    s.task = &task;
    s.tasks = tasks;
    s.next.store(0, std::memory_order_relaxed);
    s.failed.store(false, std::memory_order_relaxed);
    s.error = nullptr;
    s.errorTask = -1;
#if ORVENNA_HAS_THREADS
    // A single task, or no helpers: the calling thread does it all.
    const bool shared = !s.helpers.empty() && tasks > 1;
    if (shared) {
        {
            const std::lock_guard<std::mutex> lock(s.mutex);
            ++s.generation;
            s.busy = static_cast<std::int32_t>(s.helpers.size());
        }
        s.wake.notify_all();
    }
    s.work();
    if (shared) {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.done.wait(lock, [&] { return s.busy == 0; });
    }
#else
    s.work();
#endif
    s.task = nullptr;
    if (s.error) {
        std::exception_ptr error = s.error;
        s.error = nullptr;
        std::rethrow_exception(error);
    }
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
