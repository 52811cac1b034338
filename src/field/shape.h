#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "geometry/box3.h"
#include "geometry/vec3.h"
#include "field/shape_journal.h"
#include "mesh/display_mesh.h"

namespace orvenna {

// How much of a node's surface is built: nothing, the quick preview, or the surface
// polygonised from the node's own field. Compared by value.
using ShapeLevel = std::int32_t;
inline constexpr ShapeLevel kLevelNothing = 0;
inline constexpr ShapeLevel kLevelPreview = 1;
inline constexpr ShapeLevel kLevelFinal = 2;

// Lattice cells per unit length of a node after construction.
inline constexpr std::int32_t kDefaultResolution = 40;

class Shape;

// The layers lo .. hi (both included) of one lattice column.
struct LayerSpan {
    std::int32_t lo, hi;
};

// The state of a node that a journal (ShapeJournal) keeps while an operation runs:
// what Shape itself holds; each kind adds its own fields in a derived memo.
struct ShapeMemo {
    virtual ~ShapeMemo() = default;
    ShapeLevel level = kLevelNothing;
    DisplayMesh mesh;
    Box3 box;
    std::int32_t resolution = kDefaultResolution;
    bool holdsSettings = false; // whether the kind's settings are kept as well
};

// Raised when a node's final surface comes out empty although its preview was not,
// where nothing but a degenerate placement explains it (a placed solid squeezed below
// the lattice, a union of solids that all vanished); a difference or an intersection
// that leaves nothing is a result, not this failure.
class VanishedSurface : public std::runtime_error {
public:
    VanishedSurface() : std::runtime_error("the final surface vanished although the preview had one") {}
};

// While one lives, Shape::sample memoises: each node keeps the last point it was
// sampled at (its exact bits) and the value it gave, and answers a sample of the same
// point from it. The colour lookup of a vertex samples each node of a history many
// times at that one point; with the memo each node evaluates it once. Every memoised
// value is forgotten when a scope begins or ends, at every build and invalidation of
// any node and whenever a node's own cache changes (Shape::forgetSamples); during a
// build or a cache fill (SampleMemoPause) the memo is neither read nor written. Scopes
// nest. Not for use by more than one thread.
class SampleMemoScope {
  public:
    SampleMemoScope();
    ~SampleMemoScope();
    SampleMemoScope(const SampleMemoScope&) = delete;
    SampleMemoScope& operator=(const SampleMemoScope&) = delete;
};

// Turns the sample memo off while it lives and forgets every memoised value at both
// ends: for work during which a node's field is being changed (its build, the fill of
// its cache).
class SampleMemoPause {
  public:
    SampleMemoPause();
    ~SampleMemoPause();
    SampleMemoPause(const SampleMemoPause&) = delete;
    SampleMemoPause& operator=(const SampleMemoPause&) = delete;
};

// A point closer than this to a lattice node on every axis is read at the node.
inline constexpr double kLatticeSnap = 1e-7;

// The lattice node (i, j, k) nearest to p on a lattice of resolution cells per unit
// (each coordinate times resolution, rounded half away from zero), and whether p lies
// strictly within kLatticeSnap of it on all three axes, where sample and the colour lookups
// read the node instead of the point. Inside a SampleMemoScope the answer for the last
// point and resolution is kept: the colour lookup of a vertex asks for it at every
// node of a history.
bool snapToLattice(const Vec3& p, std::int32_t resolution, std::int32_t& i, std::int32_t& j, std::int32_t& k);

// Whether a SampleMemoScope is open and no SampleMemoPause: the memo is in use.
bool sampleMemoActive();

// Change callback: called with the notifying shape and the opaque pointer that was
// registered together with the callback.
using ShapeObserver = void (*)(Shape* source, void* data);

// A node of the implicit-field network: a scalar field (positive inside, zero on the
// surface, negative outside; -0.5 everywhere for the base node), the surface built from
// it at the current level, the box of that surface and a colour at every point.
// Surfaces are built lazily by ensureLevel; invalidate drops them. Observers are told
// about both. A node owns neither its observers nor its inputs.
//
// Derived nodes override build (and the field and colour operations); a build may set
// level_ to a temporary value while it samples its own field and fills mesh_ and box_,
// and must put level_ back before it returns. A build that throws leaves the node
// without a surface (level 0), its observers told; an open ShapeJournal then puts it
// back as it was before the call.
class Shape {
  public:
    // Empty mesh, reset box, no observers, resolution 40, level 0.
    Shape();
    // Releases the observer arrays and the mesh. Does not unregister from inputs: the
    // owner disconnects a chain's inputs before it destroys the chain.
    virtual ~Shape();

    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // ensureLevel(1), then the surface at the current level. The reference stays valid
    // for the life of the node; its contents change with every build and invalidate.
    virtual DisplayMesh& mesh();
    // ensureLevel(1), then a copy of the box of the surface.
    virtual Box3 bounds();
    // Builds the given level of the surface; the base node builds nothing.
    virtual void build(ShapeLevel level);
    // The field at a point in world units; -0.5 for the base node.
    virtual double valueAt(const Vec3& p);
    // The field at lattice node (i, j, k): valueAt((1/resolution) * i, ... * j, ... * k).
    virtual double valueAtCell(std::int32_t i, std::int32_t j, std::int32_t k);
    // Builds every level above the current one up to n, in turn, then tells every
    // observer once. Nothing happens (and nobody is told) when level >= n. When a build
    // throws, the node is left without a surface (box reset, mesh empty, level 0), its
    // observers are told, and the exception propagates.
    virtual void ensureLevel(ShapeLevel n);
    // ensureLevel(1), then the field at p: read at the nearest lattice node through
    // sampleCell when p lies strictly within kLatticeSnap of it on all three axes, otherwise
    // evaluated by valueAt. Inside a SampleMemoScope a repeated point is answered from
    // the memo.
    virtual double sample(const Vec3& p);
    // ensureLevel(1), then valueAtCell(i, j, k).
    virtual double sampleCell(std::int32_t i, std::int32_t j, std::int32_t k);
    // Lattice cells per unit length.
    virtual std::int32_t resolution() const;
    // A different n is stored and invalidate(true) follows; the same n does nothing.
    virtual void setResolution(std::int32_t n);
    // Drops the node's caches; the base node has none.
    virtual void releaseCaches();
    // Drops the surface (box reset, mesh cleared, level 0) and tells every observer.
    // With deep false a node at level 0 does nothing; with deep true releaseCaches runs
    // first and the observers are told even at level 0.
    virtual void invalidate(bool deep);
    // The highest level built so far.
    virtual ShapeLevel level() const;
    // Replaces the input pointer at *inputSlot (a field of the derived node) by
    // newInput: unregisters from the old input, registers inputChanged with the new
    // one and gives it this node's resolution, then invalidate(false). The same pointer
    // again does nothing. The input is borrowed. Everything that can fail comes before
    // the pointer changes: when it throws, the node still reads its former input.
    virtual void connectInput(Shape** inputSlot, Shape* newInput);
    // Registers (fn, data) at the end of the observer list; a pair already registered
    // is moved to the end, never held twice.
    virtual void addObserver(ShapeObserver fn, void* data);
    // Removes the first entry equal to (fn, data), keeping the order of the others;
    // an unknown pair does nothing.
    virtual void removeObserver(ShapeObserver fn, void* data);
    // ensureLevel(1), then the colour at p as doubles in 0..1; 0.8 grey for the base.
    virtual void colourAt(const Vec3& p, double& r, double& g, double& b);
    // ensureLevel(1), then the colour at lattice node (i, j, k); 0.8 grey for the base.
    virtual void colourAtCell(std::int32_t i, std::int32_t j, std::int32_t k, double& r, double& g,
                              double& b);
    // Replaces both arrays by the node's skeleton spheres (centres and radii of equal
    // length); the base node has none and empties them.
    virtual void exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii);

    // What the polygoniser may know of the node's lattice columns without reading
    // every node (LatticeField::knownColumns). Each answers for the node as it is
    // built now and reads nothing but fields.
    //
    // Whether, for every fixed (x, y), on the lattice or not, sample at (x, y, z)
    // never grows as z moves up from 0 nor as it moves down from 0 (a placement may
    // then move and stretch the depth and keep its columns unimodal); false for the
    // base node.
    virtual bool unimodalInDepth();
    // Whether, for every fixed (x, y), on the lattice or not, with h = 1 / resolution,
    // sample at (x, y, h k) and (on the lattice) sampleCell, as floats, never grow as k
    // moves up from the first layer where h k - centre is not below 0, nor as k moves
    // down from the layer below that one; and whether reading changes nothing that
    // another reading depends on. Then centre is set. False for the base node.
    virtual bool layerCentre(double& centre);
    // Whether insideLayers answers for every column: by default, layerCentre.
    virtual bool knowsInsideLayers();
    // Appends to out the layers of column (i, j) within k0 .. k1 at which
    // sampleCell(i, j, k) as a float is not below 0 (with above, the layers where it
    // is above 0), as sorted spans with a gap between any two; by default found by two
    // searches from the centre that layerCentre gives. Only when knowsInsideLayers
    // holds (the caller checks it; a node without a layer centre throws InternalError).
    virtual void insideLayers(std::int32_t i, std::int32_t j, std::int32_t k0, std::int32_t k1,
                              std::vector<LayerSpan>& out, bool above);

    // Readies the node and every node it reads for sampleCell from several threads at
    // once, and says whether that is safe: true when every such node is built (level
    // at least 1), the sample memo is not in use and each node's reads change nothing
    // that another thread's reads depend on (a cache the first read would make is
    // made here). Then, until something changes a node, concurrent sampleCell calls
    // (of any nodes, even the same one) each return what they return on one thread.
    // False (the base node and kinds that do not say otherwise): read from one thread.
    virtual bool prepareConcurrentReads();

    // The callback that connectInput registers with an input: when data is not null it
    // is the reading node, which is invalidated (not deeply).
    static void inputChanged(Shape* source, void* data);

    // Number of registered observers.
    std::size_t observerCount() const { return observerFunctions_.size(); }
    // The surface and its box as built so far, without building anything.
    const DisplayMesh& builtMesh() const { return mesh_; }
    const Box3& builtBox() const { return box_; }

  protected:
    // Calls every observer, in registration order, with (this, its data).
    void notifyObservers();
    // To be called before the node changes anything of its state for change: the open
    // journal, if any, records the node first (see ShapeJournal::noteChange).
    void willChange(ShapeChange change) { ShapeJournal::noteChange(*this, change); }

    // The journal's record of the node: a memo of the node's state for change (the
    // surface taken rather than copied for ShapeChange::surface); a settings change
    // adds the settings to a memo made earlier (extendState). restoreState gives the
    // node the recorded state again and drops its caches; it tells no observer. Kinds
    // with state of their own override all three and call the Shape versions.
    virtual std::unique_ptr<ShapeMemo> saveState(ShapeChange change);
    virtual void extendState(ShapeMemo& memo, ShapeChange change);
    virtual void restoreState(ShapeMemo& memo) noexcept;
    // Fills and restores the fields of ShapeMemo.
    void saveShapeState(ShapeMemo& memo, ShapeChange change);
    void restoreShapeState(ShapeMemo& memo) noexcept;
    // Forgets every memoised sample (of every node): for a derived node whose own
    // cache changed, so that its field may answer differently from now on.
    static void forgetSamples();

    ShapeLevel level_ = kLevelNothing;
    DisplayMesh mesh_;
    Box3 box_;
    std::int32_t resolution_ = kDefaultResolution;

  private:
    friend class ShapeJournal;

    std::vector<ShapeObserver> observerFunctions_;
    std::vector<void*> observerData_;
    ShapeJournal* journal_ = nullptr; // the journal holding this node's record, if any
    // The field at p as sample gives it, without the memo.
    double sampleOnce(const Vec3& p);

    // The last column's search results, the guesses for the next (insideLayers).
    std::int32_t upGuess_ = 0;
    std::int32_t downGuess_ = 0;

    // The memoised sample: valid while memoEpoch_ equals the memo's current epoch.
    Vec3 memoPoint_;
    double memoValue_ = 0.0;
    std::uint64_t memoEpoch_ = 0;
};

} // namespace orvenna
