#pragma once

#include <ostream>

#include "geometry/vec3.h"
#include "mesh/tri_mesh.h"

// Readable GoogleTest messages for the mesh records: found by argument-dependent lookup
// in every test that includes this header.
namespace orvenna {

inline void PrintTo(const Vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

inline void PrintTo(const Triangle& t, std::ostream* os) { *os << "{" << t.a << ", " << t.b << ", " << t.c << "}"; }

} // namespace orvenna
