/*
 * Reflects one input shape across an axis-aligned plane by moving points, not by computing a field
 * of its own. Value and colour queries carry the scene point to the input's side and ask the input
 * there; meshes, boxes and sphere centres come back through the same reflection. The setters
 * announce a change before storing it and invalidate the node afterwards. Field reads and builds
 * need an input to be connected.
 */
#include "shapes/mirror_shape.h"

#include <cmath>

#include "geometry/scalar.h"

namespace orvenna {

namespace {

// The settings a journal keeps for a mirror node.
struct MirrorMemo : ShapeMemo {
    float planeValue = 0.0f;
    std::int32_t axis = 2;
};

} // namespace

MirrorShape::MirrorShape() = default;

std::unique_ptr<ShapeMemo> MirrorShape::saveState(ShapeChange change) {
    auto memo = std::make_unique<MirrorMemo>();
    saveShapeState(*memo, change);
    memo->planeValue = planeValue_;
    memo->axis = axis_;
    return memo;
}

void MirrorShape::restoreState(ShapeMemo& memo) noexcept {
    restoreShapeState(memo);
    // The cast relies on the memo having come from this class's saveState.
    const auto& m = static_cast<const MirrorMemo&>(memo);
    planeValue_ = m.planeValue;
    axis_ = m.axis;
}

// The reflection is its own inverse, so one function serves both directions: with a plane value of
// 1, z = 0.3 goes to 0.7 and 0.7 back to 0.3.
Vec3 MirrorShape::mirrorPoint(const Vec3& p) const {
    Vec3 m = p;
    const double plane = planeValue_;
    if (axis_ == 0) m.x = plane - p.x;
    if (axis_ == 1) m.y = plane - p.y;
    if (axis_ == 2) m.z = plane - p.z;
    return m;
}

void MirrorShape::setInput(Shape* shape) { connectInput(&input_, shape); }

void MirrorShape::setPlaneValue(float v) {
    if (!std::isfinite(v)) return;
    // The distance is taken from the stored value, so small steps add up: from 0, 6e-8 is ignored
    // but a following 1.2e-7 is stored.
    if (v == planeValue_ || absolute(static_cast<double>(v) - planeValue_) < 1e-7) return;
    willChange(ShapeChange::settings);
    planeValue_ = v;
    invalidate(false);
}

void MirrorShape::setAxis(std::int32_t a) {
    // As unsigned, -1 becomes 4294967295, so the single test against 2 also refuses negatives.
    const auto axis = static_cast<std::uint32_t>(a);
    if (a == axis_ || axis > 2) return;
    willChange(ShapeChange::settings);
    axis_ = a;
    invalidate(false);
}

bool MirrorShape::prepareConcurrentReads() {
    // The input is asked last because its preparation may do work, such as making a cache.
    return level_ >= kLevelPreview && !sampleMemoActive() && input_ != nullptr && input_->prepareConcurrentReads();
}

double MirrorShape::valueAt(const Vec3& p) { return input_->sample(mirrorPoint(p)); }

double MirrorShape::valueAtCell(std::int32_t i, std::int32_t j, std::int32_t k) {
    const double h = 1.0 / resolution_;
    // A mirrored node can fall between lattice nodes, so the input is read by point: at resolution
    // 4 with plane value 0.125, k = 1 goes from 0.25 to -0.125.
    return valueAt(Vec3(h * i, h * j, h * k));
}

bool MirrorShape::layerCentre(double& centre) {
    if (input_ == nullptr || (axis_ != 0 && axis_ != 1) || input_->resolution() != resolution_) return false;
    return input_->layerCentre(centre);
}

void MirrorShape::build(ShapeLevel level) {
    input_->ensureLevel(level);
    if (level_ == kLevelNothing) {
        mesh_.assign(input_->mesh());
        for (Vec3& v : mesh_.positions) v = mirrorPoint(v);
        // A reflection reverses the winding, so the corner order is reversed too, here and for
        // quads.
        for (Triangle& t : mesh_.triangles) t = Triangle(t.a, t.c, t.b);
        for (Quad& q : mesh_.quads) q = Quad(q[3], q[2], q[1], q[0]);
    }
    box_.reset();
    const Box3 inputBox = input_->bounds();
    if (inputBox.isValid()) {
        // Mirroring swaps the corners' order on the axis; adding them as points sorts it out: z
        // from 1 to 3 about plane value 0 gives -3 to -1.
        box_.addPoint(mirrorPoint(inputBox.min));
        box_.addPoint(mirrorPoint(inputBox.max));
    }
}

void MirrorShape::setResolution(std::int32_t n) {
    if (n == resolution_) return;
    willChange(ShapeChange::surface);
    resolution_ = n;
    invalidate(true);
    if (input_ != nullptr) input_->setResolution(n);
}

void MirrorShape::releaseCaches() {
    if (input_ != nullptr) input_->invalidate(true);
}

void MirrorShape::colourAt(const Vec3& p, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    if (input_ == nullptr) {
        r = g = b = 0.8;
        return;
    }
    input_->colourAt(mirrorPoint(p), r, g, b);
}

void MirrorShape::colourAtCell(std::int32_t i, std::int32_t j, std::int32_t k, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    if (input_ == nullptr) {
        r = g = b = 0.8;
        return;
    }
    const double h = 1.0 / resolution_;
    input_->colourAt(mirrorPoint(Vec3(h * i, h * j, h * k)), r, g, b);
}

void MirrorShape::exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii) {
    centres.clear();
    radii.clear();
    if (input_ == nullptr) return;
    input_->exportSpheres(centres, radii);
    // Radii stay as they are, since a reflection keeps lengths.
    for (Vec3& c : centres) c = mirrorPoint(c);
}

} // namespace orvenna
