// Fuzz target: the contour skeleton pipeline on any outline of up to 40 points (x and y
// from the input, mostly within the drawing area). Its spheres come in pairs of equal
// length with finite centres and radii that are not negative.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "geometry/crt_rand.h"
#include "skeleton/contour_skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvenna::fuzzing::FuzzInput in(data, size);
    const float scale = in.flag() ? 1.0f : 1000.0f;
    std::vector<orvenna::Vec3> outline;
    const std::uint32_t n = in.below(41);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float x = in.real(scale), y = in.real(scale);
        // The pipeline is handed finite points only (the scene drops the others).
        if (std::isfinite(x) && std::isfinite(y)) outline.emplace_back(x, y, 0.0);
    }
    orvenna::resetCrtRand();
    std::vector<orvenna::Vec3> centres;
    std::vector<float> radii;
    orvenna::buildContourSkeleton(outline, centres, radii);
    if (centres.size() != radii.size()) std::abort();
    for (std::size_t i = 0; i < centres.size(); ++i)
        if (!std::isfinite(centres[i].x) || !std::isfinite(centres[i].y) || !(radii[i] >= 0.0f)) {
            std::fprintf(stderr, "skeleton fuzzer: sphere %zu at (%g, %g) radius %g\n", i, centres[i].x,
                         centres[i].y, static_cast<double>(radii[i]));
            std::abort();
        }
    return 0;
}
