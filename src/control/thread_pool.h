#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace orvenna {

// How many threads a call may use for work whose result does not depend on the count
// (lattice nodes, the weld's neighbour search). The setting is 0 (the default: the
// processor count, at most kDefaultThreadCap) or a count 1 .. kMaxThreadCount; 1 runs
// everything on the calling thread. A build without threads (WebAssembly without
// pthreads) always runs on the calling thread.
inline constexpr std::int32_t kMaxThreadCount = 64;
inline constexpr std::int32_t kDefaultThreadCap = 8;

// Stores setting when it lies in 0 .. kMaxThreadCount and returns true; otherwise
// changes nothing and returns false. Holds until it is set again or the library is
// unloaded.
bool setThreadCount(std::int32_t setting);
// The number of threads a call uses now: the setting, 0 resolved to the default
// (at least 1); 1 in a build without threads.
std::int32_t threadCount();

// A team of threads for one piece of work, started when it is made and joined when
// it is destroyed, so that no thread of the library outlives the call that made it.
// The calling thread works as one of the team. When a thread cannot be started the
// team works with those it has (at least the calling thread).
class ThreadTeam {
  public:
    // Up to threads - 1 threads besides the calling one (none for threads <= 1).
    explicit ThreadTeam(std::int32_t threads);
    // Joins every thread.
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    // The number of threads working, the calling one included.
    std::int32_t size() const;

    // Calls task(t) once for every t in 0 .. tasks - 1, spread over the team (each
    // task on one thread, in no particular order), and returns when all have
    // finished. Tasks must not share what they write. When tasks throw, the tasks not
    // yet started are skipped and, once the others have finished, the exception of
    // the lowest-numbered failed task is thrown here. A task must not run the team.
    void run(std::int64_t tasks, const std::function<void(std::int64_t)>& task);

    // run over the range 0 .. count - 1 cut into consecutive pieces (about four per
    // thread, each at least minPiece long): piece(begin, end) for each.
    void forRange(std::int64_t count, std::int64_t minPiece,
                  const std::function<void(std::int64_t begin, std::int64_t end)>& piece);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvenna
