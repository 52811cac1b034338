#include "frame/guard.h"

#include <stdexcept>

#include "control/memory_limit.h"
#include "frame/module_state.h"
#include "geometry/crt_rand.h"

namespace orvenna {

namespace {
constexpr const char* kModuleNotBuilt = "the library's state could not be built when it was loaded (no memory)";

// What the library holds between commands: the scene's estimate and the buffers of
// fetched strokes, spheres and meshes.
std::int64_t libraryHeldBytes() noexcept {
    if (!moduleReady()) return 0;
    const ModuleState& state = moduleState();
    std::int64_t bytes = state.scene.heldBytes();
    bytes = saturatingAdd(bytes, bytesOf(static_cast<std::int64_t>(state.strokeBuffer.capacity()), sizeof(Vec3)));
    bytes = saturatingAdd(bytes, bytesOf(static_cast<std::int64_t>(state.sphereCentres.capacity()), sizeof(Vec3)));
    bytes = saturatingAdd(bytes, bytesOf(static_cast<std::int64_t>(state.sphereRadii.capacity()), sizeof(float)));
    const FlatMesh& fetched = state.fetchedMesh;
    for (std::size_t floats : {fetched.positions.capacity(), fetched.normals.capacity()})
        bytes = saturatingAdd(bytes, bytesOf(static_cast<std::int64_t>(floats), sizeof(float)));
    for (std::size_t ints : {fetched.colours.capacity(), fetched.triangles.capacity(), fetched.quads.capacity()})
        bytes = saturatingAdd(bytes, bytesOf(static_cast<std::int64_t>(ints), sizeof(std::int32_t)));
    return bytes;
}
} // namespace

// Every command's memory is added up from here to its end (see memory_limit.h),
// starting from what the library holds already.
CommandUndo::CommandUndo() noexcept : randState_(crtRandState()) {
    setHeldBytesSource(&libraryHeldBytes);
    beginMemoryTally();
}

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
