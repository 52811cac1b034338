#pragma once

#include <cstdint>
#include <vector>

#include "geometry/box3.h"
#include "geometry/vec3.h"

namespace orvenna {

class Shape;

// K = 1 / (1 - 2^(-1/8)), about 12.0488: a centre of weight w reaches as far as
// sqrt(K w), and its bump is exactly 0.5 at distance sqrt(w). Computed on first use
// as (1 / sqrt(1 - pow(0.5, 0.125)))^2 and kept for the life of the process.
double kSphereSupport();

// The blended field of skeleton spheres at p: the sum over the centres, in order, of
// (d^2 / R^2 - 1)^8 with R^2 = K * weight and d^2 = |p - centre|^2, for the centres
// with R^2 > d^2. A weight is a squared radius. centres and weights have equal length.
// The result lies in [0, number of centres].
double sphereFieldSum(const std::vector<Vec3>& centres, const std::vector<float>& weights, const Vec3& p);

// sphereFieldSum - 0.5: positive inside the blended solid, 0 on its surface, -0.5 in
// empty space.
double sphereFieldLevel(const std::vector<Vec3>& centres, const std::vector<float>& weights, const Vec3& p);

// sphereFieldSum over fixed centres and weights, with the centres sorted into a grid
// of the plane by the reach of their bumps, so that a point reads only the centres
// whose bump can reach it. Centres that add nothing at a point are skipped and the
// others are added in their order with the same arithmetic, so sum(p) equals
// sphereFieldSum(centres, weights, p) bit for bit. A copy of both arrays is kept.
class SphereFieldGrid {
  public:
    // Takes the centres and weights (equal length) and sorts them into the grid. When
    // some centre reaches without bound (an infinite weight), every point reads all.
    void build(const std::vector<Vec3>& centres, const std::vector<float>& weights);
    // No centres: sum is 0 everywhere.
    void clear();
    // sphereFieldSum of the built centres and weights at p.
    double sum(const Vec3& p) const;
    // sum(p) - 0.5, as sphereFieldLevel.
    double level(const Vec3& p) const { return sum(p) - 0.5; }
    // sum at three points: sa = sum(a), sb = sum(b), sc = sum(c), bit for bit. Points
    // of one cell are summed in one walk over its centres (three independent chains of
    // additions, which the processor can overlap).
    void sumThree(const Vec3& a, const Vec3& b, const Vec3& c, double& sa, double& sb, double& sc) const;

  private:
    static constexpr std::int32_t kEveryCentre = -1; // read every centre
    static constexpr std::int32_t kNoCentre = -2;    // no centre reaches
    std::int32_t cellOf(double v, double lo, double perCell) const;
    // The cell that p reads, or kEveryCentre or kNoCentre.
    std::int32_t cellAt(const Vec3& p) const;

    std::vector<Vec3> centres_;
    std::vector<float> weights_;
    bool everyCentre_ = false;            // read every centre at every point
    double x0_ = 0, y0_ = 0;              // lower corner of the grid
    double perCellX_ = 0, perCellY_ = 0;  // cells per unit
    double support_ = 0;                  // kSphereSupport()
    double x1_ = -1, y1_ = -1;            // upper corner; no cells while x1 < x0
    // Cells row by row; the entries of cell c at [start[c], start[c + 1]): the centres
    // that can reach into it, in order, with their reach K * weight.
    std::vector<std::int32_t> cellStart_;
    std::vector<double> bumpX_, bumpY_, bumpZ_, bumpReach_;
};

// The box of the points centre +- factor * radius along each axis, for every centre in
// order; empty without centres. centres and radii have equal length.
Box3 sphereBounds(const std::vector<Vec3>& centres, const std::vector<float>& radii, double factor);

// Unit direction from p toward the surface of the source's field (read through its
// sample): the forward difference with step h, turned toward decreasing values inside
// and increasing values outside. In a flat region it aims at the nearest centre whose
// value is positive (within squared distance 100000), or at the origin when there is
// none; (0, 0, 0) when that target is p itself.
Vec3 surfaceDirection(Shape& source, const Vec3& p, double h, const std::vector<Vec3>& centres);

// A point near where the source's field crosses zero, found from p by marching in
// steps of a quarter lattice cell (1 / resolution) along surfaceDirection, at most 128
// steps, then by eight interpolation steps between the bracketing points. The result
// has the sign of the field at p or lies exactly on the surface; p itself when p is on
// the surface or when no step changes the sign. resolution must be positive. The source
// is read as a function of the point: each step's direction uses the value read at
// the end of the step before (the same as reading it again).
Vec3 projectToSurface(Shape& source, const Vec3& p, int resolution, const std::vector<Vec3>& centres);

} // namespace orvenna
