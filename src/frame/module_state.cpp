#include "frame/module_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace orvenna {

namespace {

// The library's own at-exit list: functions registered while the library is loaded
// run when it is unloaded, not when the host process ends.
struct AtExitList {
    void (**functions)() = nullptr;
    int count = 0;
    int capacity = 0;
};

AtExitList* gAtExit = nullptr;
ModuleState* gState = nullptr;
const DisplayMesh* gLastMesh = nullptr;

void destroyModuleState() {
    delete gState;
    gState = nullptr;
    gLastMesh = nullptr;
}

} // namespace

ModuleState& moduleState() { return *gState; }
bool moduleReady() { return gState != nullptr; }
const DisplayMesh*& lastMesh() { return gLastMesh; }

bool registerAtExit(void (*fn)()) noexcept {
    if (gAtExit == nullptr) return false;
    if (gAtExit->count == gAtExit->capacity) {
        const int capacity = gAtExit->capacity == 0 ? 8 : gAtExit->capacity * 2;
        void* grown = std::realloc(static_cast<void*>(gAtExit->functions),
                                   sizeof(void (*)()) * static_cast<std::size_t>(capacity));
        if (grown == nullptr) return false;
        gAtExit->functions = static_cast<void (**)()>(grown);
        gAtExit->capacity = capacity;
    }
    gAtExit->functions[gAtExit->count++] = fn;
    return true;
}

namespace {

// A load that failed half-way gives back what it had made, so that nothing stays
// allocated and no command finds a half-built state.
void releaseAtExitList() noexcept {
    if (gAtExit == nullptr) return;
    std::free(static_cast<void*>(gAtExit->functions));
    delete gAtExit;
    gAtExit = nullptr;
}

} // namespace

bool attachModule() noexcept {
    if (gAtExit != nullptr) return true; // already attached
    gAtExit = new (std::nothrow) AtExitList();
    if (gAtExit == nullptr) {
        errno = ENOMEM;
        return false;
    }
    try {
        gState = new ModuleState();
    } catch (...) {
        gState = nullptr;
        releaseAtExitList();
        errno = ENOMEM;
        return false;
    }
    if (!registerAtExit(destroyModuleState)) {
        destroyModuleState();
        releaseAtExitList();
        errno = ENOMEM;
        return false;
    }
    return true;
}

void detachModule() noexcept {
    if (gAtExit != nullptr) {
        for (int i = gAtExit->count - 1; i >= 0; --i) gAtExit->functions[i]();
        std::free(static_cast<void*>(gAtExit->functions));
        delete gAtExit;
        gAtExit = nullptr;
    }
    std::fflush(nullptr);
}

} // namespace orvenna
