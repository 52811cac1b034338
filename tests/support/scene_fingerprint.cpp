/*
 * Looks at a Scene in two ways without building it: one folds its state into a single 64-bit
 * number, the other writes its inconsistencies as text. Both go through eachGroup, because the
 * scene's getters answer for the selected group, and both take a history entry apart with chainOf.
 * The digest depends on order: one running value passes by reference through the add functions, so
 * moving or adding a call changes the result. Array lengths and presence flags go in ahead of the
 * data they describe.
 */
#include "support/scene_fingerprint.h"

#include <sstream>
#include <vector>

#include "geometry/crt_rand.h"
#include "shapes/blob_shape.h"
#include "shapes/combine_shape.h"
#include "shapes/mirror_shape.h"
#include "shapes/placed_shape.h"

namespace orvenna::testing_support {

namespace {

constexpr std::uint64_t kFnvStart = 1469598103934665603ull;

// Takes the raw bytes of value, so T must be a plain type without padding or pointers; otherwise
// equal values could give different digests. It also tells 0.0 from -0.0, whose bytes differ.
template <class T> void addValue(std::uint64_t& digest, const T& value) {
    addToDigest(digest, &value, sizeof value);
}

// Goes field by field instead of hashing the struct whole, which keeps padding between the flag
// and the corners out of the digest. The corners go in even when valid is false, so a difference
// there counts too.
void addBox(std::uint64_t& digest, const Box3& box) {
    addValue(digest, box.valid);
    addValue(digest, box.min);
    addValue(digest, box.max);
}

// A missing node adds just its false flag. Without the flag, a chain lacking one node could feed
// in the same bytes as a chain lacking another.
void addNode(std::uint64_t& digest, const Shape* node) {
    const bool present = node != nullptr;
    addValue(digest, present);
    if (!present) return;
    addValue(digest, node->level());
    addValue(digest, node->resolution());
    addBox(digest, node->builtBox());
    addMeshToDigest(digest, node->builtMesh());
}

// The five nodes of a history entry's chain.
struct Chain {
    CombineShape* history = nullptr;
    CombineShape* stroke = nullptr;
    PlacedShape* placed = nullptr;
    MirrorShape* mirror = nullptr;
    BlobShape* blob = nullptr;
};

// Follows the fixed wiring of an entry: history A is the stroke, stroke A the placed shape, stroke
// B the mirror, and the placed shape's input the blob. The casts are unchecked, so the nodes must
// really have these types. A null link leaves everything behind it null: without a stroke, placed,
// mirror and blob are null as well.
Chain chainOf(CombineShape* history) {
    Chain c;
    c.history = history;
    c.stroke = history != nullptr ? static_cast<CombineShape*>(history->inputA()) : nullptr;
    c.placed = c.stroke != nullptr ? static_cast<PlacedShape*>(c.stroke->inputA()) : nullptr;
    c.mirror = c.stroke != nullptr ? static_cast<MirrorShape*>(c.stroke->inputB()) : nullptr;
    c.blob = c.placed != nullptr ? static_cast<BlobShape*>(c.placed->input()) : nullptr;
    return c;
}

// Calls visit(group index, its history) for every group, the current group restored.
template <class Visit> void eachGroup(Scene& scene, Visit visit) {
    // Getters such as getGroupTransform and currentShapeIndex take no group number, so each group
    // has to be selected before visit can ask about it.
    const std::int32_t saved = scene.currentGroupIndex();
    for (std::int32_t g = 0; g < scene.groupCount(); ++g) {
        scene.selectGroup(g);
        visit(g, scene.groupShapes());
    }
    scene.selectGroup(saved);
}

} // namespace

// The caller supplies the starting value and can chain calls; zero bytes leave the digest as it
// is.
void addToDigest(std::uint64_t& digest, const void* data, std::size_t bytes) {
    // Read as unsigned char so that a byte of 0x80 or more is not sign-extended, which would flip
    // the upper bits of the digest in the xor.
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        // FNV-1a mixes the byte in first and multiplies afterwards; the product wraps modulo 2^64,
        // which is well defined for an unsigned type.
        digest ^= p[i];
        digest *= 1099511628211ull;
    }
}

// The vector overload puts each length before its elements. A value that moves from the end of red
// to the start of green therefore changes the digest, although the bytes of the values follow in
// the same order.
void addMeshToDigest(std::uint64_t& digest, const DisplayMesh& m) {
    addToDigest(digest, m.positions);
    addToDigest(digest, m.triangles);
    addToDigest(digest, m.quads);
    addToDigest(digest, m.red);
    addToDigest(digest, m.green);
    addToDigest(digest, m.blue);
    addToDigest(digest, m.texCoords);
    addToDigest(digest, m.vertexNormals);
    addToDigest(digest, m.triangleNormals);
    addToDigest(digest, m.quadNormals);
}

std::uint64_t sceneDigest(Scene& scene) {
    std::uint64_t digest = kFnvStart;
    addValue(digest, crtRandState());
    addValue(digest, scene.groupCount());
    // Read before eachGroup starts to change the selection.
    addValue(digest, scene.currentGroupIndex());
    eachGroup(scene, [&](std::int32_t, const std::vector<CombineShape*>& shapes) {
        Vec3 offset;
        float scale = 0.0f;
        scene.getGroupTransform(offset, scale);
        addValue(digest, offset);
        addValue(digest, scale);
        addValue(digest, scene.currentShapeIndex());
        // The entry count separates this group's entries from the data of the next group.
        addValue(digest, shapes.size());
        for (CombineShape* p : shapes) {
            const Chain c = chainOf(p);
            // The links, by position: which entry this one reads (-1 none, -2 another node).
            std::int64_t previous = p->inputB() == nullptr ? -1 : -2;
            // Positions stand in for pointers, whose values differ from run to run and would make
            // equal scenes look different. In a regular history entry 0 gives -1, entry 1 gives 0
            // and entry 2 gives 1.
            for (std::size_t k = 0; k < shapes.size(); ++k)
                if (shapes[k] == p->inputB()) previous = static_cast<std::int64_t>(k);
            addValue(digest, previous);
            // The casts to Shape* give the braced list a single element type, which the loop needs
            // to deduce it.
            for (const Shape* node :
                 {static_cast<Shape*>(c.history), static_cast<Shape*>(c.stroke),
                  static_cast<Shape*>(c.placed), static_cast<Shape*>(c.mirror), static_cast<Shape*>(c.blob)})
                addNode(digest, node);
            // From here on come the settings that belong to one kind of node, which addNode cannot
            // reach through Shape.
            addValue(digest, c.history->mode());
            if (c.stroke != nullptr) addValue(digest, c.stroke->mode());
            if (c.placed != nullptr) {
                const Quaternion q = c.placed->orientation();
                double r = 0, g = 0, b = 0;
                c.placed->colour(r, g, b);
                for (double v : {q.w, q.x, q.y, q.z, c.placed->depthOffset(), c.placed->depthScale(),
                                 c.placed->tiltX(), c.placed->tiltY(), c.placed->thickness(), r, g, b})
                    addValue(digest, v);
            }
            if (c.mirror != nullptr) {
                addValue(digest, c.mirror->planeValue());
                addValue(digest, c.mirror->axis());
            }
            if (c.blob != nullptr) {
                std::vector<Vec3> outline;
                c.blob->stroke(outline);
                addToDigest(digest, outline);
                addToDigest(digest, c.blob->centres());
                addToDigest(digest, c.blob->weights());
                addValue(digest, c.blob->frontRelief());
                addValue(digest, c.blob->backRelief());
                addValue(digest, c.blob->hasRelief());
                // Both factors are widened before the multiplication so that the product is formed
                // in size_t. A blob with a zero width or height gives an empty vector; reliefImage
                // is then not called, and only the length 0 enters the digest.
                std::vector<float> relief(static_cast<std::size_t>(c.blob->reliefWidth()) *
                                          static_cast<std::size_t>(c.blob->reliefHeight()));
                if (!relief.empty()) c.blob->reliefImage(relief.data());
                addToDigest(digest, relief);
            }
        }
    });
    return digest;
}

// Checks indices first, then attribute lengths. The first bad index ends the check, so a broken
// mesh gives one line instead of one per face, and its attribute lengths go unreported.
std::string meshProblems(const DisplayMesh& m, const std::string& name) {
    std::ostringstream out;
    const std::size_t n = m.positions.size();
    // Valid indices run from 0 to n - 1: with 10 positions, 9 passes and 10 is reported as "vertex
    // 10 of 10".
    for (const Triangle& t : m.triangles)
        for (int k = 0; k < 3; ++k)
            if (t[k] < 0 || static_cast<std::size_t>(t[k]) >= n) {
                out << name << ": a triangle names vertex " << t[k] << " of " << n << "\n";
                return out.str();
            }
    for (const Quad& q : m.quads)
        for (int k = 0; k < 4; ++k)
            if (q[k] < 0 || static_cast<std::size_t>(q[k]) >= n) {
                out << name << ": a quad names vertex " << q[k] << " of " << n << "\n";
                return out.str();
            }
    // An empty attribute counts as absent and passes. With 10 positions, a red of 0 or 10 entries
    // is accepted and one of 9 gives "red has 9 for 10".
    const auto sized = [&](std::size_t size, std::size_t expected, const char* what) {
        if (size != 0 && size != expected)
            out << name << ": " << what << " has " << size << " for " << expected << "\n";
    };
    sized(m.red.size(), n, "red");
    sized(m.green.size(), n, "green");
    sized(m.blue.size(), n, "blue");
    sized(m.texCoords.size(), n, "texCoords");
    sized(m.vertexNormals.size(), n, "vertexNormals");
    // Face normals are measured against the number of faces, not of vertices.
    sized(m.triangleNormals.size(), m.triangles.size(), "triangleNormals");
    sized(m.quadNormals.size(), m.quads.size(), "quadNormals");
    return out.str();
}

std::string sceneProblems(Scene& scene) {
    std::ostringstream out;
    if (scene.groupCount() < 1) out << "no group\n";
    if (scene.currentGroupIndex() < 0 || scene.currentGroupIndex() >= scene.groupCount())
        out << "current group " << scene.currentGroupIndex() << " of " << scene.groupCount() << "\n";
    eachGroup(scene, [&](std::int32_t g, const std::vector<CombineShape*>& shapes) {
        const std::string group = "group " + std::to_string(g);
        // The current entry may equal the number of entries, one past the last: with 3 entries, 0
        // to 3 pass. In an empty group 0 is the one accepted value.
        if (scene.currentShapeIndex() < 0 ||
            scene.currentShapeIndex() > static_cast<std::int32_t>(shapes.size()))
            out << group << ": current entry " << scene.currentShapeIndex() << " of " << shapes.size()
                << "\n";
        for (std::size_t k = 0; k < shapes.size(); ++k) {
            const std::string entry = group + " entry " + std::to_string(k);
            // Entry 0 starts the history and must read nothing; entry 2 must read entry 1.
            const Shape* expected = k == 0 ? nullptr : shapes[k - 1];
            if (shapes[k]->inputB() != expected) out << entry << ": input B is not the entry before it\n";
            const Chain c = chainOf(shapes[k]);
            // The node checks below dereference all five pointers, so an incomplete chain is
            // reported once and skipped.
            if (c.stroke == nullptr || c.placed == nullptr || c.mirror == nullptr || c.blob == nullptr) {
                out << entry << ": its chain is incomplete\n";
                continue;
            }
            // names and nodes run in parallel; a change to the order of one needs the same change
            // in the other.
            const char* names[] = {"history", "stroke", "placed", "mirror", "blob"};
            const Shape* nodes[] = {c.history, c.stroke, c.placed, c.mirror, c.blob};
            for (int i = 0; i < 5; ++i) {
                const std::string node = entry + " " + names[i];
                const ShapeLevel level = nodes[i]->level();
                if (level < kLevelNothing || level > kLevelFinal) out << node << ": level " << level << "\n";
                if (level == kLevelNothing && !nodes[i]->builtMesh().positions.empty())
                    out << node << ": a surface at level 0\n";
                out << meshProblems(nodes[i]->builtMesh(), node);
            }
        }
    });
    // Runs after eachGroup has restored the selection, so the scene is asked for its display mesh
    // with the caller's group current.
    out << meshProblems(scene.displayMesh(), "the display mesh");
    return out.str();
}

} // namespace orvenna::testing_support
