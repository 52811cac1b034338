#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/shape_group.h"
#include "surface/display_mesh.h"

namespace orvenna {

// The model every command works on: an ordered list of groups, never empty, and the
// display mesh assembled from them.
class Scene {
public:
    // Starts with no group and an empty display mesh, then adds one empty group.
    Scene();

    // Appends a new empty group and makes it current.
    void addGroup();
    std::int32_t groupCount() const { return static_cast<std::int32_t>(groups_.size()); }
    std::int32_t currentGroupIndex() const { return currentGroup_; }

    DisplayMesh& displayMesh() { return displayMesh_; }

    // Rebuilds the display mesh from the surfaces of every group (all groups true) or
    // of the current group only, and returns it. (Groups hold no shapes yet, so the
    // gathered mesh is empty.)
    DisplayMesh& gatherMesh(bool allGroups);

private:
    std::int32_t currentGroup_ = 0;
    std::vector<std::unique_ptr<ShapeGroup>> groups_;
    DisplayMesh displayMesh_;
};

} // namespace orvenna
