#pragma once

// A test of the studio's parts with the library loaded as the studio loads it, an
// empty document beside it, and circles made into new strokes of that document.
#include <gtest/gtest.h>

#include "designer_library.h"
#include "document.h"
#include "outline_shapes.h"

namespace orvenna {

class StudioLibraryTest : public ::testing::Test {
  protected:
    StudioLibraryTest() : library_(ORVENNA_LIBRARY_PATH), api_(library_.api()) {}

    // A new stroke (the settings a stroke drawn now gets) on a circle of points points.
    SketchStroke circle(double cx, double cy, double r, int points = 24) {
        SketchStroke s = newStrokeSettings(doc_.currentStroke());
        const Outline o = ellipseOutline(cx, cy, r, r * 0.98, 0.0, points);
        s.xs = o.xs;
        s.ys = o.ys;
        return s;
    }

    DesignerLibrary library_;
    const DesignerApi& api_;
    StudioDocument doc_;
};

} // namespace orvenna
