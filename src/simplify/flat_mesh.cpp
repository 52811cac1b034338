/*
 * Keeps an editable triangle mesh in flat arrays that refer to each other by number. Adding a face
 * finds or creates its three edges, hangs the face on them and only then registers face and edges
 * at the corners; removing one takes those links out again and drops an edge left with no face.
 * Freed face and edge numbers wait on stacks for the next addition. Both operations leave a trail
 * for outside readers: lists of added faces, removed faces and changed edges, and a revision count
 * per vertex. Normals and near-boundary answers are worked out on first request and then kept in
 * the records.
 */
#include "simplify/flat_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "geometry/internal_error.h"

namespace orvenna {

// The two ends, the run and notSliverIn take 8 + 12 + 4 = 24 bytes, so the double that follows is
// aligned without a gap; the two revisions end at 40, the four flags at 44, and padding rounds up
// to 48.
static_assert(sizeof(FlatEdge) <= 48, "an edge record fits in 48 bytes");

namespace {

// Room for the faces and edges of a vertex of a smooth surface (valence 8 or less),
// and for the two faces of an edge.
constexpr std::uint32_t kVertexRoom = 8;
constexpr std::uint32_t kEdgeRoom = 2;

// A size beyond 32 bits ends as bad_alloc, as if memory had run out, instead of wrapping to a
// small offset that belongs to another list.
std::uint32_t narrowed(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    return static_cast<std::uint32_t>(n);
}

// The first corner of face, in corner order, that is neither end of edge; -1 if none.
std::int32_t cornerOffEdge(const FlatFace& face, const FlatEdge& edge) {
    for (std::int32_t corner : {face.a, face.b, face.c})
        if (corner != edge.from && corner != edge.to) return corner;
    // Reached when every corner is an end of the edge, as in a face that repeats a corner;
    // oppositeVertex passes over such a face.
    return -1;
}

// Capacity for at least n items, at least doubling when it grows.
void roomFor(std::vector<std::int32_t>& v, std::size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}

} // namespace

// ---- IndexRuns ----

IndexRuns::Run IndexRuns::make(std::uint32_t capacity) {
    const std::uint32_t offset = narrowed(items_.size());
    // Checks the end of the new run before the array grows, so a failure leaves items_ as it was
    // and every slot number fits in 32 bits.
    narrowed(items_.size() + capacity);
    items_.resize(items_.size() + capacity, -1);
    return {offset, 0, capacity};
}

void IndexRuns::grow(Run& run) {
    const std::uint32_t capacity = run.capacity == 0 ? 2 : 2 * run.capacity;
    const Run moved = make(capacity);
    // The iterators are taken after make, which may have moved the whole array. For the same
    // reason a span from items() must not be used after a list has grown.
    std::copy_n(items_.begin() + run.offset, run.count, items_.begin() + moved.offset);
    run.offset = moved.offset;
    run.capacity = capacity;
}

bool IndexRuns::eraseFirst(Run& run, std::int32_t value) {
    // The lists are short: one pass that finds value and moves the rest down.
    std::int32_t* items = items_.data() + run.offset;
    const std::uint32_t n = run.count;
    std::uint32_t i = 0;
    while (i < n && items[i] != value)
        ++i;
    if (i == n) return false;
    // Starts one past the match: erasing 7 from {5, 7, 9} copies 9 down over it and leaves {5, 9}.
    for (++i; i < n; ++i)
        items[i - 1] = items[i];
    --run.count;
    return true;
}

// ---- EdgeSlots ----

void EdgeSlots::clear() noexcept {
    // slotOf_ keeps its length and only the entries of listed edges are put back, so this must run
    // while slots_ still names them.
    for (const std::int32_t e : slots_)
        if (e >= 0) slotOf_[static_cast<std::size_t>(e)] = kNoSlot;
    slots_.clear();
    head_ = 0;
    count_ = 0;
}

// The place depends on when the edge is added, not on its number: a reused low number still goes
// to the end of the order.
void EdgeSlots::append(std::int32_t edge) {
    const auto id = static_cast<std::size_t>(edge);
    if (id >= slotOf_.size()) slotOf_.resize(id + 1, kNoSlot);
    const std::uint32_t slot = narrowed(slots_.size());
    slots_.push_back(edge);
    slotOf_[id] = slot;
    ++count_;
}

void EdgeSlots::remove(std::int32_t edge) {
    const std::uint32_t slot = slotOf(edge);
    if (slot == kNoSlot) throw InternalError("edge slots: the edge is not in the list");
    // The slot is emptied rather than closed up, so no other edge changes its slot; whoever walks
    // the slots has to skip the -1 entries.
    slots_[slot] = -1;
    slotOf_[static_cast<std::size_t>(edge)] = kNoSlot;
    --count_;
}

// The caller's vector receives the old slots through the swap. count_ stays as it is because the
// same edges are listed, and head_ returns to 0 because the new order has its first edge there.
void EdgeSlots::assign(std::vector<std::int32_t>& order) {
    slots_.swap(order);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        slotOf_[static_cast<std::size_t>(slots_[i])] = static_cast<std::uint32_t>(i);
    head_ = 0;
}

// ---- WorkingMesh ----

void WorkingMesh::reset(std::size_t vertices, std::size_t faces) {
    vertices_.clear();
    faces_.clear();
    faceNormals_.clear();
    freeFaces_.clear();
    addedFaces_.clear();
    removedFaces_.clear();
    // Serials begin again at 1 afterwards, so one remembered from before a reset can equal that of
    // a different face.
    faceSerial_ = 0;
    edges_.clear();
    freeEdges_.clear();
    vertexFaces_.clear();
    vertexEdges_.clear();
    edgeFaces_.clear();
    edgeList_.clear();
    changedEdges_.clear();
    faceCount_ = 0;
    irregularEdges_ = 0;
    sliverSearch_ = 0;
    // Room for the loaded mesh and the vertices its collapses add (memory not written
    // to is not taken from the system).
    vertices_.reserve(vertices + faces / 2 + 16);
    faces_.reserve(faces + 16);
    faceNormals_.reserve(faces + 16);
    // In a closed surface each face has three sides and two faces share each, so 1000 faces need
    // 1500 edges; open borders need more, and the array then grows.
    edges_.reserve(faces * 3 / 2 + 16);
    vertexFaces_.reserve((vertices + faces / 2 + 16) * kVertexRoom);
    vertexEdges_.reserve((vertices + faces / 2 + 16) * kVertexRoom);
    edgeFaces_.reserve((faces * 3 / 2 + 16) * kEdgeRoom);
}

void WorkingMesh::vertexOutOfRange() { throw InternalError("flat mesh: vertex index out of range"); }

// The number returned stays valid until reset, but a FlatVertex reference held across this call
// may not, since the array can move.
std::int32_t WorkingMesh::addVertex(const Vec3& position) {
    const auto index = static_cast<std::int32_t>(narrowed(vertices_.size()));
    FlatVertex v;
    v.position = position;
    v.faces = vertexFaces_.make(kVertexRoom);
    v.edges = vertexEdges_.make(kVertexRoom);
    vertices_.push_back(v);
    return index;
}

void WorkingMesh::markChanged(std::int32_t e) {
    FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
    if (edge.changed) return;
    // Listed before the flag is set: if the list cannot grow, the edge stays unmarked and can
    // still be listed later.
    changedEdges_.push_back(e);
    edge.changed = true;
}

// Keeps irregularEdges_ in step with one edge's face count. Going from 1 to 2 takes one off, 2 to
// 3 or 2 to 1 adds one, and 0 to 1 changes nothing because both counts are irregular.
void WorkingMesh::countFaces(std::size_t before, std::size_t after) {
    if (before == 2 && after != 2) ++irregularEdges_;
    if (before != 2 && after == 2) --irregularEdges_;
}

// a is used as an index unchecked, so it must be a vertex number; b is only compared.
std::int32_t WorkingMesh::findEdge(std::int32_t a, std::int32_t b) const {
    for (const std::int32_t e : vertexEdges_.items(vertices_[static_cast<std::size_t>(a)].edges)) {
        const FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
        if ((edge.from == a && edge.to == b) || (edge.from == b && edge.to == a)) return e;
    }
    return -1;
}

std::int32_t WorkingMesh::findOrCreateEdge(std::int32_t from, std::int32_t to) {
    if (const std::int32_t found = findEdge(from, to); found != -1) return found;
    std::int32_t e;
    if (!freeEdges_.empty()) {
        e = freeEdges_.back();
        FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
        IndexRuns::Run faces = edge.faces; // the room is kept
        faces.count = 0;
        // A fresh record clears the flags and cached answers of the edge that had this number
        // before. With changed false again, the number can enter changedEdges_ a second time.
        edge = FlatEdge();
        edge.faces = faces;
        edgeList_.append(e);
        freeEdges_.pop_back();
    } else {
        e = static_cast<std::int32_t>(narrowed(edges_.size()));
        FlatEdge edge;
        edge.faces = edgeFaces_.make(kEdgeRoom);
        edges_.push_back(edge);
        edgeList_.append(e);
    }
    ++irregularEdges_; // no face yet
    FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
    edge.from = from;
    edge.to = to;
    edge.lengthSquared = squaredDistance(from, to);
    return e;
}

void WorkingMesh::removeEdge(std::int32_t e) {
    FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
    if (edge.faces.count != 0) throw InternalError("flat mesh: removing an edge that still has faces");
    if (!vertexEdges_.eraseFirst(vertexAt(edge.from).edges, e))
        throw InternalError("flat mesh: edge missing at its from vertex");
    if (!vertexEdges_.eraseFirst(vertexAt(edge.to).edges, e))
        throw InternalError("flat mesh: edge missing at its to vertex");
    edgeList_.remove(e);
    // An edge without faces counts as irregular, so its departure takes one off. An edge losing
    // both its faces goes 2 to 1 (one more), 1 to 0 (no change), then here (one less): the total
    // is back where it was.
    --irregularEdges_;
    freeEdges_.push_back(e);
}

// Makes the vertex's normal due for recomputation and marks all its registered edges changed,
// including those that are not sides of the new face.
void WorkingMesh::invalidateVertex(std::int32_t index) {
    FlatVertex& v = vertexAt(index);
    ++v.faceRevision;
    v.normalValid = false;
    for (const std::int32_t e : vertexEdges_.items(v.edges)) {
        markChanged(e);
    }
}

std::int32_t WorkingMesh::addFace(std::int32_t a, std::int32_t b, std::int32_t c) {
    // vertexAt checks each corner here, before any array is touched, so a bad index throws with
    // the mesh unchanged.
    const Vec3 pa = vertexAt(a).position;
    const Vec3 pb = vertexAt(b).position;
    const Vec3 pc = vertexAt(c).position;

    // A removal allocates nothing but its line in the removed-face list, taken before
    // it changes anything: the free stacks have room for every record (grown by
    // doubling, not one record at a time).
    roomFor(freeEdges_, edges_.size() + 3);
    roomFor(freeFaces_, faces_.size() + 1);
    addedFaces_.push_back(-1);
    // A wrapped serial would break the face list's order and could no longer tell apart successive
    // faces under one number.
    if (faceSerial_ == std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    FlatFace face;
    face.a = a;
    face.b = b;
    face.c = c;
    face.listed = true;
    face.serial = ++faceSerial_;
    std::int32_t f;
    if (!freeFaces_.empty()) {
        f = freeFaces_.back();
        freeFaces_.pop_back();
        faces_[static_cast<std::size_t>(f)] = face;
        faceNormals_[static_cast<std::size_t>(f)] = normalized(cross(pb - pa, pc - pa));
    } else {
        f = static_cast<std::int32_t>(narrowed(faces_.size()));
        faceNormals_.push_back(normalized(cross(pb - pa, pc - pa)));
        faces_.push_back(face);
    }
    addedFaces_.back() = f;
    ++faceCount_;

    const std::int32_t sides[3][2] = {{b, c}, {c, a}, {a, b}};
    for (int k = 0; k < 3; ++k) {
        const std::int32_t e = findOrCreateEdge(sides[k][0], sides[k][1]);
        faces_[static_cast<std::size_t>(f)].edges[k] = e;
        // Taken only after findOrCreateEdge, which can grow edges_ and so move the records.
        FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
        edgeFaces_.push(edge.faces, f);
        countFaces(edge.faces.count - 1, edge.faces.count);
        edge.notSliverIn = 0;
        markChanged(e);
    }
    const std::int32_t bc = faces_[static_cast<std::size_t>(f)].edges[0];
    const std::int32_t ca = faces_[static_cast<std::size_t>(f)].edges[1];
    const std::int32_t ab = faces_[static_cast<std::size_t>(f)].edges[2];

    FlatVertex& va = vertexAt(a);
    vertexFaces_.push(va.faces, f);
    // A side shared with a neighbouring face is already listed at this corner, hence pushOnce; a
    // duplicate would survive removeEdge, which erases a single occurrence.
    vertexEdges_.pushOnce(va.edges, ca);
    vertexEdges_.pushOnce(va.edges, ab);
    FlatVertex& vb = vertexAt(b);
    vertexFaces_.push(vb.faces, f);
    vertexEdges_.pushOnce(vb.edges, ab);
    vertexEdges_.pushOnce(vb.edges, bc);
    FlatVertex& vc = vertexAt(c);
    vertexFaces_.push(vc.faces, f);
    vertexEdges_.pushOnce(vc.edges, bc);
    vertexEdges_.pushOnce(vc.edges, ca);

    // Comes after the registration above, because invalidateVertex reaches edges through the
    // vertex's list.
    invalidateVertex(a);
    invalidateVertex(b);
    invalidateVertex(c);
    return f;
}

void WorkingMesh::removeFace(std::int32_t f) {
    if (f < 0 || static_cast<std::size_t>(f) >= faces_.size() || !faces_[static_cast<std::size_t>(f)].listed)
        throw InternalError("flat mesh: removing a face that is not in the mesh");
    FlatFace& face = faces_[static_cast<std::size_t>(f)];
    removedFaces_.push_back({f, face.serial, face.a, face.b, face.c}); // before any change
    if (!vertexFaces_.eraseFirst(vertexAt(face.a).faces, f))
        throw InternalError("flat mesh: face missing at its corner a");
    if (!vertexFaces_.eraseFirst(vertexAt(face.b).faces, f))
        throw InternalError("flat mesh: face missing at its corner b");
    if (!vertexFaces_.eraseFirst(vertexAt(face.c).faces, f))
        throw InternalError("flat mesh: face missing at its corner c");
    // Only the revisions move. The corners' cached normals stay in use until a face is added
    // there, and their edges other than this face's sides are not marked changed.
    ++vertexAt(face.a).faceRevision;
    ++vertexAt(face.b).faceRevision;
    ++vertexAt(face.c).faceRevision;
    for (const std::int32_t e : face.edges) {
        FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
        if (!edgeFaces_.eraseFirst(edge.faces, f)) throw InternalError("flat mesh: face missing at its edge");
        countFaces(edge.faces.count + 1, edge.faces.count);
        edge.notSliverIn = 0;
        // Marked before a possible removal, so changedEdges_ can hold numbers of edges that no
        // longer exist; edgeList_ tells whether a number is still listed.
        markChanged(e);
        if (edge.faces.count == 0) removeEdge(e);
    }
    face.listed = false;
    freeFaces_.push_back(f);
    --faceCount_;
}

// With faces (1, 2, 3) and (2, 1, 4) on edge 1-2, excluding 3 skips the first and returns 4 with
// the second face. Passing -1 excludes nothing, since a face without such a corner is skipped
// anyway.
WorkingMesh::Opposite WorkingMesh::oppositeVertex(std::int32_t e, std::int32_t exclude) const {
    const FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
    for (const std::int32_t f : edgeFaces_.items(edge.faces)) {
        const std::int32_t corner = cornerOffEdge(faces_[static_cast<std::size_t>(f)], edge);
        if (corner != -1 && corner != exclude) return {corner, f};
    }
    return {};
}

const Vec3& WorkingMesh::vertexNormal(std::int32_t index) {
    FlatVertex& v = vertexAt(index);
    if (v.normalValid) return v.normal;
    Vec3 n;
    if (v.faces.count != 0) {
        // Each face weighs the same whatever its area. Unit normals (0, 0, 1) and (1, 0, 0)
        // average to (0.5, 0, 0.5), which is scaled to about (0.707, 0, 0.707); normals that
        // cancel exactly leave zero, which is not divided.
        for (const std::int32_t f : vertexFaces_.items(v.faces)) n += faceNormals_[static_cast<std::size_t>(f)];
        n = divided(n, static_cast<double>(v.faces.count));
        const double squared = squaredLength(n);
        if (squared != 0.0) n = divided(n, std::sqrt(squared));
    }
    v.normal = n;
    v.normalValid = true;
    return v.normal;
}

double WorkingMesh::normalAgreement(std::int32_t e) {
    const FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
    const Vec3& from = vertexNormal(edge.from);
    const Vec3& to = vertexNormal(edge.to);
    return dot(from, to);
}

// The first answer is kept in the record and is not renewed here when faces nearby come or go.
bool WorkingMesh::nearBoundary(std::int32_t e) {
    FlatEdge& edge = edges_[static_cast<std::size_t>(e)];
    if (edge.boundaryKnown) return edge.nearBoundary;
    bool near = false;
    // While every edge has two faces none near this one has another count.
    if (irregularEdges_ != 0) {
        // Looks at every side of every face around both ends, so a side opposite an end counts
        // too, and so does one with three or more faces.
        for (const std::int32_t end : {edge.from, edge.to}) {
            for (const std::int32_t f : vertexFaces(end)) {
                for (const std::int32_t side : faces_[static_cast<std::size_t>(f)].edges)
                    if (edges_[static_cast<std::size_t>(side)].faces.count != 2) near = true;
                if (near) break;
            }
            if (near) break;
        }
    }
    edge.nearBoundary = near;
    edge.boundaryKnown = true;
    return near;
}

void WorkingMesh::listedFaces(std::vector<std::int32_t>& out, std::vector<std::int32_t>& bySerial) const {
    // Sorts by placing each face at its serial, so the cost follows all faces added since reset,
    // not just those left. If face 0 (serial 1) is removed and its number returns with serial 3
    // while face 1 has serial 2, bySerial is {-1, -1, 1, 0} and out is {1, 0}.
    bySerial.assign(static_cast<std::size_t>(faceSerial_) + 1, -1);
    for (std::size_t f = 0; f < faces_.size(); ++f)
        if (faces_[f].listed) bySerial[faces_[f].serial] = static_cast<std::int32_t>(f);
    out.clear();
    out.reserve(faceCount_);
    for (const std::int32_t f : bySerial)
        if (f >= 0) out.push_back(f);
}

std::size_t WorkingMesh::heldBytes() const {

    return vertices_.capacity() * sizeof(FlatVertex) + faces_.capacity() * sizeof(FlatFace) + faceNormals_.capacity() * sizeof(Vec3) +
           edges_.capacity() * sizeof(FlatEdge) + (freeEdges_.capacity() + freeFaces_.capacity() + addedFaces_.capacity()) * 4 +
           removedFaces_.capacity() * sizeof(RemovedFace) + changedEdges_.capacity() * 4 +
           (vertexFaces_.size() + vertexEdges_.size() + edgeFaces_.size()) * 4 + edgeList_.slotCount() * 8;
}

} // namespace orvenna
