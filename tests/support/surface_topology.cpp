/*
 * Counts the features of an indexed polygon mesh that decide whether it is a closed surface, and
 * words the result as one line. Malformed faces are counted and set aside first, and the later
 * steps work on the rest. Sorting the sides of the faces brings those on one edge together, and
 * joining face corners across each edge then shows how many separate fans meet at a vertex.
 * Vertices that no valid face uses are left out of the count, so they do not shift V - E + F.
 */
#include "support/surface_topology.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

namespace orvenna {

namespace {

// Union-find over 0..n-1 with path halving.
class Partition {
  public:
    explicit Partition(std::size_t n) : parent_(n) {
        std::iota(parent_.begin(), parent_.end(), std::size_t{0});
    }
    std::size_t root(std::size_t i) {
        // Hooks i to its grandparent and steps there, which shortens later lookups. In the chain 3
        // -> 2 -> 1 -> 0, looking up 3 hooks it to 1, and the next step ends at 0.
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    // Joining two members of the same set changes nothing, as the root is then assigned to itself.
    void join(std::size_t a, std::size_t b) { parent_[root(a)] = root(b); }

  private:
    std::vector<std::size_t> parent_;
};

// One side of one face: its undirected edge (lo < hi), whether the face runs lo to
// hi, and the face's corners at lo and at hi (numbered over all valid faces).
struct Side {
    std::int64_t lo;
    std::int64_t hi;
    bool forward;
    std::size_t cornerAtLo;
    std::size_t cornerAtHi;
};

// Accepts polygons of three or more corners. Refusing repeated corners means that no side has two
// equal ends, so lo < hi holds strictly, and that a face uses an edge at most once.
bool validFace(std::int64_t vertexCount, const std::vector<std::int64_t>& face) {
    if (face.size() < 3) return false;
    for (std::size_t i = 0; i < face.size(); ++i) {
        if (face[i] < 0 || face[i] >= vertexCount) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (face[j] == face[i]) return false;
    }
    return true;
}

std::string counted(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

SurfaceTopology surfaceTopology(std::int64_t vertexCount,
                                const std::vector<std::vector<std::int64_t>>& faces) {
    SurfaceTopology t;
    std::vector<const std::vector<std::int64_t>*> valid;
    valid.reserve(faces.size());
    for (const auto& face : faces) {
        if (validFace(vertexCount, face))
            valid.push_back(&face);
        else
            ++t.badFaces;
    }
    t.faces = static_cast<std::int64_t>(valid.size());

    // Corners (vertex, position in the flattened list) and sides of the valid faces.
    std::vector<std::int64_t> cornerVertex;
    std::vector<Side> sides;
    for (const auto* face : valid) {
        const std::size_t base = cornerVertex.size();
        const std::size_t k = face->size();
        for (std::size_t i = 0; i < k; ++i)
            cornerVertex.push_back((*face)[i]);
        // The face (4, 2, 7) with base 0 gives 2-4 backward with corners 1 and 0, 2-7 forward with
        // corners 1 and 2, and 4-7 backward with corners 0 and 2.
        for (std::size_t i = 0; i < k; ++i) {
            const std::size_t j = (i + 1) % k;
            const std::int64_t a = (*face)[i], b = (*face)[j];
            if (a < b)
                sides.push_back({a, b, true, base + i, base + j});
            else
                sides.push_back({b, a, false, base + j, base + i});
        }
    }

    // Edges: the sides sorted by their vertex pair. The corners of the faces on one
    // edge join into one fan at each end.
    std::sort(sides.begin(), sides.end(), [](const Side& l, const Side& r) {
        // The vertex pair does the grouping; the corner number only settles the order within an
        // edge.
        return l.lo != r.lo ? l.lo < r.lo : (l.hi != r.hi ? l.hi < r.hi : l.cornerAtLo < r.cornerAtLo);
    });
    // Works on corners, not vertices: two faces that share a vertex but no edge there must stay
    // apart.
    Partition fans(cornerVertex.size());
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t j = i + 1;
        while (j < sides.size() && sides[j].lo == sides[i].lo && sides[j].hi == sides[i].hi)
            ++j;
        const std::size_t uses = j - i;
        ++t.edges;
        if (uses == 1) ++t.openEdges;
        if (uses > 2) ++t.crowdedEdges;
        // Neighbouring faces with matching orientation run along their shared edge in opposite
        // directions, so equal flags mark a mismatch. With one face or more than two there is no
        // single pair to compare.
        if (uses == 2 && sides[i].forward == sides[i + 1].forward) ++t.misorientedEdges;
        for (std::size_t k = i + 1; k < j; ++k) {
            fans.join(sides[i].cornerAtLo, sides[k].cornerAtLo);
            fans.join(sides[i].cornerAtHi, sides[k].cornerAtHi);
        }
        i = j;
    }

    // Fans per vertex: distinct roots among its corners.
    std::vector<std::pair<std::int64_t, std::size_t>> vertexFans;
    vertexFans.reserve(cornerVertex.size());
    for (std::size_t c = 0; c < cornerVertex.size(); ++c)
        vertexFans.emplace_back(cornerVertex[c], fans.root(c));
    std::sort(vertexFans.begin(), vertexFans.end());
    // Leaves one entry per vertex and fan. Where two tetrahedra touch at one vertex, its six
    // corners reduce to two entries and the vertex counts as pinched.
    vertexFans.erase(std::unique(vertexFans.begin(), vertexFans.end()), vertexFans.end());
    for (std::size_t i = 0; i < vertexFans.size();) {
        std::size_t j = i + 1;
        while (j < vertexFans.size() && vertexFans[j].first == vertexFans[i].first)
            ++j;
        ++t.vertices;
        if (j - i > 1) ++t.pinchedVertices;
        i = j;
    }

    // Repeated faces: equal sorted corner lists.
    std::vector<std::vector<std::int64_t>> cornerSets;
    cornerSets.reserve(valid.size());
    for (const auto* face : valid) {
        cornerSets.push_back(*face);
        // Sorting ignores both starting corner and direction, so (1, 2, 3) and (3, 2, 1) count as
        // the same face. Three copies add two repeats.
        std::sort(cornerSets.back().begin(), cornerSets.back().end());
    }
    std::sort(cornerSets.begin(), cornerSets.end());
    for (std::size_t i = 1; i < cornerSets.size(); ++i)
        if (cornerSets[i] == cornerSets[i - 1]) ++t.repeatedFaces;

    // Parts: vertices joined by the faces.
    Partition pieces(static_cast<std::size_t>(std::max<std::int64_t>(vertexCount, 0)));
    // Sharing a single vertex is enough to connect faces, so two solids touching at a pinched
    // vertex form one part.
    for (const auto* face : valid)
        for (std::size_t i = 1; i < face->size(); ++i)
            pieces.join(static_cast<std::size_t>((*face)[0]), static_cast<std::size_t>((*face)[i]));
    std::vector<std::size_t> roots;
    // All corners of a face are in one set by now, so its first corner stands for the whole face.
    for (const auto* face : valid)
        roots.push_back(pieces.root(static_cast<std::size_t>((*face)[0])));
    std::sort(roots.begin(), roots.end());
    t.parts = static_cast<std::int64_t>(std::unique(roots.begin(), roots.end()) - roots.begin());

    // A cube with six square faces gives 8 - 12 + 6 = 2.
    t.eulerCharacteristic = t.vertices - t.edges + t.faces;
    return t;
}

std::string describeSurface(const SurfaceTopology& t) {
    std::string faults;
    auto add = [&faults](std::int64_t n, const char* one, const char* many) {
        if (n == 0) return;
        if (!faults.empty()) faults += ", ";
        faults += counted(n, one, many);
    };
    add(t.openEdges, "edge with one face", "edges with one face");
    add(t.crowdedEdges, "edge with more than two faces", "edges with more than two faces");
    add(t.repeatedFaces, "repeated face", "repeated faces");
    add(t.pinchedVertices, "vertex whose faces form several fans", "vertices whose faces form several fans");
    add(t.badFaces, "malformed face", "malformed faces");
    const std::string shape =
        counted(t.parts, "part", "parts") + ", V - E + F = " + std::to_string(t.eulerCharacteristic);
    std::string line;
    if (faults.empty()) {
        line = "closed two-manifold, " + shape;
        // Misoriented edges do not stop a surface from being called closed, but the genus is then
        // withheld and their count is added at the end of the line.
        if (t.misorientedEdges == 0) line += ", genus " + std::to_string(t.genus());
    } else {
        line = "not closed two-manifold: " + faults + "; " + shape;
    }
    if (t.misorientedEdges > 0)
        line += "; " + counted(t.misorientedEdges, "edge whose faces run the same way",
                               "edges whose faces run the same way");
    return line;
}

} // namespace orvenna
