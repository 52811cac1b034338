#include "frame/guard.h"

#include <stdexcept>

#include "control/memory_limit.h"
#include "frame/module_state.h"
#include "geometry/crt_rand.h"

namespace orvenna {

namespace {
constexpr const char* kModuleNotBuilt = "the library's state could not be built when it was loaded (no memory)";
} // namespace

// Every command's memory is added up from here to its end (see memory_limit.h).
CommandUndo::CommandUndo() noexcept : randState_(crtRandState()) { beginMemoryTally(); }

CommandUndo::~CommandUndo() {
    endMemoryTally();
    if (committed_) return;
    journal_.rollback();
    resetCrtRand(randState_);
    // The nodes were put back without their observers being told: the kept display
    // mesh may have been gathered from what the failed command changed.
    if (moduleReady()) moduleState().scene.restoredAfterFailure();
}

void CommandUndo::commit() noexcept {
    journal_.commit();
    committed_ = true;
}

void throwUnlessModuleReady() {
    if (!moduleReady()) throw std::runtime_error(kModuleNotBuilt);
}

bool moduleUsable() noexcept {
    if (moduleReady()) return true;
    flagFailure(kModuleNotBuilt);
    return false;
}

std::string copyText(const char* text, const char* what) {
    if (text == nullptr) throw std::invalid_argument(std::string("a null ") + what + " was given");
    return std::string(text);
}

} // namespace orvenna
