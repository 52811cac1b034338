/*
 * Replaces the global operator new and delete with malloc and free, and can make one chosen
 * allocation fail. The replaced forms of new ask failsNow, which numbers the calls while armed and
 * not paused and picks the one whose number equals gFailAt. Count and target are shared by all
 * threads, while a pause covers only its own thread.
 */
#include "support/failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace orvenna::testing_support {

namespace {

std::atomic<bool> gArmed{false};
std::atomic<bool> gFailed{false};
std::atomic<std::int64_t> gCounted{0};
std::atomic<std::int64_t> gFailAt{0};
// Pauses belong to the one thread under test.
thread_local bool gPaused = false;

// True when this allocation is the one to fail.
bool failsNow() {
    if (!gArmed.load(std::memory_order_relaxed) || gPaused) return false;
    // fetch_add returns the count before this call, hence the + 1. Each number is handed out once,
    // so a single call can match.
    const std::int64_t n = gCounted.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n != gFailAt.load(std::memory_order_relaxed)) return false;
    gFailed.store(true, std::memory_order_relaxed);
    return true;
}

void* allocate(std::size_t size) {
    if (failsNow()) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for exhausted memory; operator new owes a
    // non-null pointer even for size 0.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* allocateOrNull(std::size_t size) noexcept {
    if (failsNow()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void failAllocation(std::int64_t n) {
    gCounted.store(0);
    gFailed.store(false);
    gFailAt.store(n);
    // Armed last, once counter and target are set. With n = 3 two allocations pass and the third
    // fails.
    gArmed.store(true);
}

void disarmAllocationFailure() { gArmed.store(false); }
std::int64_t allocationsCounted() { return gCounted.load(); }
bool allocationFailed() { return gFailed.load(); }

// Keeping the earlier state lets pauses nest: the end of an inner one leaves the outer in force.
AllocationPause::AllocationPause() : wasPaused_(gPaused) { gPaused = true; }
AllocationPause::~AllocationPause() { gPaused = wasPaused_; }

} // namespace orvenna::testing_support

// The replaced forms. The aligned forms are left to the runtime: the library does not
// use them, and they pair with their own deletes.
void* operator new(std::size_t size) { return orvenna::testing_support::allocate(size); }
void* operator new[](std::size_t size) { return orvenna::testing_support::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return orvenna::testing_support::allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return orvenna::testing_support::allocateOrNull(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
