#include "shapes/blob_shape.h"

#include <cmath>

#include "geometry/box3.h"
#include "geometry/scalar.h"
#include "polygonise/polygonise.h"
#include "skeleton/contour_skeleton.h"
#include "skeleton/sphere_field.h"

namespace orvenna {

namespace {

// A single sphere's surface lies at this fraction of its skeleton radius.
constexpr double kRadiusFactor = 0.6111111111111112;
constexpr double kOutlineMark = 2.0;

// Relief raster size along one axis: 256 pixels per unit of the extent, truncated, at
// least 4, raised to a multiple of 4.
std::int32_t reliefSize(double extent) {
    std::int32_t n = truncToInt32(extent * 512 * 0.5);
    if (n < 4) n = 4;
    while (n % 4 != 0) ++n;
    return n;
}

} // namespace

BlobShape::BlobShape() = default;

void BlobShape::setStroke(const std::vector<Vec3>& points) {
    const RasterMap kept = relief_;
    stroke_ = points;
    relief_.reset();
    Box3 box;
    box.addPoints(points);
    box = scaledAboutCentre(box, 1.1, 1.1, 1.1);
    const std::int32_t w = reliefSize(box.max.x - box.min.x);
    const std::int32_t h = reliefSize(box.max.y - box.min.y);
    relief_.init(w, h, box, 0.0);
    if (!kept.isLazy()) relief_.resampleFrom(kept);
    invalidate(false);
}

void BlobShape::stroke(std::vector<Vec3>& out) const { out = stroke_; }

void BlobShape::build(ShapeLevel) {
    if (level_ != kLevelNothing) return;
    centres_.clear();
    weights_.clear();
    field_.clear();
    warp_.reset();

    std::vector<float> radii;
    buildContourSkeleton(stroke_, centres_, radii);

    Box3 box = sphereBounds(centres_, radii, 1.0);
    box.addPoints(stroke_);
    box = scaledAboutCentre(box, 1.3, 1.3, 1.3);
    box_ = grown(box, Vec3(0.0, 0.0, 0.1));

    weights_.reserve(radii.size());
    for (float r : radii) {
        const double s = kRadiusFactor * r;
        weights_.push_back(static_cast<float>(s * s));
    }
    field_.build(centres_, weights_);

    // The node samples its own field from here on: mark it built so that sample does
    // not recurse into ensureLevel.
    level_ = kLevelFinal;
    const std::size_t n = stroke_.size();
    std::vector<Vec3> samples;
    samples.reserve(2 * n);
    for (std::size_t j = 0; j < n; ++j) {
        samples.push_back(stroke_[j]);
        samples.push_back((stroke_[j] + stroke_[(j + 1) % n]) * 0.5);
    }
    // The warp is still empty: the targets lie on the silhouette of the unwarped field.
    std::vector<Vec3> targets;
    targets.reserve(samples.size());
    for (const Vec3& c : samples) targets.push_back(projectToSurface(*this, c, resolution_, centres_));
    warp_.build(samples, targets);
    polygoniseShape(*this, box_, mesh_);
    level_ = kLevelNothing;
}

double BlobShape::valueAt(const Vec3& p) {
    ensureLevel(kLevelPreview);
    const double m = 2.0 / resolution_;
    if (!grown(box_, Vec3(m, m, m)).contains(p)) return -0.5;
    const double h = relief_.lookup(p);
    double z = p.z;
    if (z > 0) {
        z = z - h * frontRelief_;
        if (z < 0) z = 0;
    } else {
        z = z + h * backRelief_;
        if (z > 0) z = 0;
    }
    z = absolute(z);
    const Vec3 warped = warp_.apply(Vec3(p.x, p.y, 0.0));
    return field_.level(Vec3(warped.x, warped.y, z));
}

void BlobShape::colourAt(const Vec3&, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    r = colour_[0];
    g = colour_[1];
    b = colour_[2];
}

void BlobShape::colourAtCell(std::int32_t, std::int32_t, std::int32_t, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    r = colour_[0];
    g = colour_[1];
    b = colour_[2];
}

void BlobShape::exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii) {
    centres = centres_;
    radii.clear();
    radii.reserve(weights_.size());
    for (float w : weights_) radii.push_back(static_cast<float>(std::sqrt(static_cast<double>(w))));
}

void BlobShape::setReliefValues(const float* values) {
    const std::size_t cells = static_cast<std::size_t>(relief_.width()) * static_cast<std::size_t>(relief_.height());
    // A value that is not a number (or infinite) carries no height: that pixel keeps
    // what it had.
    for (std::size_t i = 0; i < cells; ++i)
        if (std::isfinite(values[i])) relief_.setPixel(static_cast<std::int32_t>(i), values[i]);
    invalidate(false);
}

void BlobShape::reliefImage(float* out) const {
    RasterMap copy = relief_;
    for (const Vec3& s : stroke_)
        if (absolute(copy.lookup(s)) < 0.005) copy.writeAt(s, kOutlineMark);
    const std::size_t cells = static_cast<std::size_t>(copy.width()) * static_cast<std::size_t>(copy.height());
    for (std::size_t i = 0; i < cells; ++i) out[i] = static_cast<float>(copy.pixel(static_cast<std::int32_t>(i)));
}

void BlobShape::setFrontRelief(float f) {
    if (!std::isfinite(f) || absolute(static_cast<double>(f) - frontRelief_) < 1e-7) return;
    frontRelief_ = f;
    invalidate(false);
}

void BlobShape::setBackRelief(float f) {
    if (!std::isfinite(f) || absolute(static_cast<double>(f) - backRelief_) < 1e-7) return;
    backRelief_ = f;
    invalidate(false);
}

} // namespace orvenna
