#include "skeleton/sphere_field.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "field/shape.h"
#include "geometry/scalar.h"
#include "skeleton/surface_projection.h"

namespace orvenna {

namespace {

std::once_flag gSupportOnce;
double gSupport = 0.0;

// Cells of the sphere grid along each axis of the plane.
constexpr std::int32_t kGridCells = 32;
// Widening of a centre's reach for filing it in the grid, relative to the reach and
// to the size of the coordinate.
constexpr double kReachSlack = 1e-6;
constexpr double kCoordinateSlack = 1e-12;

} // namespace

double kSphereSupport() {
    std::call_once(gSupportOnce, [] {
        const double root = 1.0 / std::sqrt(1.0 - std::pow(0.5, 0.125));
        gSupport = root * root;
    });
    return gSupport;
}

namespace {

// Adds the bump of a centre (x, y, z) of reach R^2 at p to sum when it reaches p:
// d^2 = |p - centre|^2 (as squaredLength), and (d^2 / R^2 - 1)^8 when R^2 > d^2.
inline void addEntry(double x, double y, double z, double reach, const Vec3& p, double& sum) {
    const double dx = p.x - x, dy = p.y - y, dz = p.z - z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (reach > d2) {
        const double t = d2 / reach - 1.0;
        const double t2 = t * t;
        const double t4 = t2 * t2;
        sum += t4 * t4;
    }
}

// Adds the bump of centre c (weight w, reach support * w) at p to sum.
inline void addBump(double support, const Vec3& c, float w, const Vec3& p, double& sum) {
    addEntry(c.x, c.y, c.z, support * w, p, sum);
}

} // namespace

double sphereFieldSum(const std::vector<Vec3>& centres, const std::vector<float>& weights, const Vec3& p) {
    const double support = kSphereSupport();
    double sum = 0.0;
    for (std::size_t i = 0; i < centres.size(); ++i)
        addBump(support, centres[i], weights[i], p, sum);
    return sum;
}

double sphereFieldLevel(const std::vector<Vec3>& centres, const std::vector<float>& weights, const Vec3& p) {
    return sphereFieldSum(centres, weights, p) - 0.5;
}

// The grid: a centre of reach R^2 = K * weight adds to p only when |p - centre|^2 <
// R^2 (as computed), so every coordinate of p lies within R of the centre's, but for
// the rounding of the squares and sums; the centre is filed in every cell that its
// square of half-width R (1 + 1e-6), plus 1e-12 of the coordinate's size, overlaps,
// which covers that rounding and the rounding of the square's corners. The cell of a
// coordinate (its distance from the grid's corner times the cells per unit, rounded
// down) never decreases as the coordinate grows, so a point inside the square
// falls into one of those cells. Centres that add nowhere (a reach that is not above
// 0 or not a number, a centre not finite) are filed nowhere.
void SphereFieldGrid::build(const std::vector<Vec3>& centres, const std::vector<float>& weights) {
    clear();
    centres_ = centres;
    weights_ = weights;
    support_ = kSphereSupport();
    const double support = support_;
    struct Square {
        std::int32_t centre;
        double x0, x1, y0, y1;
    };
    std::vector<Square> squares;
    for (std::size_t i = 0; i < centres_.size(); ++i) {
        const Vec3& c = centres_[i];
        const double reach = support * weights_[i];
        if (!(reach > 0) || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) continue;
        if (!std::isfinite(reach)) {
            everyCentre_ = true;
            return;
        }
        const double r = std::sqrt(reach) * (1.0 + kReachSlack);
        const double rx = r + (std::fabs(c.x) + r) * kCoordinateSlack;
        const double ry = r + (std::fabs(c.y) + r) * kCoordinateSlack;
        squares.push_back({static_cast<std::int32_t>(i), c.x - rx, c.x + rx, c.y - ry, c.y + ry});
    }
    if (squares.empty()) return;
    x0_ = y0_ = std::numeric_limits<double>::infinity();
    x1_ = y1_ = -x0_;
    for (const Square& q : squares) {
        x0_ = std::min(x0_, q.x0);
        x1_ = std::max(x1_, q.x1);
        y0_ = std::min(y0_, q.y0);
        y1_ = std::max(y1_, q.y1);
    }
    // Cells per unit along each axis. A grid without extent (or beyond the doubles) is
    // no grid: every point reads all.
    perCellX_ = kGridCells / (x1_ - x0_);
    perCellY_ = kGridCells / (y1_ - y0_);
    if (!(perCellX_ > 0) || !(perCellY_ > 0) || !std::isfinite(perCellX_) || !std::isfinite(perCellY_)) {
        everyCentre_ = true;
        return;
    }
    std::vector<std::int32_t> count(static_cast<std::size_t>(kGridCells) * kGridCells + 1, 0);
    auto forEachCell = [&](const Square& q, auto&& visit) {
        const std::int32_t cx0 = cellOf(q.x0, x0_, perCellX_), cx1 = cellOf(q.x1, x0_, perCellX_);
        const std::int32_t cy0 = cellOf(q.y0, y0_, perCellY_), cy1 = cellOf(q.y1, y0_, perCellY_);
        for (std::int32_t cy = cy0; cy <= cy1; ++cy)
            for (std::int32_t cx = cx0; cx <= cx1; ++cx)
                visit(static_cast<std::size_t>(cx + cy * kGridCells));
    };
    for (const Square& q : squares)
        forEachCell(q, [&](std::size_t cell) { ++count[cell + 1]; });
    for (std::size_t c = 1; c < count.size(); ++c)
        count[c] += count[c - 1];
    cellStart_ = count;
    const auto filed = static_cast<std::size_t>(count.back());
    bumpX_.resize(filed);
    bumpY_.resize(filed);
    bumpZ_.resize(filed);
    bumpReach_.resize(filed);
    // Filed in ascending order of centres, so every cell lists its centres in order;
    // each entry holds the centre and its reach, computed as sphereFieldSum does.
    for (const Square& q : squares)
        forEachCell(q, [&](std::size_t cell) {
            const auto k = static_cast<std::size_t>(count[cell]++);
            const auto i = static_cast<std::size_t>(q.centre);
            bumpX_[k] = centres_[i].x;
            bumpY_[k] = centres_[i].y;
            bumpZ_[k] = centres_[i].z;
            bumpReach_[k] = support * weights_[i];
        });
}

void SphereFieldGrid::clear() {
    centres_.clear();
    weights_.clear();
    everyCentre_ = false;
    x0_ = y0_ = 0;
    x1_ = y1_ = -1;
    perCellX_ = perCellY_ = 0;
    cellStart_.clear();
    bumpX_.clear();
    bumpY_.clear();
    bumpZ_.clear();
    bumpReach_.clear();
}

// The cell of floor(c), c = (v - lo) * perCell, clamped to [0, kGridCells - 1] (NaN to 0),
// without the floor: for 0 < c < kGridCells - 1 truncation is the floor, and floor(c) is
// above 0 exactly when c is at least 1, and at least kGridCells - 1 exactly when c is.
std::int32_t SphereFieldGrid::cellOf(double v, double lo, double perCell) const {
    const double c = (v - lo) * perCell;
    if (!(c > 0)) return 0;
    if (c >= kGridCells - 1) return kGridCells - 1;
    return static_cast<std::int32_t>(c);
}

std::int32_t SphereFieldGrid::cellAt(const Vec3& p) const {
    if (everyCentre_ || !std::isfinite(p.x) || !std::isfinite(p.y)) return kEveryCentre;
    // Outside every square (or without squares) no centre adds anything.
    if (!(p.x >= x0_ && p.x <= x1_ && p.y >= y0_ && p.y <= y1_)) return kNoCentre;
    return cellOf(p.x, x0_, perCellX_) + cellOf(p.y, y0_, perCellY_) * kGridCells;
}

namespace {

// The terms of the filed entries k and k + 1 at p: both lanes compute exactly what
// addBump computes for their centre (the same operations in the same order, each
// rounded alike); bit 0 and bit 1 of the result say whether entry k and entry k + 1
// reach p.
#if defined(__SSE2__)
inline int pairTerms(const double* x, const double* y, const double* z, const double* reach, __m128d px,
                     __m128d py, __m128d pz, double (&terms)[2]) {
    const __m128d dx = _mm_sub_pd(px, _mm_loadu_pd(x));
    const __m128d dy = _mm_sub_pd(py, _mm_loadu_pd(y));
    const __m128d dz = _mm_sub_pd(pz, _mm_loadu_pd(z));
    const __m128d d2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
    const __m128d r = _mm_loadu_pd(reach);
    const int reaches = _mm_movemask_pd(_mm_cmpgt_pd(r, d2));
    if (reaches == 0) return 0;
    const __m128d t = _mm_sub_pd(_mm_div_pd(d2, r), _mm_set1_pd(1.0));
    const __m128d t2 = _mm_mul_pd(t, t);
    const __m128d t4 = _mm_mul_pd(t2, t2);
    _mm_storeu_pd(terms, _mm_mul_pd(t4, t4));
    return reaches;
}
#endif

} // namespace

double SphereFieldGrid::sum(const Vec3& p) const {
    const std::int32_t cell = cellAt(p);
    double sum = 0.0;
    if (cell == kNoCentre) return sum;
    if (cell == kEveryCentre) {
        for (std::size_t i = 0; i < centres_.size(); ++i)
            addBump(support_, centres_[i], weights_[i], p, sum);
        return sum;
    }
    // The cell's centres two at a time; the terms of those that reach p are added in
    // order.
    std::size_t k = static_cast<std::size_t>(cellStart_[static_cast<std::size_t>(cell)]);
    const auto end = static_cast<std::size_t>(cellStart_[static_cast<std::size_t>(cell) + 1]);
#if defined(__SSE2__)
    const __m128d px = _mm_set1_pd(p.x), py = _mm_set1_pd(p.y), pz = _mm_set1_pd(p.z);
    for (; k + 2 <= end; k += 2) {
        double terms[2];
        const int reaches = pairTerms(&bumpX_[k], &bumpY_[k], &bumpZ_[k], &bumpReach_[k], px, py, pz, terms);
        if (reaches & 1) sum += terms[0];
        if (reaches & 2) sum += terms[1];
    }
#endif
    for (; k < end; ++k)
        addEntry(bumpX_[k], bumpY_[k], bumpZ_[k], bumpReach_[k], p, sum);
    return sum;
}

void SphereFieldGrid::sumThree(const Vec3& a, const Vec3& b, const Vec3& c, double& sa, double& sb,
                               double& sc) const {
    const std::int32_t cell = cellAt(a);
    if (cell < 0 || cellAt(b) != cell || cellAt(c) != cell) {
        sa = sum(a);
        sb = sum(b);
        sc = sum(c);
        return;
    }
    // One walk over the cell's entries with three independent sums, each the same
    // sequence of operations as sum's for its point.
    double ta = 0.0, tb = 0.0, tc = 0.0;
    std::size_t k = static_cast<std::size_t>(cellStart_[static_cast<std::size_t>(cell)]);
    const auto end = static_cast<std::size_t>(cellStart_[static_cast<std::size_t>(cell) + 1]);
#if defined(__SSE2__)
    const __m128d ax = _mm_set1_pd(a.x), ay = _mm_set1_pd(a.y), az = _mm_set1_pd(a.z);
    const __m128d bx = _mm_set1_pd(b.x), by = _mm_set1_pd(b.y), bz = _mm_set1_pd(b.z);
    const __m128d cx = _mm_set1_pd(c.x), cy = _mm_set1_pd(c.y), cz = _mm_set1_pd(c.z);
    for (; k + 2 <= end; k += 2) {
        const double *x = &bumpX_[k], *y = &bumpY_[k], *z = &bumpZ_[k], *r = &bumpReach_[k];
        double terms[2];
        int reaches = pairTerms(x, y, z, r, ax, ay, az, terms);
        if (reaches & 1) ta += terms[0];
        if (reaches & 2) ta += terms[1];
        reaches = pairTerms(x, y, z, r, bx, by, bz, terms);
        if (reaches & 1) tb += terms[0];
        if (reaches & 2) tb += terms[1];
        reaches = pairTerms(x, y, z, r, cx, cy, cz, terms);
        if (reaches & 1) tc += terms[0];
        if (reaches & 2) tc += terms[1];
    }
#endif
    for (; k < end; ++k) {
        addEntry(bumpX_[k], bumpY_[k], bumpZ_[k], bumpReach_[k], a, ta);
        addEntry(bumpX_[k], bumpY_[k], bumpZ_[k], bumpReach_[k], b, tb);
        addEntry(bumpX_[k], bumpY_[k], bumpZ_[k], bumpReach_[k], c, tc);
    }
    sa = ta;
    sb = tb;
    sc = tc;
}

Box3 sphereBounds(const std::vector<Vec3>& centres, const std::vector<float>& radii, double factor) {
    Box3 box;
    box.reset();
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const Vec3& c = centres[i];
        const double a = factor * radii[i];
        box.addPoint(c + Vec3(a, 0, 0));
        box.addPoint(c - Vec3(a, 0, 0));
        box.addPoint(c + Vec3(0, a, 0));
        box.addPoint(c - Vec3(0, a, 0));
        box.addPoint(c + Vec3(0, 0, a));
        box.addPoint(c - Vec3(0, 0, a));
    }
    return box;
}

namespace {

// A Shape read through its sample, the three reads of a direction in axis order.
struct ShapeReader {
    Shape& source;
    double value(const Vec3& p) { return source.sample(p); }
    void gradientValues(const Vec3& px, const Vec3& py, const Vec3& pz, double& fx, double& fy, double& fz) {
        fx = source.sample(px);
        fy = source.sample(py);
        fz = source.sample(pz);
    }
};

} // namespace

Vec3 surfaceDirection(Shape& source, const Vec3& p, double h, const std::vector<Vec3>& centres) {
    ShapeReader read{source};
    return surfaceDirectionBy(read, p, source.sample(p), h, centres);
}

Vec3 projectToSurface(Shape& source, const Vec3& p, int resolution, const std::vector<Vec3>& centres) {
    ShapeReader read{source};
    return projectToSurfaceBy(read, p, resolution, centres);
}

} // namespace orvenna
