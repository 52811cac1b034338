#pragma once

#include <cstdint>
#include <vector>

#include "field/point_memo.h"
#include "field/shape.h"
#include "geometry/vec3.h"

namespace orvenna {

// The set operation of a CombineShape, by its number (the C interface's combine mode
// is one of the first four).
enum class CombineMode : std::int32_t {
    unite = 0,      // max(fA, fB)
    intersect = 1,  // min(fA, fB)
    bMinusA = 2,    // max(-0.5, min(-fA, fB)): A carved out of B
    aMinusB = 3,    // max(-0.5, min(fA, -fB)): B carved out of A
    inputAOnly = 4, // fA
    inputBOnly = 5, // fB
};

// Joins two input fields by a set operation. Modes: 0 union max(fA, fB); 1 intersection
// min(fA, fB); 2 B minus A max(-0.5, min(-fA, fB)); 3 A minus B max(-0.5, min(fA, -fB));
// 4 A only; 5 B only; any other -0.5. A node with one input reads that input in modes
// 0 to 3. The preview shows both input surfaces; the final level polygonises the
// combined field. A union whose final surface comes out empty although an input's
// preview was not fails (VanishedSurface): its inputs vanished on the lattice.
class CombineShape : public Shape {
public:
    CombineShape();

    void build(ShapeLevel level) override;
    // ensureLevel(1), then the surface. A preview is made of the inputs' surfaces (A's,
    // then B's appended) only when it is first asked for here: until then the node
    // holds its box alone, so that a history of n strokes keeps n surfaces, not the
    // n (n + 1) / 2 that a copy in every node would make. The mesh made is the one a
    // copy at build time would have made, bit for bit (the inputs cannot change
    // without invalidating the node).
    DisplayMesh& mesh() override;
    // Inside a SampleMemoScope, a node that keeps its lookups answers a point it has
    // answered before from its PointMemo; otherwise as Shape::sample.
    double sample(const Vec3& p) override;
    // Forgets the kept lookups, then as Shape::invalidate.
    void invalidate(bool deep) override;
    double valueAt(const Vec3& p) override;
    double valueAtCell(std::int32_t i, std::int32_t j, std::int32_t k) override;
    // A column's inside layers follow from the inputs' as valueAtCell reads them (as
    // floats, rounding keeps the order and commutes with the sign): a single input's
    // own, the union of both for a union, their common layers for an intersection,
    // none where the value is the empty -0.5; a difference is not below 0 where the
    // kept input is not below 0 and the removed one not above 0 (and above 0 where the
    // kept one is above and the removed one below 0).
    bool knowsInsideLayers() override;
    void insideLayers(std::int32_t i, std::int32_t j, std::int32_t k0, std::int32_t k1,
                      std::vector<LayerSpan>& out, bool above) override;
    // Built, with the inputs that valueAtCell reads (by mode) ready too.
    bool prepareConcurrentReads() override;
    void setResolution(std::int32_t n) override;
    void releaseCaches() override;
    // The colour of the input whose own surface is nearer (the smaller absolute field
    // value); empty space (exactly -0.5) never wins.
    void colourAt(const Vec3& p, double& r, double& g, double& b) override;
    void colourAtCell(std::int32_t i, std::int32_t j, std::int32_t k, double& r, double& g, double& b) override;
    // The inputs' spheres (by mode); in modes 0 to 3 only those whose centre lies inside
    // the combined solid.
    void exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii) override;

    virtual void setInputA(Shape* shape);
    virtual void setInputB(Shape* shape);
    virtual Shape* inputA() const { return inputA_; }
    virtual Shape* inputB() const { return inputB_; }
    virtual void setMode(std::int32_t m);
    virtual std::int32_t mode() const { return mode_; }
    void setMode(CombineMode m) { setMode(static_cast<std::int32_t>(m)); }
    bool hasMode(CombineMode m) const { return mode() == static_cast<std::int32_t>(m); }

    // The mode table for two values.
    static double combine(std::int32_t mode, double fA, double fB);

    // Whether the node keeps its fields and colours per point (inside SampleMemoScopes)
    // from one gathering to the next, until it is built or invalidated. The scene turns
    // it on for the history nodes whose answers the next frame after an edit asks for
    // again; turning it off frees what was kept.
    void keepLookups(bool on);
    bool keepsLookups() const { return keepLookups_; }
    // Number of points with kept answers.
    std::size_t keptLookupCount() const { return kept_.size(); }
    // The bytes the kept answers take.
    std::size_t keptLookupBytes() const { return kept_.heldBytes(); }

protected:
    std::unique_ptr<ShapeMemo> saveState(ShapeChange change) override;
    void restoreState(ShapeMemo& memo) noexcept override;

private:
    // The colour lookup without the kept answers.
    void colourAtOnce(const Vec3& p, double& r, double& g, double& b);
    void forgetKept() noexcept;
    // At the preview level, leaves the copy of input's surface to be made (mesh);
    // otherwise copies it now.
    void deferPreviewOr(ShapeLevel level, Shape& input);
    // Makes the preview that build left to be made (mesh), charging its memory first.
    void makeDeferredPreview();
    // The surfaces a deferred preview is made of, in order: the inputs' own, those of
    // a deferred input expanded in turn. Builds nothing.
    static void previewParts(const CombineShape& node, std::vector<const DisplayMesh*>& parts);
    // Whether the surface of input (as mesh would give it) has no vertex, without
    // making a deferred preview.
    static bool surfaceHasNoVertex(Shape* input);
    // The input valueAtCell reads alone (nullptr for both or neither), and whether the
    // value is the empty -0.5 whatever the inputs.
    Shape* onlyInput() const;
    bool alwaysEmpty() const;

    // Scratch for the inputs' spans (insideLayers).
    std::vector<LayerSpan> spansA_, spansB_, spansC_;

    std::int32_t mode_ = 0;
    Shape* inputA_ = nullptr;
    Shape* inputB_ = nullptr;
    bool keepLookups_ = false;
    // The preview (level 1) is the inputs' surfaces, not made yet: mesh_ is empty.
    bool deferred_ = false;
    // The preview (level 1) is the inputs' surfaces, made or not.
    bool inputsPreview_ = false;
    PointMemo kept_;
    // Moves at every forgetKept, so that an answer computed while the node changed is
    // not kept.
    std::uint64_t keptGeneration_ = 0;
};

} // namespace orvenna
