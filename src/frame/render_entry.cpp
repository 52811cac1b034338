// DrawScene and PickVertex: entry points that take their arguments directly rather
// than through the argument list. Each gathers the Scene's display mesh, makes it the
// last mesh and hands it to the renderer or the picker. Nothing escapes them: a
// failure sets the error flag and undoes what the gathering built; DrawScene then
// draws nothing, PickVertex answers false.
#include <stdexcept>

#include "frame/command_args.h"
#include "frame/failure_message.h"
#include "frame/guard.h"
#include "frame/module_state.h"
#include "geometry/quaternion.h"
#include "orvenna/designer.h"
#include "render/renderer.h"
#include "render/vertex_pick.h"

ORVENNA_API void DrawScene(int32_t reserved, bool grey, bool unlitColours, int32_t renderType, float cx,
                           float cy, float cz, float size) {
    orvenna::forgetTakenFailure();
    try {
        orvenna::throwUnlessModuleReady();
        orvenna::CommandUndo undo;
        const orvenna::DisplayMesh& mesh = orvenna::moduleState().scene.gatherMesh(true);
        orvenna::lastMesh() = &mesh;
        orvenna::drawScene(mesh, grey, unlitColours, renderType, cx, cy, cz, size);
        undo.commit();
    } catch (...) {
        orvenna::flagCaughtFailure();
    }
}

ORVENNA_API bool PickVertex(float cx, float cy, float cz, float size, float rx, float ry, float rz,
                            int32_t mouseX, int32_t mouseY, float w, float x, float y, float z, int32_t width,
                            int32_t height, bool allGroups, float* outX, float* outY, float* outZ) {
    float pickedX = 0.0f;
    float pickedY = 0.0f;
    float pickedZ = 0.0f;
    bool picked = false;
    orvenna::forgetTakenFailure();
    try {
        orvenna::throwUnlessModuleReady();
        // The view orientation is made a unit quaternion, as AddStroke's is; a zero or
        // non-finite one is refused.
        orvenna::Quaternion view;
        if (!orvenna::unitOrientation(orvenna::Quaternion(w, x, y, z), view))
            throw std::invalid_argument("the view orientation is zero or not finite");
        orvenna::CommandUndo undo;
        const orvenna::DisplayMesh& mesh = orvenna::moduleState().scene.gatherMesh(allGroups);
        orvenna::lastMesh() = &mesh;
        picked = orvenna::pickVertex(mesh, cx, cy, cz, size, rx, ry, rz, mouseX, mouseY,
                                     static_cast<float>(view.w), static_cast<float>(view.x),
                                     static_cast<float>(view.y), static_cast<float>(view.z), width, height,
                                     pickedX, pickedY, pickedZ);
        undo.commit();
    } catch (...) {
        orvenna::flagCaughtFailure();
        picked = false;
        pickedX = pickedY = pickedZ = 0.0f;
    }
    // A null output is skipped rather than written through.
    if (outX != nullptr) *outX = pickedX;
    if (outY != nullptr) *outY = pickedY;
    if (outZ != nullptr) *outZ = pickedZ;
    return picked;
}
