/*
 * Combines, cleans up and shades indexed meshes whose triangles and quads name their vertices by
 * position index. Joining first asks the three consistency tests which attribute groups both
 * meshes can contribute, reserves the room, and only then copies. Welding and dropping unused
 * vertices both build a table from old to new index, rewrite the faces through it and empty the
 * attributes, so normals have to be computed again afterwards. Normals flow from faces to
 * vertices: the vertex pass sums what the triangle and quad passes stored. Face indices are used
 * unchecked throughout and must lie within the positions.
 */
#include "mesh/display_mesh.h"

#include <algorithm>
#include <cmath>

#include "geometry/point_grid.h"

namespace orvenna {

void DisplayMesh::clear() {
    positions.clear();
    triangles.clear();
    quads.clear();
    red.clear();
    green.clear();
    blue.clear();
    texCoords.clear();
    vertexNormals.clear();
    triangleNormals.clear();
    quadNormals.clear();
}

void DisplayMesh::assign(const DisplayMesh& other) {
    if (this == &other) return;
    // Copied whole before anything is replaced: a copy that runs out of memory leaves
    // this mesh as it was.
    DisplayMesh copy = other;
    *this = std::move(copy);
}

bool coloursConsistent(const DisplayMesh& mesh) {
    // A mesh without vertices passes, so appending to an empty mesh keeps the other's colours
    // instead of losing them.
    if (mesh.positions.empty()) return true;
    return mesh.red.size() == mesh.green.size() && mesh.green.size() == mesh.blue.size() &&
           mesh.red.size() == mesh.positions.size();
}

bool normalsConsistent(const DisplayMesh& mesh) {
    if (mesh.positions.empty()) return true;
    // Vertices without a face fail even when the array lengths agree, so appending such a mesh
    // empties the normals of the result.
    if (mesh.triangles.empty() && mesh.quads.empty()) return false;
    return mesh.vertexNormals.size() == mesh.positions.size() &&
           mesh.triangleNormals.size() == mesh.triangles.size() &&
           mesh.quadNormals.size() == mesh.quads.size();
}

bool texCoordsConsistent(const DisplayMesh& mesh) {
    if (mesh.positions.empty()) return true;
    if (mesh.triangles.empty() && mesh.quads.empty()) return false;
    return mesh.texCoords.size() == mesh.positions.size();
}

namespace {

template <class T>
void appendAll(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

void DisplayMesh::append(const DisplayMesh& other) {
    // Appending a mesh to itself reads a snapshot of its former state.
    if (this == &other) {
        // vector::insert must not be given a range of the vector it inserts into, which is what
        // the appends below would do with one mesh on both sides.
        const DisplayMesh copy = other;
        append(copy);
        return;
    }
    // All three answers are taken before any array changes, because the tests compare lengths that
    // the appends below alter.
    const bool colours = coloursConsistent(*this) && coloursConsistent(other);
    const bool normals = normalsConsistent(*this) && normalsConsistent(other);
    const bool texture = texCoordsConsistent(*this) && texCoordsConsistent(other);

    // Room for everything first: once it is there nothing below can fail, so a mesh
    // never ends up with faces that name vertices it lacks.
    const auto grow = [](auto& to, const auto& from) { reserveRoom(to, from.size()); };
    if (colours) {
        grow(red, other.red);
        grow(green, other.green);
        grow(blue, other.blue);
    }
    if (normals) {
        grow(vertexNormals, other.vertexNormals);
        grow(triangleNormals, other.triangleNormals);
        grow(quadNormals, other.quadNormals);
    }
    if (texture) grow(texCoords, other.texCoords);
    grow(triangles, other.triangles);
    grow(quads, other.quads);
    grow(positions, other.positions);

    if (colours) {
        appendAll(red, other.red);
        appendAll(green, other.green);
        appendAll(blue, other.blue);
    } else {
        // Emptied rather than left short: 4 coloured vertices joined by 3 uncoloured ones would
        // otherwise leave 4 colours for 7 vertices.
        red.clear();
        green.clear();
        blue.clear();
    }
    if (normals) {
        appendAll(vertexNormals, other.vertexNormals);
        appendAll(triangleNormals, other.triangleNormals);
        appendAll(quadNormals, other.quadNormals);
    } else {
        vertexNormals.clear();
        triangleNormals.clear();
        quadNormals.clear();
    }
    if (texture) {
        appendAll(texCoords, other.texCoords);
    } else {
        texCoords.clear();
    }

    // The vertex count before the append, so it must be read before positions grow. With 4
    // vertices here, the other mesh's triangle (0, 1, 2) becomes (4, 5, 6).
    const auto n = static_cast<std::int32_t>(positions.size());
    for (const Triangle& t : other.triangles) triangles.emplace_back(t.a + n, t.b + n, t.c + n);
    for (const Quad& q : other.quads) quads.emplace_back(q[0] + n, q[1] + n, q[2] + n, q[3] + n);
    appendAll(positions, other.positions);
}

namespace {

// The attribute arrays run parallel to vertices and faces, so they no longer match once these are
// renumbered or dropped.
void clearAttributes(DisplayMesh& mesh) {
    mesh.red.clear();
    mesh.green.clear();
    mesh.blue.clear();
    mesh.vertexNormals.clear();
    mesh.triangleNormals.clear();
    mesh.quadNormals.clear();
    mesh.texCoords.clear();
}

// The square of 1e-4, compared with squared lengths so that no root is needed.
constexpr double kWeldReachSquared = 1e-8;
// Grid cells twice the reach wide: two points within reach are always in the same or
// neighbouring cells.
constexpr double kWeldCell = 2e-4;

} // namespace

void weldCoincidentVertices(DisplayMesh& mesh) { weldCoincidentVertices(mesh, nullptr); }

void weldCoincidentVertices(DisplayMesh& mesh, const WeldMergeTest& mayMerge) {
    clearAttributes(mesh);
    const auto n = static_cast<std::int32_t>(mesh.positions.size());
    // An entry is -1 for a vertex no face uses, the vertex's own index for a representative, and
    // otherwise the lower index of the representative that took it.
    std::vector<std::int32_t> map(static_cast<std::size_t>(n), -1);
    for (const Triangle& t : mesh.triangles) {
        map[t.a] = t.a;
        map[t.b] = t.b;
        map[t.c] = t.c;
    }
    for (const Quad& q : mesh.quads)
        for (int k = 0; k < 4; ++k) map[q[k]] = q[k];

    // The pairwise rule: every used vertex p in ascending order that is still its own
    // representative takes every later used q, still its own, within reach. The grid
    // only narrows down the candidates q; the merges made are those of the rule,
    // because whether q is within reach of p depends on nothing but p, q and q's entry
    // (only p itself takes a q in p's turn). They are asked in ascending order, as the
    // rule meets them, so that a merge test sees the merges before.
    PointGrid grid(kWeldCell);
    for (std::int32_t i = 0; i < n; ++i)
        if (map[i] == i) grid.insert(i, mesh.positions[i]);
    std::vector<std::int32_t> near;
    for (std::int32_t p = 0; p < n; ++p) {
        // A vertex already taken takes nothing itself, so merges do not chain. With points at x =
        // 0, 0.00008 and 0.00016, the first takes the second; the third is beyond its reach and
        // stays, although it is within reach of the second.
        if (map[p] != p) continue;
        const Vec3& at = mesh.positions[p];
        near.clear();
        grid.forEachNear(at, [&](std::int32_t q) {
            if (q > p && map[q] == q && squaredLength(at - mesh.positions[q]) <= kWeldReachSquared) near.push_back(q);
        });
        std::sort(near.begin(), near.end());
        // Each candidate is put to the merge test at most once, even if the grid names it
        // repeatedly.
        near.erase(std::unique(near.begin(), near.end()), near.end());
        for (const std::int32_t q : near)
            if (!mayMerge || mayMerge(p, q, map)) map[q] = p;
    }

    std::vector<Vec3> positions;
    std::int32_t next = 0;
    // Entries turn from old indices into new ones in ascending order. A representative lies before
    // the vertices it took, so its entry is already new when they read it: {0, -1, 0, 3, 3}
    // becomes {0, -1, 0, 1, 1}, with two positions kept.
    for (std::int32_t i = 0; i < n; ++i) {
        if (map[i] == i) {
            positions.push_back(mesh.positions[i]);
            map[i] = next++;
        } else if (map[i] >= 0) {
            map[i] = map[map[i]];
        }
    }
    std::vector<Triangle> triangles;
    triangles.reserve(mesh.triangles.size());
    for (const Triangle& t : mesh.triangles) {
        const Triangle r(map[t.a], map[t.b], map[t.c]);
        if (r.a != r.b && r.b != r.c && r.a != r.c) triangles.push_back(r);
    }
    std::vector<Quad> quads;
    quads.reserve(mesh.quads.size());
    for (const Quad& q : mesh.quads) {
        const Quad r(map[q[0]], map[q[1]], map[q[2]], map[q[3]]);
        // Opposite corners may coincide: (0, 1, 0, 2) is kept, while (0, 0, 1, 2) is dropped.
        if (r[0] != r[1] && r[1] != r[2] && r[2] != r[3] && r[3] != r[0]) quads.push_back(r);
    }
    // The geometry is replaced only now, so an exception from the merge test or an allocation
    // leaves positions and faces as they were, though the attributes are already empty.
    mesh.positions = std::move(positions);
    mesh.triangles = std::move(triangles);
    mesh.quads = std::move(quads);
}

void dropUnreferencedVertices(DisplayMesh& mesh) {
    clearAttributes(mesh);
    const std::size_t n = mesh.positions.size();
    std::vector<bool> referenced(n, false);
    for (const Triangle& t : mesh.triangles) {
        referenced[t.a] = true;
        referenced[t.b] = true;
        referenced[t.c] = true;
    }
    for (const Quad& q : mesh.quads)
        for (int k = 0; k < 4; ++k) referenced[q[k]] = true;
    // With four vertices of which the faces use 0, 2 and 3, this becomes {0, -1, 1, 2}. No face
    // can pick up a -1, because the vertices it names were all marked above.
    std::vector<std::int32_t> newIndex(n, -1);
    std::vector<Vec3> positions;
    for (std::size_t i = 0; i < n; ++i) {
        if (!referenced[i]) continue;
        newIndex[i] = static_cast<std::int32_t>(positions.size());
        positions.push_back(mesh.positions[i]);
    }
    for (Triangle& t : mesh.triangles) t = Triangle(newIndex[t.a], newIndex[t.b], newIndex[t.c]);
    for (Quad& q : mesh.quads)
        for (int k = 0; k < 4; ++k) q[k] = newIndex[q[k]];
    mesh.positions = std::move(positions);
}

void computeTriangleNormals(DisplayMesh& mesh) {
    mesh.triangleNormals.clear();
    mesh.triangleNormals.reserve(mesh.triangles.size());
    for (const Triangle& t : mesh.triangles) {
        const Vec3& a = mesh.positions[t.a];
        const Vec3& b = mesh.positions[t.b];
        const Vec3& c = mesh.positions[t.c];
        // The direction follows the corner order: swapping two corners flips the normal.
        mesh.triangleNormals.push_back(normalized(cross(b - a, c - a)));
    }
}

void computeQuadNormals(DisplayMesh& mesh) {
    mesh.quadNormals.clear();
    mesh.quadNormals.reserve(mesh.quads.size());
    for (const Quad& q : mesh.quads) {
        Vec3 total;
        for (int k = 0; k < 4; ++k) {
            const Vec3& p0 = mesh.positions[q[k]];
            const Vec3& p1 = mesh.positions[q[(k + 1) % 4]];
            const Vec3& p2 = mesh.positions[q[(k + 2) % 4]];
            // Each corner adds the cross product of the triangle it forms with the next two, so a
            // bent quad gets an average direction. The unit square in x and y, counter-clockwise,
            // adds (0, 0, 1) four times, and (0, 0, 4) normalises to (0, 0, 1).
            total += cross(p1 - p0, p2 - p0);
        }
        mesh.quadNormals.push_back(normalized(total));
    }
}

// Reads the stored face normals by face index, so both face passes must have run on the current
// faces. Unit normals are summed, so a tiny face weighs as much as a large one.
void computeVertexNormals(DisplayMesh& mesh) {
    mesh.vertexNormals.assign(mesh.positions.size(), Vec3());
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
        const Triangle& t = mesh.triangles[i];
        const Vec3& n = mesh.triangleNormals[i];
        mesh.vertexNormals[t.a] += n;
        mesh.vertexNormals[t.b] += n;
        mesh.vertexNormals[t.c] += n;
    }
    for (std::size_t i = 0; i < mesh.quads.size(); ++i) {
        const Quad& q = mesh.quads[i];
        for (int k = 0; k < 4; ++k) mesh.vertexNormals[q[k]] += mesh.quadNormals[i];
    }
    for (Vec3& n : mesh.vertexNormals) n = normalized(n);
}

void computeNormals(DisplayMesh& mesh) {
    computeTriangleNormals(mesh);
    computeQuadNormals(mesh);
    computeVertexNormals(mesh);
}

void transform(DisplayMesh& mesh, const Vec3& offset, float scale) {
    const double s = scale;
    for (Vec3& p : mesh.positions) p = p * s + offset;
    for (Vec3& t : mesh.texCoords) {
        // From 0..1 to -1..1, moved like a position, and back. With u = 0.75, scale 2 and offset
        // 0.5 this gives (0.5 * 2 + 0.5 + 1) / 2 = 1.25; results outside 0..1 are not clamped.
        const double u = ((2.0 * t.x - 1.0) * s + offset.x + 1.0) / 2.0;
        const double v = ((2.0 * t.y - 1.0) * s + offset.y + 1.0) / 2.0;
        t = Vec3(u, v, 0.0);
    }
}

} // namespace orvenna
