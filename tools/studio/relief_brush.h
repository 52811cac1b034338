#pragma once

#include <optional>

#include "sketch.h"
#include "view_camera.h"

namespace orvenna {

// The relief brush: each dab it lays is a ReliefDab of the stroke's painted relief.
struct ReliefBrush {
    bool flat = false;   // a flat dab, else a dome
    double radius = 0.1; // in the stroke's own coordinates
    float value = 0.5f;  // the relief each dab adds (or takes off when erasing) at its centre
    bool erase = false;

    // The dab this brush lays at the stroke point p.
    ReliefDab dabAt(const Vec2d& p) const;
};

// While the mouse paints: lays a dab where the stroke point `at` lies at least a third
// of the brush radius from the dab laid before (the first one always), so that a
// slow drag does not pile dabs on one spot. Returns the new dab, if any.
class BrushStroke {
  public:
    explicit BrushStroke(const ReliefBrush& brush) : brush_(brush) {}
    std::optional<ReliefDab> paintAt(const Vec2d& at);

  private:
    ReliefBrush brush_;
    std::optional<Vec2d> last_;
};

} // namespace orvenna
