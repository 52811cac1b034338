/*
 * Feeds a sketch stroke by stroke to the library's global C functions, narrowing coordinates to
 * float and passing x and y only.
 */
#include "support/bench_entry_points.h"

#include <vector>

#include "geometry/crt_rand.h"
#include "orvenna/designer.h"

namespace orvenna::bench {

bool addSketchThroughEntryPoints(const SketchSpec& sketch) {
    // The result is dropped: an error left by earlier calls must not count against this sketch.
    TakeErrorFlag();
    ResetScene();
    resetCrtRand();
    bool first = true;
    for (const StrokeSpec& s : sketch.strokes) {
        std::vector<float> xs, ys;
        for (const Vec3& p : s.points) {
            xs.push_back(static_cast<float>(p.x));
            ys.push_back(static_cast<float>(p.y));
        }
        AddStroke(static_cast<int32_t>(xs.size()), xs.data(), ys.data(), static_cast<float>(s.orientation.w),
                  static_cast<float>(s.orientation.x), static_cast<float>(s.orientation.y),
                  static_cast<float>(s.orientation.z));
        // Channels go in as integers 0..255, unlike Scene::setShapeColour, which gets fractions.
        SetShapeColour(s.red, s.green, s.blue);
        SetCombineMode(s.mode);
        if (first) SetResolution(sketch.resolution);
        first = false;
    }
    return !TakeErrorFlag();
}

} // namespace orvenna::bench
