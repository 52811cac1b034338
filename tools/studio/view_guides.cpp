#include "view_guides.h"

#include <algorithm>
#include <cmath>

#include "outline_shapes.h"

namespace orvenna {

namespace {

constexpr double kCornerMargin = 48.0; // pixels from the view's left and bottom edges to the origin
constexpr double kAxisLength = 34.0;
constexpr double kEndRadius = 9.0;

// The named view that looks at the model from the side the direction points to.
std::string viewFromSide(const Vec3d& direction) {
    for (const char* name : {"front", "back", "left", "right", "top", "bottom"}) {
        const auto q = namedViewOrientation(name);
        if (!q) continue;
        const Vec3d seen = rotated(unitQuaternionOf(*q), direction);
        if (seen[2] > 0.999) return name;
    }
    return {};
}

} // namespace

AxesGizmo axesGizmo(const Quat& orientation, const ViewRect& rect) {
    AxesGizmo g;
    g.centre = {rect.x + kCornerMargin, rect.y + rect.height - kCornerMargin};
    g.length = kAxisLength;
    g.endRadius = kEndRadius;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign : {1, -1}) {
            Vec3d d{0.0, 0.0, 0.0};
            d[static_cast<std::size_t>(axis)] = sign;
            const Vec3d seen = rotated(orientation, d);
            AxisEnd end;
            end.axis = axis;
            end.sign = sign;
            // Pixels are y down; the view's y is up.
            end.pixel = {g.centre[0] + seen[0] * kAxisLength, g.centre[1] - seen[1] * kAxisLength};
            end.towardViewer = seen[2];
            end.view = viewFromSide(d);
            g.ends.push_back(end);
        }
    std::stable_sort(g.ends.begin(), g.ends.end(),
                     [](const AxisEnd& a, const AxisEnd& b) { return a.towardViewer < b.towardViewer; });
    return g;
}

std::string axesGizmoViewAt(const AxesGizmo& gizmo, double x, double y) {
    // The nearest end is drawn last, over the others: it is the one a click hits.
    for (auto it = gizmo.ends.rbegin(); it != gizmo.ends.rend(); ++it)
        if (std::hypot(x - it->pixel[0], y - it->pixel[1]) <= gizmo.endRadius) return it->view;
    return {};
}

std::vector<std::array<Vec3d, 2>> groundGridLines() {
    std::vector<std::array<Vec3d, 2>> lines;
    const int steps = static_cast<int>(std::lround(kGroundGridReach / kGroundGridStep));
    for (int k = -steps; k <= steps; ++k) {
        const double t = k * kGroundGridStep;
        lines.push_back({Vec3d{t, 0.0, -kGroundGridReach}, Vec3d{t, 0.0, kGroundGridReach}});
        lines.push_back({Vec3d{-kGroundGridReach, 0.0, t}, Vec3d{kGroundGridReach, 0.0, t}});
    }
    return lines;
}

} // namespace orvenna
