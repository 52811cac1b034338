/*
 * Paints dabs into a raster laid over an outline's enlarged bounding box. Each cell is turned back
 * into a point, and the dabs run over it in list order, adding to or erasing from a sum. The sum
 * is a double and becomes a float when stored.
 */
#include "relief_paint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvenna {

namespace {

double dabAt(const ReliefDab& dab, double x, double y) {
    const double dx = x - dab.x;
    const double dy = y - dab.y;
    const double d2 = dx * dx + dy * dy;
    const double r2 = dab.radius * dab.radius;
    // A flat dab includes its rim, while a dome falls to 0 there: value 2 at half the radius gives
    // 2 * (1 - 0.25) = 1.5.
    if (dab.flat) return d2 <= r2 ? dab.value : 0.0;
    return d2 < r2 ? dab.value * (1.0 - d2 / r2) : 0.0;
}

} // namespace

std::vector<float> paintReliefCells(const std::vector<float>& xs, const std::vector<float>& ys, int width,
                                    int height, const std::vector<ReliefDab>& dabs) {
    std::vector<float> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);
    if (xs.empty() || cells.empty()) return cells;
    double minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (std::size_t k = 1; k < xs.size(); ++k) {
        minX = std::min<double>(minX, xs[k]);
        maxX = std::max<double>(maxX, xs[k]);
        minY = std::min<double>(minY, ys[k]);
        maxY = std::max<double>(maxY, ys[k]);
    }
    const double cx = (minX + maxX) * 0.5;
    const double cy = (minY + maxY) * 0.5;
    // An x range of 0 to 10 has centre 5 and becomes -0.5 to 10.5.
    minX = cx + (minX - cx) * 1.1;
    maxX = cx + (maxX - cx) * 1.1;
    minY = cy + (minY - cy) * 1.1;
    maxY = cy + (maxY - cy) * 1.1;
    for (int i = 0; i < height; ++i) {
        const double y = minY + (maxY - minY) * (static_cast<double>(i) / height);
        for (int j = 0; j < width; ++j) {
            const double x = minX + (maxX - minX) * (static_cast<double>(j) / width);
            double sum = 0.0;
            for (const ReliefDab& dab : dabs) {
                if (!dab.erase) {
                    sum += dabAt(dab, x, y);
                    continue;
                }
                const double amount = std::fabs(dabAt(dab, x, y));
                // Erasing stops at 0 and never changes the sign: 0.3 less 0.5 gives 0, and -0.3
                // erased by 0.1 gives -0.2. Dabs later in the list can build the cell up again.
                sum = sum > 0.0 ? std::max(0.0, sum - amount) : std::min(0.0, sum + amount);
            }
            cells[static_cast<std::size_t>(j) +
                  static_cast<std::size_t>(i) * static_cast<std::size_t>(width)] = static_cast<float>(sum);
        }
    }
    return cells;
}

} // namespace orvenna
