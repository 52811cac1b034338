#include "field/shape.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "field/prefix_search.h"
#include "geometry/internal_error.h"
#include "geometry/scalar.h"

namespace orvenna {

namespace {
constexpr double kEmptyField = -0.5;
constexpr double kDefaultGrey = 0.8;

// The sample memo: open scopes, open pauses, and the epoch that every memoised value
// carries (a value is valid while its epoch is the current one; 0 is never current).
// Atomic because the threads of a lattice sweep pause the memo while they fill a
// node's cache entries (see prepareConcurrentReads); the memo itself is not in use then.
std::atomic<int> gMemoScopes{0};
std::atomic<int> gMemoPauses{0};
std::atomic<std::uint64_t> gMemoEpoch{1};

bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

// The last answer of snapToLattice inside a scope (a pure function of its arguments).
struct SnapMemo {
    std::uint64_t epoch = 0;
    Vec3 point;
    std::int32_t resolution = 0;
    std::int32_t i = 0, j = 0, k = 0;
    bool snapped = false;
};
SnapMemo gSnap;

bool snapOnce(const Vec3& p, std::int32_t resolution, std::int32_t& i, std::int32_t& j, std::int32_t& k) {
    i = roundToInt(resolution * p.x);
    j = roundToInt(resolution * p.y);
    k = roundToInt(resolution * p.z);
    const double r = resolution;
    return absolute(i / r - p.x) < kLatticeSnap && absolute(j / r - p.y) < kLatticeSnap &&
           absolute(k / r - p.z) < kLatticeSnap;
}

} // namespace

bool sampleMemoActive() { return gMemoScopes > 0 && gMemoPauses == 0; }

bool snapToLattice(const Vec3& p, std::int32_t resolution, std::int32_t& i, std::int32_t& j,
                   std::int32_t& k) {
    if (!sampleMemoActive()) return snapOnce(p, resolution, i, j, k);
    if (gSnap.epoch != gMemoEpoch || gSnap.resolution != resolution || !sameBits(gSnap.point, p)) {
        gSnap.snapped = snapOnce(p, resolution, gSnap.i, gSnap.j, gSnap.k);
        gSnap.point = p;
        gSnap.resolution = resolution;
        gSnap.epoch = gMemoEpoch;
    }
    i = gSnap.i;
    j = gSnap.j;
    k = gSnap.k;
    return gSnap.snapped;
}

SampleMemoScope::SampleMemoScope() {
    ++gMemoScopes;
    ++gMemoEpoch;
}

SampleMemoScope::~SampleMemoScope() {
    --gMemoScopes;
    ++gMemoEpoch;
}

SampleMemoPause::SampleMemoPause() {
    ++gMemoPauses;
    ++gMemoEpoch;
}

SampleMemoPause::~SampleMemoPause() {
    --gMemoPauses;
    ++gMemoEpoch;
}

void Shape::forgetSamples() { ++gMemoEpoch; }

Shape::Shape() {
    box_.reset();
    // At level 0 this does nothing; called on the base explicitly, as no derived
    // part exists yet.
    Shape::invalidate(false);
}

Shape::~Shape() { ShapeJournal::forget(*this); }

DisplayMesh& Shape::mesh() {
    ensureLevel(kLevelPreview);
    return mesh_;
}

Box3 Shape::bounds() {
    ensureLevel(kLevelPreview);
    return box_;
}

void Shape::build(ShapeLevel) {}

double Shape::valueAt(const Vec3&) { return kEmptyField; }

bool Shape::unimodalInDepth() { return false; }

bool Shape::prepareConcurrentReads() { return false; }

bool Shape::layerCentre(double&) { return false; }

bool Shape::knowsInsideLayers() {
    double centre = 0.0;
    return layerCentre(centre);
}

void Shape::insideLayers(std::int32_t i, std::int32_t j, std::int32_t k0, std::int32_t k1,
                         std::vector<LayerSpan>& out, bool above) {
    double centre = 0.0;
    if (!layerCentre(centre) || !std::isfinite(centre) || resolution_ <= 0)
        throw InternalError("a node without a layer centre was asked for its inside layers");
    if (k0 > k1) return;
    const double h = 1.0 / resolution_;
    // up: the first layer of k0 .. k1 where h k - centre is not below 0 (k1 + 1 when
    // there is none); it never decreases with k, so a walk from the rounded estimate
    // finds it in a step or two.
    const double estimate = std::ceil(centre * resolution_);
    std::int32_t up = estimate <= k0 ? k0 : (estimate > k1 ? k1 + 1 : static_cast<std::int32_t>(estimate));
    while (up > k0 && !(h * (up - 1) - centre < 0)) --up;
    while (up <= k1 && h * up - centre < 0) ++up;
    auto inside = [&](std::int32_t k) {
        const float v = static_cast<float>(sampleCell(i, j, k));
        return above ? v > 0 : !(v < 0);
    };
    // The inside layers from the centre up and down are prefixes of each direction: a
    // layer farther out never has a larger value than a nearer one.
    const std::int32_t upward =
        prefixEnd(0, k1 - up, upGuess_, [&](std::int32_t t) { return inside(up + t); });
    const std::int32_t downward =
        prefixEnd(0, up - 1 - k0, downGuess_, [&](std::int32_t t) { return inside(up - 1 - t); });
    upGuess_ = upward;
    downGuess_ = downward;
    if (upward > 0 || downward > 0) out.push_back({up - downward, up + upward - 1});
}

double Shape::valueAtCell(std::int32_t i, std::int32_t j, std::int32_t k) {
    const double cell = 1.0 / resolution_;
    return valueAt(Vec3(cell * i, cell * j, cell * k));
}

void Shape::ensureLevel(ShapeLevel n) {
    if (level_ >= n) return;
    willChange(ShapeChange::build);
    {
        const SampleMemoPause building;
        // A build may change level_ while it works (or be invalidated by an input); the
        // level it was asked for is recorded after it returns.
        try {
            for (ShapeLevel i = level_ + 1; i <= n; ++i) {
                build(i);
                level_ = i;
            }
        } catch (...) {
            // Never half-built: a failed build leaves no surface, and the nodes that read
            // this one are told.
            box_.reset();
            mesh_.clear();
            level_ = kLevelNothing;
            notifyObservers();
            throw;
        }
    }
    notifyObservers();
}

double Shape::sample(const Vec3& p) {
    ensureLevel(kLevelPreview);
    if (!sampleMemoActive()) return sampleOnce(p);
    if (memoEpoch_ == gMemoEpoch && sameBits(memoPoint_, p)) return memoValue_;
    // Kept under the epoch of its start: if anything was forgotten while it was
    // computed, the value is not kept.
    const std::uint64_t epoch = gMemoEpoch;
    const double value = sampleOnce(p);
    memoPoint_ = p;
    memoValue_ = value;
    memoEpoch_ = epoch;
    return value;
}

double Shape::sampleOnce(const Vec3& p) {
    std::int32_t i, j, k;
    if (snapToLattice(p, resolution_, i, j, k)) return sampleCell(i, j, k);
    return valueAt(p);
}

double Shape::sampleCell(std::int32_t i, std::int32_t j, std::int32_t k) {
    ensureLevel(kLevelPreview);
    return valueAtCell(i, j, k);
}

std::int32_t Shape::resolution() const { return resolution_; }

void Shape::setResolution(std::int32_t n) {
    if (n == resolution_) return;
    willChange(ShapeChange::surface);
    resolution_ = n;
    invalidate(true);
}

void Shape::releaseCaches() {}

void Shape::invalidate(bool deep) {
    forgetSamples();
    if (level_ == kLevelNothing && !deep) return;
    willChange(ShapeChange::surface);
    if (deep) releaseCaches();
    box_.reset();
    mesh_.clear();
    level_ = kLevelNothing;
    notifyObservers();
}

ShapeLevel Shape::level() const { return level_; }

void Shape::connectInput(Shape** inputSlot, Shape* newInput) {
    if (*inputSlot == newInput) return;
    // The steps that can fail (registering, passing the resolution on, invalidating,
    // each of which may need memory) come first; unregistering from the old input and
    // storing the pointer cannot fail. Nothing in between reads the input pointer, so
    // the order is not seen otherwise.
    if (newInput != nullptr) {
        newInput->addObserver(inputChanged, this);
        try {
            newInput->setResolution(resolution_);
            invalidate(false);
        } catch (...) {
            newInput->removeObserver(inputChanged, this);
            throw;
        }
    } else {
        invalidate(false);
    }
    if (*inputSlot != nullptr) (*inputSlot)->removeObserver(inputChanged, this);
    *inputSlot = newInput;
}

void Shape::addObserver(ShapeObserver fn, void* data) {
    // Room first, so that nothing changes when there is no memory for the entry.
    observerFunctions_.reserve(observerFunctions_.size() + 1);
    observerData_.reserve(observerData_.size() + 1);
    removeObserver(fn, data);
    observerFunctions_.push_back(fn);
    observerData_.push_back(data);
}

void Shape::removeObserver(ShapeObserver fn, void* data) {
    for (std::size_t i = 0; i < observerFunctions_.size(); ++i) {
        if (observerFunctions_[i] == fn && observerData_[i] == data) {
            observerFunctions_.erase(observerFunctions_.begin() + static_cast<std::ptrdiff_t>(i));
            observerData_.erase(observerData_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void Shape::colourAt(const Vec3&, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    r = g = b = kDefaultGrey;
}

void Shape::colourAtCell(std::int32_t, std::int32_t, std::int32_t, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    r = g = b = kDefaultGrey;
}

void Shape::exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii) {
    centres.clear();
    radii.clear();
}

std::unique_ptr<ShapeMemo> Shape::saveState(ShapeChange change) {
    auto memo = std::make_unique<ShapeMemo>();
    saveShapeState(*memo, change);
    return memo;
}

void Shape::extendState(ShapeMemo& memo, ShapeChange) { memo.holdsSettings = true; }

void Shape::restoreState(ShapeMemo& memo) noexcept { restoreShapeState(memo); }

void Shape::saveShapeState(ShapeMemo& memo, ShapeChange change) {
    memo.level = level_;
    memo.box = box_;
    memo.resolution = resolution_;
    memo.holdsSettings = change == ShapeChange::settings;
    // A surface about to be dropped is taken; one about to be rebuilt is copied.
    if (change == ShapeChange::build)
        memo.mesh.assign(mesh_);
    else
        memo.mesh = std::move(mesh_);
}

void Shape::restoreShapeState(ShapeMemo& memo) noexcept {
    forgetSamples(); // the field may answer differently again
    level_ = memo.level;
    mesh_ = std::move(memo.mesh);
    box_ = memo.box;
    resolution_ = memo.resolution;
}

void Shape::inputChanged(Shape*, void* data) {
    if (data != nullptr) static_cast<Shape*>(data)->invalidate(false);
}

void Shape::notifyObservers() {
    // Indexed and re-checked against the current length, so that a callback that
    // unregisters itself (or another observer) cannot make the walk read past the end.
    for (std::size_t i = 0; i < observerFunctions_.size(); ++i)
        observerFunctions_[i](this, observerData_[i]);
}

} // namespace orvenna
