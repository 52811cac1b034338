// Linked only into the test copy of the DLL (libOrvennaDesignerLoadFailure.dll): its
// global operator new fails the n-th allocation the DLL makes, n taken from the
// environment variable ORVENNA_TEST_FAIL_ALLOCATION when the first allocation of a
// load is made (no variable, or 0: nothing fails). The load of such a DLL runs out of memory at
// that allocation, as a real load can.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

long gFailAt = -1; // unknown until the first allocation
long gCount = 0;

bool failsNow() {
    if (gFailAt < 0) {
        // The process environment itself (the C runtime's copy does not see what the
        // test program sets after it started).
        char n[16] = "";
        const DWORD length = GetEnvironmentVariableA("ORVENNA_TEST_FAIL_ALLOCATION", n, sizeof n);
        gFailAt = length > 0 && length < sizeof n ? std::strtol(n, nullptr, 10) : 0;
    }
    return ++gCount == gFailAt;
}

void* allocate(std::size_t size) {
    if (failsNow()) throw std::bad_alloc();
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* allocateOrNull(std::size_t size) noexcept {
    if (failsNow()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
