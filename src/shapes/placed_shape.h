#pragma once

#include <cstdint>
#include <vector>

#include "field/shape.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"

namespace orvenna {

// Puts a stroke's solid (its input, in the chains of the scene a blob) into the scene:
// turns it by the view orientation, moves and stretches it along its depth axis, tilts
// that depth across the outline and widens its middle into a flat band. Carries the
// object's colour. Setters ignore changes below their tolerance and refuse values that
// would make the field undefined (non-finite values, a depth scale of 0).
class PlacedShape : public Shape {
public:
    PlacedShape();

    void build(ShapeLevel level) override;
    double valueAt(const Vec3& p) override;
    // The field at a lattice node, read from the lattice cache that covers the box of
    // the current surface (made on first use, each entry computed when first read,
    // single precision). Inside a SampleMemoScope an empty cache stays empty: the
    // node's entry is computed alone.
    double valueAtCell(std::int32_t i, std::int32_t j, std::int32_t k) override;
    // Unrotated, untilted, with a positive finite depth scale, a finite offset and a
    // thickness of at least 0, over an input unimodal in depth: depth z reads the input
    // at a depth that never decreases with z, not below 0 from the first layer where
    // h k - offset is not below 0 upwards and not above 0 under it. The centre is the
    // offset.
    bool layerCentre(double& centre) override;
    // Built, over an input that is ready too, with the lattice cache made (a cache
    // that is not made, past the work limit, is tried again at every read: not ready).
    // Entries are then computed by whichever thread reads them first (two threads may
    // both compute one; they store the same value).
    bool prepareConcurrentReads() override;
    void setResolution(std::int32_t n) override;
    void releaseCaches() override;
    void colourAt(const Vec3& p, double& r, double& g, double& b) override;
    void colourAtCell(std::int32_t i, std::int32_t j, std::int32_t k, double& r, double& g, double& b) override;
    // The input's spheres with every centre c moved to
    // rotate(conjugate(orientation), (c.x, c.y, c.z * depthScale + depthOffset)).
    void exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii) override;

    virtual void setInput(Shape* shape);
    virtual Shape* input() const { return input_; }
    // The depth shift at q (in the shape's own frame): 0 without tilt, otherwise
    // tiltX * (q.x - c.x) + tiltY * (q.y - c.y) + c.z * (tiltX^2 + tiltY^2) for the
    // centre c of the input's box (computed through two cross products).
    virtual double tilt(const Vec3& q);
    virtual void setDepthOffset(double x);
    virtual void setDepthScale(double x);
    virtual double depthOffset() const { return depthOffset_; }
    virtual double depthScale() const { return depthScale_; }
    virtual void setTiltX(double x);
    virtual void setTiltY(double x);
    virtual double tiltX() const { return tilt_.x; }
    virtual double tiltY() const { return tilt_.y; }
    virtual Quaternion orientation() const { return orientation_; }
    virtual void setOrientation(const Quaternion& q);
    // Stores max(x, 0).
    virtual void setThickness(double x);
    virtual double thickness() const { return thickness_; }
    virtual void setColour(double r, double g, double b);
    virtual void colourFloats(float& r, float& g, float& b) const;
    void colour(double& r, double& g, double& b) const;

    // The lattice cache, for tests: node counts (0 when not built) and values.
    const std::vector<float>& latticeCache() const { return cache_; }

protected:
    std::unique_ptr<ShapeMemo> saveState(ShapeChange change) override;
    void restoreState(ShapeMemo& memo) noexcept override;

private:
    void dropCache() noexcept;
    void fillCache();
    // What the first read of valueAtCell does with an empty cache outside the memo:
    // makes it (fillCache, the memo paused), dropping it again when that fails.
    void makeCache();
    // The entry of node (i, j, k) as the node's own sample at its point gives it with
    // the cache bypassed, in single precision (the memo not in use).
    double entryValue(std::int32_t i, std::int32_t j, std::int32_t k);
    // The node index ranges the cache covers (imin, jmin, kmin, imax, jmax, kmax) for the
    // current box, and (when nodes is given) its node count; false when the cache would
    // stay empty or is not made: an index beyond the lattice bound, or more nodes than
    // the work limit allows.
    bool cacheExtent(std::int32_t extent[6], std::int64_t* nodes = nullptr) const;
    // What valueAtCell answers once the cache is filled, computed for the one node
    // without filling it.
    double uncachedCellValue(std::int32_t i, std::int32_t j, std::int32_t k);
    // The tolerance setter: nothing below bound (or for a non-finite value); otherwise
    // drop the cache, invalidate, store.
    void setWithTolerance(double& field, double value, double bound);

    Shape* input_ = nullptr;
    Quaternion orientation_;
    double depthOffset_ = 0.0;
    double depthScale_ = 1.0;
    Vec3 tilt_{0.0, 0.0, 1.0};
    double thickness_ = 0.0;
    double colour_[3] = {0.8, 0.8, 0.8};
    std::vector<float> cache_;
    // Per entry of cache_: 1 once computed. Entries and flags are read and written
    // atomically, so that threads may fill them at once.
    std::vector<std::uint8_t> cached_;
    std::int32_t ni_ = 0, nj_ = 0, nk_ = 0;
    std::int32_t imin_ = 0, jmin_ = 0, kmin_ = 0, imax_ = 0, jmax_ = 0, kmax_ = 0;
};

} // namespace orvenna
