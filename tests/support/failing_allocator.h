#pragma once

#include <cstdint>

namespace orvenna::testing_support {

// A replacement of the global operator new and delete (in failing_allocator.cpp, linked
// only into the programs that want it) that hands out memory from malloc and can be told
// to fail one allocation: the n-th call of operator new after arming throws
// std::bad_alloc (the nothrow forms answer null). Later calls succeed again. Calls are
// counted only while armed; disarmed, it is plain malloc and free.

// The n-th allocation from now fails (n >= 1).
void failAllocation(std::int64_t n);
// Stops counting; nothing fails.
void disarmAllocationFailure();
// Allocations counted since the last failAllocation (also after the failure).
std::int64_t allocationsCounted();
// Whether the armed failure has happened.
bool allocationFailed();

// While it lives, allocations are neither counted nor failed (for the test's own
// bookkeeping between the calls under test).
class AllocationPause {
  public:
    AllocationPause();
    ~AllocationPause();
    AllocationPause(const AllocationPause&) = delete;
    AllocationPause& operator=(const AllocationPause&) = delete;

  private:
    bool wasPaused_;
};

} // namespace orvenna::testing_support
