#pragma once

#include <array>
#include <string>
#include <vector>

#include "view_camera.h"

namespace orvenna {

// The view's guides that show the orientation: the axes in the view's bottom left
// corner (clickable: an end looks at the model from its side) and the ground grid.

// One end of the axes drawn in the corner: the scene axis (0 x, 1 y, 2 z) and its
// sign, where it is seen, how far towards the viewer (view z, larger is nearer), and
// the named view that looks from its side ("front" for +z, ...).
struct AxisEnd {
    int axis = 0;
    int sign = 1;
    Vec2d pixel{};
    double towardViewer = 0.0;
    std::string view;
};

struct AxesGizmo {
    Vec2d centre{};            // pixel of the origin of the axes
    double length = 0.0;       // pixels of an axis seen side on
    double endRadius = 0.0;    // pixels of an end's disc, which a click hits
    std::vector<AxisEnd> ends; // all six, the farthest from the viewer first
};

// The axes for the camera's orientation in the view rectangle.
AxesGizmo axesGizmo(const Quat& orientation, const ViewRect& rect);

// The named view of the end under the pixel (x, y) (the nearest end wins where two
// overlap), or "" when the pixel hits none.
std::string axesGizmoViewAt(const AxesGizmo& gizmo, double x, double y);

// The ground grid: lines on the plane y = 0 from -kGroundGridReach to
// kGroundGridReach in x and z, kGroundGridStep apart, as pairs of scene points.
inline constexpr double kGroundGridReach = 2.0;
inline constexpr double kGroundGridStep = 0.25;
std::vector<std::array<Vec3d, 2>> groundGridLines();

} // namespace orvenna
