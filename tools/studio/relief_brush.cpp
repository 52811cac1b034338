/*
 * Copies brush settings into dabs and thins them out by distance; only a laid dab moves the
 * reference point, so small moves add up until one counts.
 */
#include "relief_brush.h"

#include <cmath>

namespace orvenna {

ReliefDab ReliefBrush::dabAt(const Vec2d& p) const {
    ReliefDab dab;
    dab.x = p[0];
    dab.y = p[1];
    dab.radius = radius;
    dab.value = value;
    dab.flat = flat;
    dab.erase = erase;
    return dab;
}

std::optional<ReliefDab> BrushStroke::paintAt(const Vec2d& at) {
    if (last_ && std::hypot(at[0] - (*last_)[0], at[1] - (*last_)[1]) < brush_.radius / 3.0)
        return std::nullopt;
    last_ = at;
    return brush_.dabAt(at);
}

} // namespace orvenna
