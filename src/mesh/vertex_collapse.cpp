/*
 * Simplifies a triangle mesh by merging one vertex into another and dropping the triangles that
 * named both. A request narrows from a triangle to one of its corners, then to a target vertex;
 * without a given target, the vertices sharing a triangle with it are tried by distance. Every
 * path ends in the one routine that edits the mesh, and it finishes its checks before it writes. A
 * refused attempt therefore leaves all indices valid for the next choice, while a successful merge
 * renumbers vertices and triangles and makes indices held from before it stale.
 */
#include "mesh/vertex_collapse.h"

#include <algorithm>
#include <cstddef>

#include "geometry/scalar.h"

namespace orvenna {
namespace {

// A merge is refused when it leaves a corner closer than 1e-3 to its opposite side.
constexpr double kMinCornerSideDistanceSquared = 1e-6;
// Vertices with |z| below this lie on the mirror plane z = 0.
constexpr double kMirrorPlaneDistance = 1e-7;
// Starting best value of the nearest-neighbour search.
constexpr double kNoNeighbourDistance = 1e8;

const Vec3& position(const TriMesh& mesh, std::int32_t v) { return mesh.positions[static_cast<std::size_t>(v)]; }

bool names(const Triangle& t, std::int32_t v) { return t.a == v || t.b == v || t.c == v; }

double squaredDistance(const Vec3& p, const Vec3& q) { return squaredLength(difference(p, q)); }

// Squared distance from q to the segment [a, b].
double pointSegmentSquaredDistance(const Vec3& a, const Vec3& b, const Vec3& q) {
    const Vec3 d = difference(b, a);
    // Also catches a = b: d is then zero, the product is 0, and the zero vector never reaches
    // normalized.
    if (dot(d, difference(q, a)) <= 0) return squaredLength(difference(q, a));
    if (dot(d, difference(q, b)) >= 0) return squaredLength(difference(q, b));
    const Vec3 n = normalized(d);
    // Distance from q to its foot on the line: a = (0,0,0), b = (4,0,0), q = (1,3,0) gives the
    // foot (1,0,0) and the result 9.
    return squaredLength(difference(sum(a, scaled(n, dot(n, difference(q, a)))), q));
}

// True when some corner of (p, q, r) lies closer to its opposite side than allowed.
bool hasCornerNearOppositeSide(const Vec3& p, const Vec3& q, const Vec3& r) {
    // All three corners are needed: for p, q, r at x = 0, 1, 2 on one line the first two distances
    // are 1, and only q against the side r-p gives 0.
    return pointSegmentSquaredDistance(p, q, r) < kMinCornerSideDistanceSquared ||
           pointSegmentSquaredDistance(q, r, p) < kMinCornerSideDistanceSquared ||
           pointSegmentSquaredDistance(r, p, q) < kMinCornerSideDistanceSquared;
}

std::int32_t replaced(std::int32_t v, std::int32_t from, std::int32_t to) { return v == from ? to : v; }

} // namespace

std::int32_t findOrAddVertex(std::vector<Vec3>& positions, const Vec3& point) {
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (positions[i] == point) return static_cast<std::int32_t>(i);
    positions.push_back(point);
    return static_cast<std::int32_t>(positions.size() - 1);
}

bool collapseVertex(TriMesh& mesh, std::int32_t a, std::int32_t b) {
    if (a == b) return false;

    std::vector<std::size_t> kept;    // triangles of a that survive with b in place of a
    std::vector<std::size_t> removed; // triangles naming both a and b
    // This pass only reads, so the refusal inside it can return with nothing to undo.
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
        const Triangle& t = mesh.triangles[i];
        if (!names(t, a)) continue;
        if (names(t, b)) {
            removed.push_back(i);
            continue;
        }
        const Vec3& p = position(mesh, replaced(t.a, a, b));
        const Vec3& q = position(mesh, replaced(t.b, a, b));
        const Vec3& r = position(mesh, replaced(t.c, a, b));
        if (hasCornerNearOppositeSide(p, q, r)) return false;
        kept.push_back(i);
    }
    if (removed.empty()) return false;

    // Must come before the erasures, which shift the triangle indices stored in kept.
    for (std::size_t i : kept) {
        Triangle& t = mesh.triangles[i];
        t = Triangle(replaced(t.a, a, b), replaced(t.b, a, b), replaced(t.c, a, b));
    }
    // Collected in ascending order already; erase from the highest index down.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        mesh.triangles.erase(mesh.triangles.begin() + static_cast<std::ptrdiff_t>(*it));
    // No triangle names a any more, so >= acts as >. The new corner b shifts too: with a = 2 and b
    // = 5, triangle (2,7,8) became (5,7,8) and now becomes (4,6,7).
    for (Triangle& t : mesh.triangles) {
        if (t.a >= a) --t.a;
        if (t.b >= a) --t.b;
        if (t.c >= a) --t.c;
    }
    mesh.positions.erase(mesh.positions.begin() + a);
    return true;
}

bool collapseToNearestNeighbour(TriMesh& mesh, std::int32_t key, std::int32_t target, bool keepMirrorPlane) {
    if (keepMirrorPlane && absolute(position(mesh, key).z) < kMirrorPlaneDistance) return false;
    if (target != -1) return collapseVertex(mesh, key, target);

    std::vector<std::int32_t> candidates;
    for (const Triangle& t : mesh.triangles) {
        if (!names(t, key)) continue;
        for (int c = 0; c < 3; ++c) {
            const std::int32_t v = t[c];
            if (v != key && std::find(candidates.begin(), candidates.end(), v) == candidates.end())
                candidates.push_back(v);
        }
    }

    const Vec3 keyPosition = position(mesh, key);
    while (!candidates.empty()) {
        std::size_t best = 0;
        // Compared with squared distances, so it stands for a length of 1e4. When no candidate is
        // below it, or the distances are NaN, best stays 0 and the first candidate left is tried.
        double bestDistance = kNoNeighbourDistance;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const double d = squaredDistance(position(mesh, candidates[i]), keyPosition);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        if (collapseVertex(mesh, key, candidates[best])) return true;
        // The refused merge changed nothing, so the remaining candidates still hold; dropping one
        // each round ends the loop.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return false;
}

bool collapseTriangleCorner(TriMesh& mesh, std::int32_t t, std::int32_t a, bool keepMirrorPlane) {
    const Triangle tri = mesh.triangles[static_cast<std::size_t>(t)];
    if (!names(tri, a)) return false;

    std::int32_t f = -1;
    for (int c = 0; c < 3 && f == -1; ++c)
        if (tri[c] != a) f = tri[c];
    // All three corners are a, so there is nothing to merge into.
    if (f == -1) return false;
    std::int32_t g = -1;
    for (int c = 0; c < 3 && g == -1; ++c)
        if (tri[c] != a && tri[c] != f) g = tri[c];
    // The triangle has only two distinct vertices, as in (a, f, a), which leaves f as the one
    // target.
    if (g == -1) return collapseToNearestNeighbour(mesh, a, f, keepMirrorPlane);

    const Vec3& pa = position(mesh, a);
    // Strict comparison: at equal distances g goes first.
    const bool fFirst = squaredDistance(position(mesh, g), pa) > squaredDistance(position(mesh, f), pa);
    const std::int32_t first = fFirst ? f : g;
    const std::int32_t second = fFirst ? g : f;
    return collapseToNearestNeighbour(mesh, a, first, keepMirrorPlane) ||
           collapseToNearestNeighbour(mesh, a, second, keepMirrorPlane);
}

bool removeSmallTriangle(TriMesh& mesh, std::int32_t t, std::int32_t a, bool keepMirrorPlane) {
    if (a != -1) return collapseTriangleCorner(mesh, t, a, keepMirrorPlane);

    const Triangle tri = mesh.triangles[static_cast<std::size_t>(t)];
    const Vec3& pA = position(mesh, tri.a);
    const Vec3& pB = position(mesh, tri.b);
    const Vec3& pC = position(mesh, tri.c);
    const double ab = squaredLength(difference(pA, pB));
    const double ca = squaredLength(difference(pC, pA));
    const double bc = squaredLength(difference(pB, pC));
    // The two sides meeting at a corner sum lowest opposite the longest side: ab = 1, bc = 4, ca =
    // 2 give sA = 3, sB = 5, sC = 6, so corner a is tried first.
    const double sA = ab + ca;
    const double sB = ab + bc;
    const double sC = ca + bc;

    auto tryCorner = [&](std::int32_t corner) { return collapseTriangleCorner(mesh, t, corner, keepMirrorPlane); };
    if (sA <= sB && sA <= sC) {
        if (tryCorner(tri.a)) return true;
        if (sB <= sC && tryCorner(tri.b)) return true;
        return tryCorner(tri.c);
    }
    if (sB <= sA && sB <= sC) {
        if (tryCorner(tri.b)) return true;
        if (sC <= sA && tryCorner(tri.c)) return true;
        return tryCorner(tri.a);
    }
    if (sC <= sA && sC <= sB) {
        if (tryCorner(tri.c)) return true;
        if (sA <= sB && tryCorner(tri.a)) return true;
        return tryCorner(tri.b);
    }
    // Reached only with NaN: one NaN side spoils two of the three sums, and each test above
    // compares at least one of them.
    return false;
}

} // namespace orvenna
