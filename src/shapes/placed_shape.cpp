#include "shapes/placed_shape.h"

#include <cmath>
#include <optional>

#include "control/call_control.h"
#include "control/memory_limit.h"
#include "control/work_limit.h"
#include "geometry/box3.h"
#include "geometry/scalar.h"
#include "polygonise/polygonise.h"
#include "shapes/surface_estimate.h"

namespace orvenna {

namespace {

constexpr double kDepthTolerance = 1e-6;
constexpr double kParameterTolerance = 1e-7;
// A cached node: its value (a float) and whether it is there yet (a byte).
constexpr std::int64_t kCacheBytesPerNode = 5;

bool isFinite(const Quaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// The settings a journal keeps for a placed node.
struct PlacedMemo : ShapeMemo {
    Quaternion orientation;
    double depthOffset = 0.0;
    double depthScale = 1.0;
    Vec3 tilt;
    double thickness = 0.0;
    double colour[3] = {0.8, 0.8, 0.8};
};

// Whether a lattice index of the cache's box fits (gridIndexFloor and gridIndexCeil
// give INT32_MIN when it does not) within the index bound.
bool boundedIndex(std::int32_t index) {
    return index != INT32_MIN && index >= -kLatticeIndexBound && index <= kLatticeIndexBound;
}

// Atomic reads and writes of one cache entry and its flag, through the compilers'
// builtins (GCC's and clang's alike; std::atomic_ref is missing from the standard
// library of the WebAssembly toolchain): a flag set with release is read with acquire
// before its entry.
float loadEntry(const float& entry) {
    float value;
    __atomic_load(&entry, &value, __ATOMIC_RELAXED);
    return value;
}
void storeEntry(float& entry, float value) { __atomic_store(&entry, &value, __ATOMIC_RELAXED); }
bool entryComputed(const std::uint8_t& flag) { return __atomic_load_n(&flag, __ATOMIC_ACQUIRE) != 0; }
void markComputed(std::uint8_t& flag) { __atomic_store_n(&flag, std::uint8_t{1}, __ATOMIC_RELEASE); }

} // namespace

PlacedShape::PlacedShape() = default;


std::unique_ptr<ShapeMemo> PlacedShape::saveState(ShapeChange change) {
    auto memo = std::make_unique<PlacedMemo>();
    saveShapeState(*memo, change);
    memo->orientation = orientation_;
    memo->depthOffset = depthOffset_;
    memo->depthScale = depthScale_;
    memo->tilt = tilt_;
    memo->thickness = thickness_;
    for (int c = 0; c < 3; ++c) memo->colour[c] = colour_[c];
    return memo;
}

void PlacedShape::restoreState(ShapeMemo& memo) noexcept {
    restoreShapeState(memo);
    auto& m = static_cast<PlacedMemo&>(memo);
    orientation_ = m.orientation;
    depthOffset_ = m.depthOffset;
    depthScale_ = m.depthScale;
    tilt_ = m.tilt;
    thickness_ = m.thickness;
    for (int c = 0; c < 3; ++c) colour_[c] = m.colour[c];
    dropCache();
}

void PlacedShape::dropCache() noexcept {
    forgetSamples();
    cache_.clear();
    cache_.shrink_to_fit();
    cached_.clear();
    cached_.shrink_to_fit();
    ni_ = nj_ = nk_ = 0;
    imin_ = jmin_ = kmin_ = imax_ = jmax_ = kmax_ = 0;
}

void PlacedShape::setInput(Shape* shape) {
    connectInput(&input_, shape);
    dropCache();
}

void PlacedShape::setWithTolerance(double& field, double value, double bound) {
    if (!std::isfinite(value)) return;
    // The comparison is with the stored value, so small steps add up: with a bound of 1e-6 and a
    // stored 0, setting 4e-7 and then 8e-7 is ignored, and 1.2e-6 is taken.
    if (value == field || absolute(value - field) < bound) return;
    willChange(ShapeChange::settings);
    dropCache();
    invalidate(false);
    field = value;
}

void PlacedShape::setDepthOffset(double x) { setWithTolerance(depthOffset_, x, kDepthTolerance); }

void PlacedShape::setDepthScale(double x) {
    // A depth scale of 0 would divide the field by zero.
    if (x == 0.0) return;
    setWithTolerance(depthScale_, x, kDepthTolerance);
}

void PlacedShape::setTiltX(double x) { setWithTolerance(tilt_.x, x, kParameterTolerance); }
void PlacedShape::setTiltY(double x) { setWithTolerance(tilt_.y, x, kParameterTolerance); }

void PlacedShape::setOrientation(const Quaternion& q) {
    if (!isFinite(q) || equal(q, orientation_)) return;
    willChange(ShapeChange::settings);
    dropCache();
    invalidate(false);
    orientation_ = q;
}

void PlacedShape::setThickness(double x) {
    if (!std::isfinite(x)) return;
    if (x == thickness_ || absolute(x - thickness_) < kParameterTolerance) return;
    willChange(ShapeChange::settings);
    // Negative input is stored as 0: -0.3 over a stored 0.2 leaves no thickness.
    thickness_ = maximum(x, 0.0);
    dropCache();
    invalidate(false);
}

void PlacedShape::setColour(double r, double g, double b) {
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return;
    const bool same = r == colour_[0] && g == colour_[1] && b == colour_[2];
    // The change is ignored only when all three channels are close. The cache stays, since no
    // field value depends on the colour.
    const bool close = absolute(r - colour_[0]) < kParameterTolerance && absolute(g - colour_[1]) < kParameterTolerance &&
                       absolute(b - colour_[2]) < kParameterTolerance;
    if (same || close) return;
    willChange(ShapeChange::settings);
    colour_[0] = r;
    colour_[1] = g;
    colour_[2] = b;
    invalidate(false);
}

void PlacedShape::colourFloats(float& r, float& g, float& b) const {
    r = static_cast<float>(colour_[0]);
    g = static_cast<float>(colour_[1]);
    b = static_cast<float>(colour_[2]);
}

void PlacedShape::colour(double& r, double& g, double& b) const {
    r = colour_[0];
    g = colour_[1];
    b = colour_[2];
}

// The shift does not depend on q.z, so valueAt can subtract and build can add the same amount for
// a given x and y. With no tilt it returns before touching the input's box.
double PlacedShape::tilt(const Vec3& q) {
    if (tilt_.x == 0.0 && tilt_.y == 0.0) return 0.0;
    const Box3 box = input_->bounds();
    const Vec3 c = (box.min + box.max) * 0.5;
    const Vec3 d(q.x - c.x, q.y - c.y, -c.z);
    return cross(cross(d, tilt_), tilt_).z;
}

double PlacedShape::valueAt(const Vec3& p) {
    const Vec3 q = rotate(orientation_, p);
    // With no rotation or tilt, offset 0.1, scale 2 and thickness 0.2, a depth of 0.5 becomes (0.5
    // - 0.1) / 2 = 0.2; a is 0.1, so the input is read at 0.1. Depths within a of the middle read
    // the input's plane z = 0, which is how the solid gains thickness without a gap.
    double z = (q.z - depthOffset_) / depthScale_;
    z = z - tilt(q);
    const double a = thickness_ / depthScale_;
    if (absolute(z) <= a)
        z = 0.0;
    else
        z = (z < 0 ? -1.0 : 1.0) * (absolute(z) - a);
    return input_->sample(Vec3(q.x, q.y, z));
}

void PlacedShape::build(ShapeLevel level) {
    input_->ensureLevel(level);
    if (level_ == kLevelNothing) {
        dropCache();
        mesh_.assign(input_->mesh());
        for (Vec3& v : mesh_.positions) {
            const double s = v.z < 0 ? -1.0 : 1.0;
            v.z = v.z + s * thickness_ / depthScale_;
            const double t = tilt(v);
            v.z = (v.z + t) * depthScale_ + depthOffset_;
            v = rotate(conjugate(orientation_), v);
        }
        box_.reset();
        box_.addPoints(mesh_.positions);
        box_ = scaledAboutCentre(box_, 1.1, 1.1, 1.1);
    }
    if (level == kLevelFinal) {
        box_.reset();
        box_.addPoints(mesh_.positions);
        box_ = scaledAboutCentre(box_, 1.1, 1.1, 1.1);
        const bool previewHadSurface = !mesh_.positions.empty();
        level_ = kLevelFinal;
        chargeSurfaceMemory(box_, resolution_, "the stroke's final surface");
        polygoniseShape(*this, box_, mesh_,
                        knowsInsideLayers() ? LatticeField::knownColumns : LatticeField::general);
        level_ = kLevelNothing;
        // The field is the input's, moved: only a degenerate placement (a depth scale
        // that squeezes the solid between two lattice planes, say) loses it.
        if (previewHadSurface && mesh_.positions.empty()) throw VanishedSurface();
    }
}

bool PlacedShape::cacheExtent(std::int32_t extent[6], std::int64_t* nodes) const {
    if (!box_.isValid()) return false;
    // Rounded outward so that the lattice range covers the box: at resolution 10, 0.12 to 0.38
    // gives indices 1 to 4, four nodes.
    extent[0] = gridIndexFloor(box_.min.x, resolution_);
    extent[1] = gridIndexFloor(box_.min.y, resolution_);
    extent[2] = gridIndexFloor(box_.min.z, resolution_);
    extent[3] = gridIndexCeil(box_.max.x, resolution_);
    extent[4] = gridIndexCeil(box_.max.y, resolution_);
    extent[5] = gridIndexCeil(box_.max.z, resolution_);
    for (int c = 0; c < 6; ++c)
        if (!boundedIndex(extent[c])) return false;
    const std::int64_t ni = static_cast<std::int64_t>(extent[3]) - extent[0] + 1;
    const std::int64_t nj = static_cast<std::int64_t>(extent[4]) - extent[1] + 1;
    const std::int64_t nk = static_cast<std::int64_t>(extent[5]) - extent[2] + 1;
    std::int64_t count = 0;
    if (ni <= 0 || nj <= 0 || nk <= 0 || !fitsWorkLimit(ni, nj, nk, count)) return false;
    if (nodes != nullptr) *nodes = count;
    return true;
}

void PlacedShape::fillCache() {
    if (!cache_.empty()) return;
    // Indices and counts are checked before anything is stored or allocated. A cache
    // that would pass the work limit, or a box too far out, is not made: as outside
    // the cache, nodes are then evaluated one by one (a lattice walk over such a box
    // is refused by the polygoniser's own check). Entries are computed as they are
    // first read (valueAtCell), each as a sweep over the box would compute it: a
    // reading changes nothing another depends on, so the order does not matter.
    std::int32_t extent[6];
    std::int64_t nodes = 0;
    // A cache past the memory limit is not made either (the same values, read one by
    // one).
    if (!cacheExtent(extent, &nodes) || !tryChargeCallBytes(bytesOf(nodes, kCacheBytesPerNode))) {
        dropCache();
        return;
    }
    std::vector<std::uint8_t> cached(static_cast<std::size_t>(nodes), 0);
    cache_.assign(static_cast<std::size_t>(nodes), 0.0f);
    cached_ = std::move(cached);
    imin_ = extent[0];
    jmin_ = extent[1];
    kmin_ = extent[2];
    imax_ = extent[3];
    jmax_ = extent[4];
    kmax_ = extent[5];
    ni_ = imax_ - imin_ + 1;
    nj_ = jmax_ - jmin_ + 1;
    nk_ = kmax_ - kmin_ + 1;
}

bool PlacedShape::layerCentre(double& centre) {
    if (input_ == nullptr || input_->resolution() != resolution_ || !input_->unimodalInDepth()) return false;
    // Exactly the unit quaternion: the rotation then gives every coordinate back as it
    // was (terms of zeros added), so a column stays a column at the same depths.
    const Quaternion& q = orientation_;
    if (!(q.w == 1.0 && q.x == 0.0 && q.y == 0.0 && q.z == 0.0)) return false;
    if (tilt_.x != 0.0 || tilt_.y != 0.0) return false;
    if (!std::isfinite(depthOffset_) || !std::isfinite(depthScale_) || !(depthScale_ > 0.0)) return false;
    if (!std::isfinite(thickness_) || !(thickness_ >= 0.0)) return false;
    centre = depthOffset_;
    return true;
}

double PlacedShape::entryValue(std::int32_t i, std::int32_t j, std::int32_t k) {
    // What the node's own sample at the node's point gives with the cache bypassed
    // (the memo is not in use): the point read at the lattice node it snaps to, or
    // evaluated, in single precision.
    ensureLevel(kLevelPreview);
    const double h = 1.0 / resolution_;
    const Vec3 p(h * i, h * j, h * k);
    std::int32_t a, b, c;
    if (snapToLattice(p, resolution_, a, b, c)) {
        ensureLevel(kLevelPreview);
        return static_cast<float>(valueAt(Vec3(h * a, h * b, h * c)));
    }
    return static_cast<float>(valueAt(p));
}

double PlacedShape::uncachedCellValue(std::int32_t i, std::int32_t j, std::int32_t k) {
    std::int32_t extent[6];
    const double h = 1.0 / resolution_;
    if (!cacheExtent(extent) || i < extent[0] || i > extent[3] || j < extent[1] || j > extent[4] ||
        k < extent[2] || k > extent[5])
        return valueAt(Vec3(h * i, h * j, h * k));
    // The node's entry as the fill computes it.
    const SampleMemoPause filling;
    return entryValue(i, j, k);
}

void PlacedShape::makeCache() {
    // The cache is made here, its entries as they are read.
    const SampleMemoPause filling;
    try {
        fillCache();
    } catch (...) {
        dropCache();
        throw;
    }
}

bool PlacedShape::prepareConcurrentReads() {
    if (level_ < kLevelPreview || input_ == nullptr || sampleMemoActive()) return false;
    if (cache_.empty()) makeCache();
    return !cache_.empty() && input_->prepareConcurrentReads();
}

double PlacedShape::valueAtCell(std::int32_t i, std::int32_t j, std::int32_t k) {
    // A colour lookup reads a few single nodes (of vertices on the lattice): each is
    // computed alone, as the fill would compute it, instead of filling the whole box.
    if (cache_.empty() && sampleMemoActive()) return uncachedCellValue(i, j, k);
    if (cache_.empty()) makeCache();
    if (!cache_.empty() && imin_ <= i && i <= imax_ && jmin_ <= j && j <= jmax_ && kmin_ <= k && k <= kmax_) {
        const std::size_t at = static_cast<std::size_t>(i - imin_) +
                               static_cast<std::size_t>(ni_) *
                                   (static_cast<std::size_t>(j - jmin_) +
                                    static_cast<std::size_t>(nj_) * static_cast<std::size_t>(k - kmin_));
        if (entryComputed(cached_[at])) return loadEntry(cache_[at]);
        // The entry, the memo paused when it is in use. A pause while it is not
        // changes nothing (nothing is memoised then, and what turns it on again
        // forgets first); leaving it out spares the threads of a lattice sweep the
        // memo's shared counters.
        std::optional<SampleMemoPause> filling;
        if (sampleMemoActive()) filling.emplace();
        const auto value = static_cast<float>(entryValue(i, j, k));
        storeEntry(cache_[at], value);
        markComputed(cached_[at]);
        return value;
    }
    const double h = 1.0 / resolution_;
    return valueAt(Vec3(h * i, h * j, h * k));
}

void PlacedShape::setResolution(std::int32_t n) {
    if (n == resolution_) return;
    willChange(ShapeChange::surface);
    resolution_ = n;
    dropCache();
    if (input_ != nullptr) input_->setResolution(n);
    invalidate(true);
}

void PlacedShape::releaseCaches() {
    dropCache();
    if (input_ != nullptr) input_->invalidate(true);
}

void PlacedShape::colourAt(const Vec3&, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    if (input_ == nullptr) {
        r = g = b = 0.8;
        return;
    }
    colour(r, g, b);
}

void PlacedShape::colourAtCell(std::int32_t, std::int32_t, std::int32_t, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    colour(r, g, b);
}

void PlacedShape::exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii) {
    centres.clear();
    radii.clear();
    if (input_ == nullptr) return;
    input_->exportSpheres(centres, radii);
    const Quaternion back = conjugate(orientation_);
    // Centres move outward as in build, by depth scale, offset and inverse rotation; the radii
    // stay as the input gave them.
    for (Vec3& c : centres) c = rotate(back, Vec3(c.x, c.y, c.z * depthScale_ + depthOffset_));
}

} // namespace orvenna
