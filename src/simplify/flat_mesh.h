#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/vec3.h"

namespace orvenna {

// Short lists of indices kept in one array: each list is a run of slots
// [offset, offset + count) with room for capacity. A list that outgrows its room
// moves to the end of the array with twice the room (its old slots stay unused until
// clear). Erasing keeps the order of the rest, so a list reads in order of addition.
class IndexRuns {
public:
    struct Run {
        std::uint32_t offset = 0;
        std::uint32_t count = 0;
        std::uint32_t capacity = 0;
    };

    void clear() noexcept { items_.clear(); }
    void reserve(std::size_t items) { items_.reserve(items); }
    std::size_t size() const { return items_.size(); }

    // A new empty list with room for capacity items.
    Run make(std::uint32_t capacity);

    std::span<const std::int32_t> items(const Run& run) const { return {items_.data() + run.offset, run.count}; }
    std::span<std::int32_t> items(const Run& run) { return {items_.data() + run.offset, run.count}; }
    std::int32_t back(const Run& run) const { return items_[run.offset + run.count - 1]; }

    // Appends value (moving the list when it is full).
    void push(Run& run, std::int32_t value) {
        if (run.count == run.capacity) grow(run);
        items_[run.offset + run.count++] = value;
    }
    // Appends value unless the list holds it already.
    void pushOnce(Run& run, std::int32_t value) {
        const std::int32_t* items = items_.data() + run.offset;
        for (std::uint32_t i = 0; i < run.count; ++i)
            if (items[i] == value) return;
        push(run, value);
    }
    // Removes the first occurrence of value, keeping the order of the rest; false when
    // the list does not hold it.
    bool eraseFirst(Run& run, std::int32_t value);

private:
    void grow(Run& run);
    std::vector<std::int32_t> items_;
};

// A vertex of the flat mesh. Vertices are only ever appended.
struct FlatVertex {
    Vec3 position;
    Vec3 normal;                    // cached vertex normal, current while normalValid
    IndexRuns::Run faces;           // faces using the vertex, in order of addition
    IndexRuns::Run edges;           // edges ending at the vertex, each once, in order of addition
    std::uint32_t faceRevision = 0; // counts every face added at or removed from the vertex
    bool normalValid = false;
};

// A triangle of the flat mesh. A removed face's number goes on a free stack and the
// next new face takes the latest one freed; the face list's order (the order of
// addition) is that of the faces' serial numbers.
struct FlatFace {
    std::int32_t a = -1, b = -1, c = -1; // corners, in the face's orientation
    std::int32_t edges[3] = {-1, -1, -1}; // its edges (b, c), (c, a), (a, b)
    std::uint32_t serial = 0;             // counts the faces added, this one included
    bool listed = false;                  // in the mesh (false once removed)
};

// An edge of the flat mesh, unique for its unordered pair (as the pointer mesh's
// MeshEdge, whose fields these are but for the agreement cache). Edge records are reused: a removed edge's number
// goes on a free stack and the next new edge takes the latest one freed.
// The fields are ordered so that the record is 48 bytes. The ends' normal agreement is
// not kept: it is the dot product of the ends' cached normals, which stay valid for as
// long as a kept agreement would (a face added at an end renews both).
struct FlatEdge {
    std::int32_t from = -1, to = -1; // ends, as the side that created it runs
    IndexRuns::Run faces;            // faces that have this edge as a side, in order of addition
    std::uint32_t notSliverIn = 0;
    double lengthSquared = 0.0;
    std::uint32_t refusedFromRevision = 0;
    std::uint32_t refusedToRevision = 0;
    bool boundaryKnown = false;
    bool nearBoundary = false;
    bool changed = false;
    bool collapseRefused = false;
};

// An ordered list of edge numbers in an array of slots (see SlotList: appending fills
// the next slot, removing empties one, the order is replaced as a whole).
class EdgeSlots {
public:
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

    void clear() noexcept;
    std::size_t count() const { return count_; }
    void append(std::int32_t edge);
    void remove(std::int32_t edge);
    std::uint32_t slotOf(std::int32_t edge) const {
        if (edge < 0 || static_cast<std::size_t>(edge) >= slotOf_.size()) return kNoSlot;
        return slotOf_[static_cast<std::size_t>(edge)];
    }
    bool contains(std::int32_t edge) const { return slotOf(edge) != kNoSlot; }
    // The first edge, or -1 when the list is empty.
    std::int32_t first() const {
        while (head_ < slots_.size() && slots_[head_] < 0) ++head_;
        return head_ < slots_.size() ? slots_[head_] : -1;
    }
    std::size_t slotCount() const { return slots_.size(); }
    std::int32_t at(std::size_t slot) const { return slots_[slot]; }
    const std::vector<std::int32_t>& slots() const { return slots_; }
    // Replaces the order by order, which holds every edge of the list once and no empty
    // slot (the caller guarantees it).
    void assign(std::vector<std::int32_t>& order);

private:
    std::vector<std::int32_t> slots_;    // edge number, or -1 for an empty slot
    std::vector<std::uint32_t> slotOf_;  // by edge number
    mutable std::size_t head_ = 0;       // no edge lies before this slot
    std::size_t count_ = 0;
};

// The decimation's working mesh as flat arrays: every record is an index into a
// contiguous array, every adjacency list a run of one of three index arrays. Each
// operation does to the arrays what the same operation of the pointer mesh
// (adjacency_mesh.h) does to its records, in the same order, so that every order the
// decimation reads is the same:
// - a vertex's faces and an edge's faces read in order of addition (a removal keeps
//   the order of the rest);
// - the face list reads in order of addition (serial numbers ascending: listedFaces);
// - the edge list reads new edges in order of creation (appended), until the order is
//   replaced; a face creates its missing sides in the order (b, c), (c, a), (a, b), and
//   registers them at its corners only after all three are found or created;
// - a vertex's cached normal is computed when first read after a face was added at it
//   (not after a removal); an edge's agreement is read from its ends' normals, and its
//   near-boundary answer is computed when first read after the edge was created.
// Not copyable; one per decimation.
class WorkingMesh {
public:
    WorkingMesh() = default;
    WorkingMesh(const WorkingMesh&) = delete;
    WorkingMesh& operator=(const WorkingMesh&) = delete;

    // Empties the mesh, keeping the arrays' memory; room for the given numbers.
    void reset(std::size_t vertices, std::size_t faces);

    std::int32_t addVertex(const Vec3& position);
    // As addFace of the pointer mesh. Throws InternalError when a corner is no vertex.
    std::int32_t addFace(std::int32_t a, std::int32_t b, std::int32_t c);
    // As removeFace of the pointer mesh. Throws InternalError when face is not listed.
    void removeFace(std::int32_t face);
    // The edge between a and b in either direction, searched in a's edges; -1 if none.
    std::int32_t findEdge(std::int32_t a, std::int32_t b) const;

    struct Opposite {
        std::int32_t vertex = -1;
        std::int32_t face = -1;
    };
    // The first face of edge whose corner off the edge differs from exclude, with that
    // corner; (-1, -1) when there is none.
    Opposite oppositeVertex(std::int32_t edge, std::int32_t exclude) const;

    const Vec3& vertexNormal(std::int32_t vertex);
    double normalAgreement(std::int32_t edge);
    bool nearBoundary(std::int32_t edge);

    double squaredDistance(std::int32_t a, std::int32_t b) const {
        return squaredLength(vertices_[static_cast<std::size_t>(a)].position -
                             vertices_[static_cast<std::size_t>(b)].position);
    }

    std::size_t vertexCount() const { return vertices_.size(); }
    const FlatVertex& vertex(std::int32_t v) const { return vertices_[static_cast<std::size_t>(v)]; }
    const Vec3& position(std::int32_t v) const { return vertices_[static_cast<std::size_t>(v)].position; }
    std::span<const std::int32_t> vertexFaces(std::int32_t v) const {
        return vertexFaces_.items(vertices_[static_cast<std::size_t>(v)].faces);
    }
    const FlatFace& face(std::int32_t f) const { return faces_[static_cast<std::size_t>(f)]; }
    std::size_t faceSlots() const { return faces_.size(); } // face numbers in use or free
    // The listed faces in the face list's order (bySerial is scratch).
    void listedFaces(std::vector<std::int32_t>& out, std::vector<std::int32_t>& bySerial) const;
    // The numbers of the faces added since the list was last cleared, in order (a
    // number may since have been freed or taken again).
    std::vector<std::int32_t>& addedFaces() { return addedFaces_; }
    // A face removed since the list was last cleared: its number, serial and corners.
    struct RemovedFace {
        std::int32_t face;
        std::uint32_t serial;
        std::int32_t a, b, c;
    };
    // The faces removed since the list was last cleared, in order.
    std::vector<RemovedFace>& removedFaces() { return removedFaces_; }
    std::size_t faceCount() const { return faceCount_; }    // faces listed
    FlatEdge& edge(std::int32_t e) { return edges_[static_cast<std::size_t>(e)]; }
    const FlatEdge& edge(std::int32_t e) const { return edges_[static_cast<std::size_t>(e)]; }
    std::span<const std::int32_t> edgeFaces(std::int32_t e) const {
        return edgeFaces_.items(edges_[static_cast<std::size_t>(e)].faces);
    }

    EdgeSlots& edgeList() { return edgeList_; }
    const EdgeSlots& edgeList() const { return edgeList_; }
    // Edges whose changed flag was set, each once per setting (numbers may have been
    // freed or taken again since).
    std::vector<std::int32_t>& changedEdges() { return changedEdges_; }
    // Marks edge changed and lists it, unless it is marked already.
    void markChanged(std::int32_t edge);
    // Number of the latest sliver search; 0 after a reset.
    std::uint32_t& sliverSearch() { return sliverSearch_; }
    // Bytes the arrays hold (their capacity).
    std::size_t heldBytes() const;

private:
    FlatVertex& vertexAt(std::int32_t v) {
        if (v < 0 || static_cast<std::size_t>(v) >= vertices_.size()) vertexOutOfRange();
        return vertices_[static_cast<std::size_t>(v)];
    }
    [[noreturn]] static void vertexOutOfRange();
    std::int32_t findOrCreateEdge(std::int32_t from, std::int32_t to);
    void removeEdge(std::int32_t edge);
    void invalidateVertex(std::int32_t v);
    void countFaces(std::size_t before, std::size_t after);

    std::vector<FlatVertex> vertices_;
    std::vector<FlatFace> faces_;
    // By face number: unit (b - a) x (c - a), zero when degenerate (read only by the
    // vertex normals, so kept beside the faces' 32-byte records).
    std::vector<Vec3> faceNormals_;
    std::vector<std::int32_t> freeFaces_; // freed face numbers, the latest last
    std::vector<std::int32_t> addedFaces_;
    std::vector<RemovedFace> removedFaces_;
    std::uint32_t faceSerial_ = 0;
    std::vector<FlatEdge> edges_;
    std::vector<std::int32_t> freeEdges_; // freed edge numbers, the latest last
    IndexRuns vertexFaces_;
    IndexRuns vertexEdges_;
    IndexRuns edgeFaces_;
    EdgeSlots edgeList_;
    std::vector<std::int32_t> changedEdges_;
    std::size_t faceCount_ = 0;
    std::size_t irregularEdges_ = 0; // edges of the list with a face count other than 2
    std::uint32_t sliverSearch_ = 0;
};

} // namespace orvenna
