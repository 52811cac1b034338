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

namespace orvenna {

namespace {

std::once_flag gSupportOnce;
double gSupport = 0.0;

constexpr double kNearestCentreBound = 100000.0;
constexpr int kMarchSteps = 128;
constexpr int kBracketSteps = 8;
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

// Adds the bump of centre c (weight w) at p to sum when it reaches p.
inline void addBump(double support, const Vec3& c, float w, const Vec3& p, double& sum) {
    const double reach = support * w;
    const double d2 = squaredLength(p - c);
    if (reach > d2) {
        const double t = d2 / reach - 1.0;
        const double t2 = t * t;
        const double t4 = t2 * t2;
        sum += t4 * t4;
    }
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

std::int32_t SphereFieldGrid::cellOf(double v, double lo, double perCell) const {
    const double c = std::floor((v - lo) * perCell);
    if (!(c > 0)) return 0;
    if (c >= kGridCells - 1) return kGridCells - 1;
    return static_cast<std::int32_t>(c);
}

double SphereFieldGrid::sum(const Vec3& p) const {
    const double support = support_;
    double sum = 0.0;
    if (everyCentre_ || !std::isfinite(p.x) || !std::isfinite(p.y)) {
        for (std::size_t i = 0; i < centres_.size(); ++i)
            addBump(support, centres_[i], weights_[i], p, sum);
        return sum;
    }
    // Outside every square (or without squares) no centre adds anything.
    if (!(p.x >= x0_ && p.x <= x1_ && p.y >= y0_ && p.y <= y1_)) return sum;
    const auto cell =
        static_cast<std::size_t>(cellOf(p.x, x0_, perCellX_) + cellOf(p.y, y0_, perCellY_) * kGridCells);
    // The cell's centres two at a time: both lanes compute exactly what addBump computes
    // for their centre (the same operations in the same order, each rounded alike),
    // and the terms of the centres that reach p are added in order.
    std::size_t k = static_cast<std::size_t>(cellStart_[cell]);
    const auto end = static_cast<std::size_t>(cellStart_[cell + 1]);
#if defined(__SSE2__)
    const __m128d px = _mm_set1_pd(p.x), py = _mm_set1_pd(p.y), pz = _mm_set1_pd(p.z);
    const __m128d one = _mm_set1_pd(1.0);
    for (; k + 2 <= end; k += 2) {
        const __m128d dx = _mm_sub_pd(px, _mm_loadu_pd(bumpX_.data() + k));
        const __m128d dy = _mm_sub_pd(py, _mm_loadu_pd(bumpY_.data() + k));
        const __m128d dz = _mm_sub_pd(pz, _mm_loadu_pd(bumpZ_.data() + k));
        const __m128d d2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
        const __m128d reach = _mm_loadu_pd(bumpReach_.data() + k);
        const int reaches = _mm_movemask_pd(_mm_cmpgt_pd(reach, d2));
        if (reaches == 0) continue;
        const __m128d t = _mm_sub_pd(_mm_div_pd(d2, reach), one);
        const __m128d t2 = _mm_mul_pd(t, t);
        const __m128d t4 = _mm_mul_pd(t2, t2);
        double terms[2];
        _mm_storeu_pd(terms, _mm_mul_pd(t4, t4));
        if (reaches & 1) sum += terms[0];
        if (reaches & 2) sum += terms[1];
    }
#endif
    for (; k < end; ++k) {
        const double dx = p.x - bumpX_[k], dy = p.y - bumpY_[k], dz = p.z - bumpZ_[k];
        const double d2 = dx * dx + dy * dy + dz * dz;
        const double reach = bumpReach_[k];
        if (reach > d2) {
            const double t = d2 / reach - 1.0;
            const double t2 = t * t;
            const double t4 = t2 * t2;
            sum += t4 * t4;
        }
    }
    return sum;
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

// surfaceDirection with the value f0 of the source at p already read.
Vec3 directionFrom(Shape& source, const Vec3& p, double f0, double h, const std::vector<Vec3>& centres) {
    const double gx = source.sample(p + Vec3(h, 0, 0)) - f0;
    const double gy = source.sample(p + Vec3(0, h, 0)) - f0;
    const double gz = source.sample(p + Vec3(0, 0, h)) - f0;
    // NaN compares unequal to 0 and takes this branch too.
    if (gx != 0.0 || gy != 0.0 || gz != 0.0) {
        Vec3 g = normalized(Vec3(gx, gy, gz));
        if (f0 > 0) g = g * -1.0;
        return g;
    }
    // Flat: aim at the nearest centre inside the solid. A centre is evaluated only when
    // it is closer than the best one so far.
    double best = kNearestCentreBound;
    Vec3 target;
    for (const Vec3& c : centres) {
        const double d2 = squaredLength(c - p);
        if (d2 < best && source.sample(c) > 0) {
            best = d2;
            target = c;
        }
    }
    return normalized(target - p);
}

} // namespace

Vec3 surfaceDirection(Shape& source, const Vec3& p, double h, const std::vector<Vec3>& centres) {
    return directionFrom(source, p, source.sample(p), h, centres);
}

Vec3 projectToSurface(Shape& source, const Vec3& p, int resolution, const std::vector<Vec3>& centres) {
    const double step = (1.0 / resolution) * 0.25;
    const double h = step / 200;
    const double f0 = source.sample(p);
    if (f0 == 0.0) return p;

    // Each step starts where the last one ended, whose value it has read already: the
    // field is a function of the point, so reading it again would give the same value.
    Vec3 q = p;
    double f = f0;
    bool bracketed = false;
    for (int i = 1; i <= kMarchSteps; ++i) {
        const Vec3 d = directionFrom(source, q, f, h, centres);
        q = q + d * step;
        f = source.sample(q);
        if (f == 0.0) return q;
        if ((f0 > 0 && f < 0) || (f0 < 0 && f > 0)) {
            bracketed = true;
            break;
        }
    }
    if (!bracketed) return p;

    Vec3 s = p;
    double fs = f0;
    Vec3 e = q;
    double fe = f;
    for (int i = 0; i < kBracketSteps; ++i) {
        double t = absolute(fs) / (absolute(fs) + absolute(fe));
        if (t < 0.1) t = 0.1;
        if (t > 0.9) t = 0.9;
        const Vec3 m = s * (1.0 - t) + e * t;
        const double fm = source.sample(m);
        if (fm == 0.0) return m;
        if (fs * fm < 0) {
            e = m;
            fe = fm;
        } else {
            s = m;
            fs = fm;
        }
    }
    return s;
}

} // namespace orvenna
