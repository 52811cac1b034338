#include "shapes/blob_shape.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "control/call_control.h"
#include "control/memory_limit.h"
#include "control/thread_pool.h"
#include "control/work_limit.h"
#include "geometry/box3.h"
#include "geometry/scalar.h"
#include "polygonise/polygonise.h"
#include "shapes/surface_estimate.h"
#include "skeleton/contour_skeleton.h"
#include "skeleton/sphere_field.h"
#include "skeleton/surface_projection.h"

namespace orvenna {

namespace {

// A single sphere's surface lies at this fraction of its skeleton radius.
constexpr double kRadiusFactor = 0.6111111111111112;
// A relief pixel: its value (a double) and its mask entry, with room to spare.
constexpr std::int64_t kReliefBytesPerPixel = 16;
// The work of projecting one outline sample, in lattice nodes of the same time: about
// 9 microseconds, measured at 500,000 points, against half a microsecond a node.
constexpr std::int64_t kNodesPerProjection = 16;
constexpr double kOutlineMark = 2.0;
// The most entries of the table of lattice coordinates.
constexpr std::int64_t kMostLatticeCoordinates = 1 << 16;

// The outline's projections: on the call's threads from this many samples on; in
// blocks of kProjectionBlock (progress reported after each), cut into pieces of at
// least kMinProjectionPiece samples.
constexpr std::size_t kThreadedProjections = 2048;
constexpr std::size_t kProjectionBlock = 8192;
constexpr std::int64_t kMinProjectionPiece = 64;

// Relief raster size along one axis: 256 pixels per unit of the extent, truncated, at
// least 4, raised to a multiple of 4. An extent whose size does not fit the work limit
// (or is not finite) is refused.
std::int32_t reliefSize(double extent) {
    const double pixels = extent * 512 * 0.5;
    const double largest = static_cast<double>(workLimit()) * 1e6;
    if (!(pixels < largest)) throw WorkLimitExceeded("the relief raster would pass the work limit");
    std::int32_t n = truncToInt32(pixels);
    if (n < 4) n = 4;
    while (n % 4 != 0) ++n;
    return n;
}

// What a journal keeps for a blob.
struct BlobMemo : ShapeMemo {
    std::vector<Vec3> stroke;
    WarpMap warp;
    std::vector<Vec3> centres;
    std::vector<float> weights;
    SphereFieldGrid field; // the grid made of centres and weights
    RasterMap relief; // only with holdsSettings
    float frontRelief = 0.025f;
    float backRelief = 0.025f;
};

} // namespace

// i / r (r the resolution as a double) for i = first, first + 1, ...: the lattice
// coordinates of the box's x and y, a cell beyond it; none when the box is empty, not
// finite or too large.
BlobShape::LatticeCoordinates BlobShape::latticeCoordinates(const Box3& box, std::int32_t resolution) {
    LatticeCoordinates table;
    if (!box.isValid() || resolution <= 0) return table;
    const double lo = std::min(box.min.x, box.min.y) * resolution - 2;
    const double hi = std::max(box.max.x, box.max.y) * resolution + 2;
    if (!(lo > -1e9 && hi < 1e9 && hi - lo < static_cast<double>(kMostLatticeCoordinates))) return table;
    table.first = static_cast<std::int32_t>(std::floor(lo));
    const auto last = static_cast<std::int32_t>(std::ceil(hi));
    const double r = resolution;
    table.nodes.reserve(static_cast<std::size_t>(last - table.first + 1));
    for (std::int32_t i = table.first; i <= last; ++i) table.nodes.push_back(i / r);
    return table;
}

BlobShape::BlobShape() = default;

std::unique_ptr<ShapeMemo> BlobShape::saveState(ShapeChange change) {
    auto memo = std::make_unique<BlobMemo>();
    memo->stroke = stroke_;
    memo->warp = warp_;
    memo->centres = centres_;
    memo->weights = weights_;
    memo->field = field_;
    if (change == ShapeChange::settings) memo->relief = relief_;
    memo->frontRelief = frontRelief_;
    memo->backRelief = backRelief_;
    // Last: it may take the surface, after which nothing may fail.
    saveShapeState(*memo, change);
    return memo;
}

void BlobShape::extendState(ShapeMemo& memo, ShapeChange change) {
    auto& m = static_cast<BlobMemo&>(memo);
    if (change != ShapeChange::settings || m.holdsSettings) return;
    m.relief = relief_;
    m.holdsSettings = true;
}

void BlobShape::restoreState(ShapeMemo& memo) noexcept {
    restoreShapeState(memo);
    auto& m = static_cast<BlobMemo&>(memo);
    stroke_ = std::move(m.stroke);
    warp_ = std::move(m.warp);
    centres_ = std::move(m.centres);
    weights_ = std::move(m.weights);
    // The grid is what valueAt reads: a build that failed after clearing or remaking
    // it must not leave the restored spheres answered by another grid.
    field_ = std::move(m.field);
    if (m.holdsSettings) relief_ = std::move(m.relief);
    frontRelief_ = m.frontRelief;
    backRelief_ = m.backRelief;
}

void BlobShape::setStroke(const std::vector<Vec3>& points) {
    // The new outline and raster are made aside (the raster refused when it would pass
    // the work limit) and take their places only when complete.
    Box3 box;
    box.addPoints(points);
    box = scaledAboutCentre(box, 1.1, 1.1, 1.1);
    const std::int32_t w = reliefSize(box.max.x - box.min.x);
    const std::int32_t h = reliefSize(box.max.y - box.min.y);
    checkedLatticeSize(w, h, 1, "the relief raster");
    chargeCallBytes(bytesOf(static_cast<std::int64_t>(w) * h, kReliefBytesPerPixel), "the relief raster");
    RasterMap relief;
    relief.init(w, h, box, 0.0);
    if (!relief_.isLazy()) relief.resampleFrom(relief_);
    std::vector<Vec3> stroke = points;
    willChange(ShapeChange::settings);
    stroke_.swap(stroke);
    relief_ = std::move(relief);
    invalidate(false);
}

void BlobShape::stroke(std::vector<Vec3>& out) const { out = stroke_; }

// While the blob builds, level_ is raised (ensureLevel does nothing) and the memo is
// paused (ensureLevel pauses it), so sample(p) is sampleOnce(p): valueAtCell of the
// snapped node, which for this final class is valueAt((1 / resolution) * i, ...), or
// else valueAt(p).
struct BlobShape::BuiltReader {
    BlobShape& blob;
    // nodes[n] = (first + n) / resolution, computed as snapToLattice computes i / r.
    const LatticeCoordinates& lattice;
    // Whether the relief and both warp rasters have no pixels, and then their values.
    bool lazy = blob.relief_.isLazy() && blob.warp_.dx.isLazy() && blob.warp_.dy.isLazy();
    double relief = blob.relief_.defaultValue();
    double warpX = blob.warp_.dx.defaultValue(), warpY = blob.warp_.dy.defaultValue();

    Vec3 readPoint(const Vec3& p) const {
        // snapToLattice's first test, i = roundToInt(resolution * p.x) and
        // |i / r - p.x| < kLatticeSnap, with i / r from the table: when it fails, p
        // does not snap (the tests are joined by "and"), and that is most points.
        const std::int64_t n = static_cast<std::int64_t>(roundToInt(blob.resolution_ * p.x)) - lattice.first;
        if (n >= 0 && n < static_cast<std::int64_t>(lattice.nodes.size()) &&
            !(absolute(lattice.nodes[static_cast<std::size_t>(n)] - p.x) < kLatticeSnap))
            return p;
        std::int32_t i, j, k;
        if (!snapToLattice(p, blob.resolution_, i, j, k)) return p;
        const double cell = 1.0 / blob.resolution_;
        return Vec3(cell * i, cell * j, cell * k);
    }
    // fieldPoint, with the value of a raster without pixels (its default at every
    // point) taken once.
    bool fieldPoint(const Vec3& p, Vec3& q) const {
        if (!lazy) return blob.fieldPoint(p, q);
        if (!blob.inReach(p)) return false;
        q = blob.fieldPointWith(p, relief, warpX, warpY);
        return true;
    }
    double value(const Vec3& p) const {
        Vec3 q;
        if (!fieldPoint(readPoint(p), q)) return -0.5;
        return blob.field_.level(q);
    }
    void gradientValues(const Vec3& px, const Vec3& py, const Vec3& pz, double& fx, double& fy, double& fz) const {
        Vec3 qx, qy, qz;
        if (!fieldPoint(readPoint(px), qx) || !fieldPoint(readPoint(py), qy) || !fieldPoint(readPoint(pz), qz)) {
            fx = value(px);
            fy = value(py);
            fz = value(pz);
            return;
        }
        double sx, sy, sz;
        blob.field_.sumThree(qx, qy, qz, sx, sy, sz);
        fx = sx - 0.5;
        fy = sy - 0.5;
        fz = sz - 0.5;
    }
};

void BlobShape::build(ShapeLevel) {
    if (level_ != kLevelNothing) return;
    centres_.clear();
    weights_.clear();
    field_.clear();
    warp_.reset();

    std::vector<float> radii;
    {
        const ProgressSpan skeleton(0.0, 0.15);
        buildContourSkeleton(stroke_, centres_, radii);
    }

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
    // Each of the 2 n samples is projected onto the surface, a march of several
    // samples of the field: counted against the work limit as kNodesPerProjection
    // nodes (about its time), before any is made.
    chargeCallNodes(static_cast<std::int64_t>(n) * 2 * kNodesPerProjection, "the projection of the outline's points");
    std::vector<Vec3> samples;
    samples.reserve(2 * n);
    for (std::size_t j = 0; j < n; ++j) {
        samples.push_back(stroke_[j]);
        samples.push_back((stroke_[j] + stroke_[(j + 1) % n]) * 0.5);
    }
    // The warp is still empty: the targets lie on the silhouette of the unwarped field.
    std::vector<Vec3> targets;
    {
        const ProgressSpan projection(0.15, 0.25);
        projectSamples(samples, targets);
        warp_.build(samples, targets);
    }
    {
        const ProgressSpan surface(0.25, 1.0);
        chargeSurfaceMemory(box_, resolution_, "the stroke's surface");
        polygoniseShape(*this, box_, mesh_,
                        columnsMonotone() ? LatticeField::monotoneColumns : LatticeField::general);
    }
    level_ = kLevelNothing;
}

void BlobShape::projectSamples(const std::vector<Vec3>& samples, std::vector<Vec3>& targets) {
    targets.assign(samples.size(), Vec3());
    const double total = static_cast<double>(samples.size());
    if (plainProjection_) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            checkCancelled();
            targets[i] = projectToSurface(*this, samples[i], resolution_, centres_);
            reportProgress(static_cast<double>(i + 1) / total);
        }
        return;
    }
    // Every projection reads only what the build has made (grid, box, relief, the empty
    // warp) and writes its own target, so threads may share them; not while a sample
    // memo is in use (snapToLattice keeps its last answer then).
    std::optional<ThreadTeam> team;
    const std::int32_t threads = threadCount();
    if (threads > 1 && samples.size() >= kThreadedProjections && !sampleMemoActive()) team.emplace(threads);
    ThreadTeam* const shared = team && team->size() > 1 ? &*team : nullptr;
    const LatticeCoordinates lattice = latticeCoordinates(box_, resolution_);
    for (std::size_t b = 0; b < samples.size(); b += kProjectionBlock) {
        const std::size_t e = std::min(samples.size(), b + kProjectionBlock);
        auto piece = [&](std::int64_t lo, std::int64_t hi) {
            BuiltReader read{*this, lattice};
            for (auto i = b + static_cast<std::size_t>(lo); i < b + static_cast<std::size_t>(hi); ++i) {
                checkCancelled();
                targets[i] = projectToSurfaceBy(read, samples[i], resolution_, centres_);
            }
        };
        const auto count = static_cast<std::int64_t>(e - b);
        if (shared != nullptr)
            shared->forRange(count, kMinProjectionPiece, piece);
        else
            piece(0, count);
        reportProgress(static_cast<double>(e) / total);
    }
}

bool BlobShape::columnsMonotone() const {
    if (resolution_ <= 0 || !relief_.isLazy() || relief_.lookup(Vec3()) != 0.0) return false;
    if (!std::isfinite(frontRelief_) || !std::isfinite(backRelief_)) return false;
    for (const Vec3& c : centres_)
        if (c.z != 0.0) return false;
    const double m = 2.0 / resolution_;
    const Box3 reach = grown(box_, Vec3(m, m, m));
    return reach.isValid() && reach.min.z <= 0.0 && reach.max.z >= 0.0;
}

bool BlobShape::unimodalInDepth() { return level_ != kLevelNothing && columnsMonotone(); }

bool BlobShape::layerCentre(double& centre) {
    if (!unimodalInDepth()) return false;
    centre = 0.0;
    return true;
}

bool BlobShape::prepareConcurrentReads() { return level_ >= kLevelPreview && !sampleMemoActive(); }

bool BlobShape::inReach(const Vec3& p) const {
    // grown(box_, (m, m, m)).contains(p), written out: the same comparisons of the same
    // corners.
    if (!box_.isValid()) return false;
    const double m = absolute(2.0 / resolution_);
    return box_.min.x - m <= p.x && p.x <= box_.max.x + m && box_.min.y - m <= p.y && p.y <= box_.max.y + m &&
           box_.min.z - m <= p.z && p.z <= box_.max.z + m;
}

Vec3 BlobShape::fieldPointWith(const Vec3& p, double relief, double warpX, double warpY) const {
    double z = p.z;
    if (z > 0) {
        z = z - relief * frontRelief_;
        if (z < 0) z = 0;
    } else {
        z = z + relief * backRelief_;
        if (z > 0) z = 0;
    }
    z = absolute(z);
    return Vec3(p.x + warpX, p.y + warpY, z);
}

bool BlobShape::fieldPoint(const Vec3& p, Vec3& q) const {
    if (!inReach(p)) return false;
    // The warp of (p.x, p.y, 0): (p.x + dx, p.y + dy), as WarpMap::apply.
    const Vec3 flat(p.x, p.y, 0.0);
    q = fieldPointWith(p, relief_.lookup(p), warp_.dx.lookup(flat), warp_.dy.lookup(flat));
    return true;
}

double BlobShape::valueAt(const Vec3& p) {
    ensureLevel(kLevelPreview);
    Vec3 q;
    if (!fieldPoint(p, q)) return -0.5;
    return field_.level(q);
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
    willChange(ShapeChange::settings);
    const std::size_t cells = relief_.pixelCount();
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
    const std::size_t cells = copy.pixelCount();
    for (std::size_t i = 0; i < cells; ++i) out[i] = static_cast<float>(copy.pixel(static_cast<std::int32_t>(i)));
}

void BlobShape::setFrontRelief(float f) {
    if (!std::isfinite(f) || absolute(static_cast<double>(f) - frontRelief_) < 1e-7) return;
    willChange(ShapeChange::surface);
    frontRelief_ = f;
    invalidate(false);
}

void BlobShape::setBackRelief(float f) {
    if (!std::isfinite(f) || absolute(static_cast<double>(f) - backRelief_) < 1e-7) return;
    willChange(ShapeChange::surface);
    backRelief_ = f;
    invalidate(false);
}

} // namespace orvenna
