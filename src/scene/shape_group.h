#pragma once

#include <cstdint>
#include <vector>

#include "geometry/vec3.h"

namespace orvenna {

// One independent modelled object: its stroke history and its placement.
// (The history of stroke chains arrives with the shape nodes.)
struct ShapeGroup {
    float scale = 1.0f;
    Vec3 offset;
    std::int32_t current = 0; // 1-based index of the current history entry; 0 = none
};

} // namespace orvenna
