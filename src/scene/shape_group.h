#pragma once

#include <cstdint>
#include <vector>

#include "geometry/vec3.h"
#include "mesh/display_mesh.h"

namespace orvenna {

class CombineShape;
class Shape;

// One independent modelled object: its stroke history (one history node per stroke,
// oldest first, each owning the chain behind it) and its placement.
struct ShapeGroup {
    std::vector<CombineShape*> shapes;
    float scale = 1.0f;
    Vec3 offset;
    std::int32_t current = 0; // 1-based index of the current history entry; 0 = none

    ShapeGroup() = default;
    // Destroys every chain, newest first.
    ~ShapeGroup();
    ShapeGroup(const ShapeGroup&) = delete;
    ShapeGroup& operator=(const ShapeGroup&) = delete;

    // The node that stands for the whole object: the last history node, or null.
    CombineShape* lastShape() const { return shapes.empty() ? nullptr : shapes.back(); }

    // The 0-based history index of the stroke whose history-node box and stroke-node
    // box both contain point (mapped into the group's frame): the stop index when that
    // entry contains it, else the last one that does; skipIndex is passed over; -1 when
    // none does. Asking for the boxes builds the previews.
    std::int32_t containsPoint(const Vec3& point, std::int32_t skipIndex, std::int32_t stopIndex) const;

    // Colours m (copied from shape's surface) vertex by vertex from shape's colour field,
    // gives it normals and texture coordinates, then applies the group transform.
    void colourGroupMesh(DisplayMesh& m, Shape& shape) const;
};

// Disconnects and destroys the chain behind a history node: blob, mirror, placed,
// stroke node and the history node itself, in that order. The caller has already
// relinked the history around it.
void destroyChain(CombineShape* historyNode);

} // namespace orvenna
