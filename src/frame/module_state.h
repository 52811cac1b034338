#pragma once

#include <vector>

#include "geometry/vec3.h"
#include "mesh/display_mesh.h"
#include "mesh/flat_mesh.h"
#include "scene/scene.h"

namespace orvenna {

// The module-level objects that live from load to unload, constructed in this order
// (the Scene first, with its one empty group) and destroyed in the reverse order.
struct ModuleState {
    Scene scene;
    std::vector<Vec3> strokeBuffer;
    std::vector<Vec3> sphereCentres;
    std::vector<float> sphereRadii;
    // The mesh of the latest FetchMesh, as the arrays the host copies out.
    FlatMesh fetchedMesh;
};

// The state built at load. Valid between a successful attachModule and detachModule.
ModuleState& moduleState();
// Whether the state exists (false before attach, after detach or when attach failed).
bool moduleReady();

// The mesh the renderer reads: the Scene's display mesh after DrawScene or PickVertex.
const DisplayMesh*& lastMesh();

// Load: creates the library's own at-exit list, then constructs the module state and
// registers its teardown on that list. Returns false (errno = ENOMEM) when the list
// cannot be allocated, and false when the state cannot be constructed; a failed load
// keeps nothing (moduleReady stays false, and every command then fails with the error
// flag set).
bool attachModule() noexcept;
// Unload: runs the at-exit list newest first, frees it, then flushes every C stream.
void detachModule() noexcept;
// Adds fn to the library's own at-exit list; false when there is no list or no memory.
bool registerAtExit(void (*fn)()) noexcept;

} // namespace orvenna
