#pragma once

#include <cstddef>
#include <filesystem>
#include <thread>

namespace testing_support {

// The threads of this process (Linux: the entries of /proc/self/task). A thread is
// started and joined first: a sanitizer's runtime starts a thread of its own with the
// process's first one, which must not count as one a test left behind.
inline std::size_t threadsAlive() {
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)started;
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

} // namespace testing_support
