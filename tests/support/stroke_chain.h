#pragma once

#include <memory>
#include <vector>

#include "geometry/quaternion.h"
#include "geometry/vec3.h"
#include "shapes/blob_shape.h"
#include "shapes/combine_shape.h"
#include "shapes/mirror_shape.h"
#include "shapes/placed_shape.h"

namespace orvenna::testing_support {

// The chain the scene builds for one stroke: blob -> placed -> mirror -> stroke node
// (mode 4: placed only) -> history node (union with the previous history node, if
// any). Owns its five nodes and disconnects them before destroying them. A chain used
// as another's previous node must outlive it.
struct StrokeChain {
    BlobShape blob;
    PlacedShape placed;
    MirrorShape mirror;
    CombineShape stroke;
    CombineShape history;

    StrokeChain(const std::vector<Vec3>& points, const Quaternion& orientation = Quaternion(),
                Shape* previous = nullptr, std::int32_t resolution = 40);
    ~StrokeChain();
    StrokeChain(const StrokeChain&) = delete;
    StrokeChain& operator=(const StrokeChain&) = delete;
};

// A circle of the given radius and point count around centre, in the plane z = 0.
std::vector<Vec3> circleAt(const Vec3& centre, double radius, int points = 48);

} // namespace orvenna::testing_support
