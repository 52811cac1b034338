#pragma once

#include <cstdint>
#include <vector>

#include "field/shape.h"
#include "maps/raster_map.h"
#include "maps/warp_map.h"
#include "skeleton/sphere_field.h"

namespace orvenna {

// The first node of every stroke's chain: the rounded solid of one closed outline in
// its own frame (outline in the plane z = 0, solid symmetric about it except where
// painted relief pushes a side in or out). Its field is the blended field of the
// outline's skeleton spheres, read through a warp that moves the field's silhouette
// onto the outline. Final: its build reads its own field directly (BuiltReader), which
// is what Shape::sample gives only while no kind derived from it overrides the field.
class BlobShape final : public Shape {
public:
    // Empty stroke, warp and relief reset, colour 0.8 grey, both relief factors 0.025.
    BlobShape();

    // Builds skeleton, warp and the final surface at once when nothing is built (the
    // preview and the final surface of a blob are the same); otherwise nothing.
    void build(ShapeLevel level) override;
    // -0.5 farther than 2 cells outside the box; otherwise the sphere field minus 0.5 at
    // the warped (x, y) and the relief-shifted |z|.
    double valueAt(const Vec3& p) override;
    void colourAt(const Vec3& p, double& r, double& g, double& b) override;
    void colourAtCell(std::int32_t i, std::int32_t j, std::int32_t k, double& r, double& g, double& b) override;
    // The skeleton centres and, for each weight w, sqrt(w) (0.6111111111111112 * r).
    void exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii) override;

    // Replaces the outline (points in drawing order, closed implicitly), sizes the relief
    // raster to the outline at 256 pixels per unit (at least 4 x 4, multiples of 4) and
    // carries painted relief over onto it; invalidates. A raster that would pass the
    // work limit is refused (WorkLimitExceeded) before anything changes; any other
    // failure also leaves the blob as it was.
    virtual void setStroke(const std::vector<Vec3>& points);
    // Replaces out by a copy of the outline.
    virtual void stroke(std::vector<Vec3>& out) const;

    std::int32_t reliefWidth() const { return relief_.width(); }
    std::int32_t reliefHeight() const { return relief_.height(); }
    // values holds reliefWidth() * reliefHeight() floats, row by row (x + y * W).
    void setReliefValues(const float* values);
    // out receives reliefWidth() * reliefHeight() floats: the relief, with 2.0 written
    // at every outline point where the painted value is below 0.005 in magnitude.
    void reliefImage(float* out) const;
    float frontRelief() const { return frontRelief_; }
    float backRelief() const { return backRelief_; }
    // A change below 1e-7 (or a non-finite value) is ignored; a real one invalidates.
    void setFrontRelief(float f);
    void setBackRelief(float f);
    // Whether any relief value has been painted.
    bool hasRelief() const { return !relief_.isLazy(); }

    // Whether the built field is monotone along every lattice column (the
    // polygoniser's LatticeField::monotoneColumns): no relief moves |z| (the raster
    // unpainted with the default 0, finite factors), every centre lies at z = 0 and the
    // box (grown by the 2 cells of valueAt) holds z = 0. Then the field at (x, y, z) is
    // the sum, in order, of terms that never grow with |z| (d^2 = (dx^2 + dy^2) + z^2
    // never shrinks, and each rounded step is monotone), read at the same warped
    // (x, y) all along a column, and -0.5 (below every sum) outside the box.
    bool columnsMonotone() const;
    // Both hold when columnsMonotone does (centre 0): the field is monotone in z on
    // either side of 0 for any (x, y), on the lattice or not.
    bool unimodalInDepth() override;
    bool layerCentre(double& centre) override;
    // Built: its field reads only what the build made (skeleton grid, warp, relief).
    bool prepareConcurrentReads() override;

    // How build projects the outline's samples onto the unwarped field: by default
    // reading its field directly, the three difference reads of a direction at once,
    // on the call's threads (threadCount); plain: one sample after another through
    // Shape::sample on the calling thread (the oracle of the tests). The targets, and
    // so everything built from them, are the same bit for bit.
    void setPlainOutlineProjection(bool plain) { plainProjection_ = plain; }

    const std::vector<Vec3>& centres() const { return centres_; }
    const std::vector<float>& weights() const { return weights_; }

protected:
    // The memo keeps the outline, the skeleton, the warp and the relief factors; the
    // relief raster (which can be large) only for a settings change.
    std::unique_ptr<ShapeMemo> saveState(ShapeChange change) override;
    void extendState(ShapeMemo& memo, ShapeChange change) override;
    void restoreState(ShapeMemo& memo) noexcept override;

private:
    // Reads the field as Shape::sample does while the blob builds (level_ raised, the
    // sample memo paused): at the lattice node when p snaps to one, else at p.
    struct BuiltReader;
    struct LatticeCoordinates {
        std::int32_t first = 0;
        std::vector<double> nodes;
    };
    static LatticeCoordinates latticeCoordinates(const Box3& box, std::int32_t resolution);
    // Whether p lies within 2 cells of the box (grown(box_, 2 / resolution).contains(p)),
    // and then the point at which valueAt reads the sphere field for p.
    bool fieldPoint(const Vec3& p, Vec3& q) const;
    // The first half of fieldPoint: whether p lies within 2 cells of the box.
    bool inReach(const Vec3& p) const;
    // The second half: the point read for p with the relief value and the warp's
    // offsets at p.
    Vec3 fieldPointWith(const Vec3& p, double relief, double warpX, double warpY) const;
    // targets[i] = projectToSurface of samples[i] at the lattice resolution.
    void projectSamples(const std::vector<Vec3>& samples, std::vector<Vec3>& targets);

    std::vector<Vec3> stroke_;
    WarpMap warp_;
    std::vector<Vec3> centres_;
    std::vector<float> weights_;
    // centres_ and weights_ sorted by the reach of their bumps: the field read at a
    // point (the same sum as sphereFieldLevel of both arrays).
    SphereFieldGrid field_;
    float colour_[3] = {0.8f, 0.8f, 0.8f};
    RasterMap relief_;
    float frontRelief_ = 0.025f;
    float backRelief_ = 0.025f;
    bool plainProjection_ = false;
};

} // namespace orvenna
