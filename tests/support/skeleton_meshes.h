#pragma once

#include "mesh/tri_mesh.h"

namespace orvenna::testing_support {

// A pentagon A(0), C(1), B(2), D(3), F(4) cut into a strip of three triangles:
//
//     F ---------- D
//     |  t0     /  |      t0 = (A, D, F)   terminal, tip F, inner edge A-D
//     |     /      |      t1 = (A, B, D)   sleeve, outline edge B-D
//     |  /    t1   |      t2 = (A, C, B)   terminal, tip C, inner edge A-B
//     A ---------- B
//       `   t2   '
//           C
//
// With the default tips every vertex lies within the circles on the inner edges A-D
// and A-B, so one branch runs from t0 to t2. tips.c and tips.f move the tips; z is carried
// as given.
struct StripTips {
    Vec3 c{0.01, -0.9, 0.0};
    Vec3 f{-0.4, 0.7, 0.0};
};
TriMesh pentagonStrip(const StripTips& tips = {}, double zA = 0.3, double zB = -0.2, double zD = 0.1);
// Tips outside the circles on their inner edges.
inline constexpr Vec3 kFatTipC{0.01, -1.5, 0.0};
inline constexpr Vec3 kFatTipF{-1.2, 1.5, 0.0};

// A junction triangle J = (0, 1, 2) with a tip triangle on each edge, in this order:
// t1 = (1, 0, 3) across (0, 1), t2 = (2, 1, 4) across (1, 2), both with their tips
// within the circle on the shared edge, and t3 = (0, 2, 5) across (2, 0) with a fat tip.
TriMesh junctionWithTwoBranches();

// A straight spine s0..s3 at (0, 0), (1, 0), (2, 0), (3, 0) (indices 0..3), surrounded by
// an outline ring: top t0..t3 at (i, 1) (indices 4..7), bottom b0..b3 at (i, -1)
// (indices 8..11), left cap L (-1, 0) (12) and right cap R (4, 0) (13). Every spine
// vertex is interior; the only edges between interior vertices are s_i - s_(i+1).
TriMesh straightSpine();

} // namespace orvenna::testing_support
