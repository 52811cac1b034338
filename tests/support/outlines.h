#pragma once

#include <string>
#include <vector>

#include "geometry/vec3.h"

namespace orvenna::testing_support {

// Closed outlines as a host sends them: normalised coordinates (roughly -1..1), z = 0,
// in drawing order (counter-clockwise), points about 0.06 apart (well above the
// de-duplication distance of the skeleton).
std::vector<Vec3> circleOutline(double radius = 0.5, int points = 48);
std::vector<Vec3> squareOutline();        // side 1, centred at the origin
std::vector<Vec3> thinRectangleOutline(); // 1.6 long, 0.12 high
std::vector<Vec3> lOutline();             // an L with arms 0.3 wide
std::vector<Vec3> starOutline();          // five points, outer radius 0.6, inner 0.25
std::vector<Vec3> yOutline();             // a stem and two branches meeting at a junction
std::vector<Vec3> dumbbellOutline();      // two discs of radius 0.3 joined by a neck 0.16 high

struct OutlineFixture {
    std::string name;
    std::vector<Vec3> points;
};

// All of the above, named.
std::vector<OutlineFixture> outlineFixtures();

// Walks the closed polygon of corners and places points along every edge, keeping the
// corners, about spacing apart.
std::vector<Vec3> resampleClosed(const std::vector<Vec3>& corners, double spacing);

} // namespace orvenna::testing_support
