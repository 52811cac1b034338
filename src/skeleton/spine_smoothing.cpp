#include "skeleton/spine_smoothing.h"

#include "mesh/edge_use_table.h"

namespace orvenna {

namespace {

constexpr int kSmoothingSteps = 10;
constexpr double kNoOutlineDistance = 100000.0;

using EdgeList = std::vector<std::pair<std::int32_t, std::int32_t>>;

// One smoothing step with the flags and edges of the (unchanging) triangles. Every
// average is formed from the positions before the step, so the vertex order of the
// update does not matter.
void smoothingStep(std::vector<Vec3>& positions, const std::vector<bool>& interior, const EdgeList& edges) {
    const std::size_t n = positions.size();
    std::vector<Vec3> sums(n);
    std::vector<std::int32_t> counts(n, 0);
    for (const auto& [d, e] : edges) {
        if (d == e) continue;
        ++counts[static_cast<std::size_t>(d)];
        ++counts[static_cast<std::size_t>(e)];
        sums[static_cast<std::size_t>(d)] += positions[static_cast<std::size_t>(e)];
        sums[static_cast<std::size_t>(e)] += positions[static_cast<std::size_t>(d)];
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (counts[j] == 0 || !interior[j]) continue;
        const Vec3 average = sums[j] * (1.0 / static_cast<double>(counts[j]));
        positions[j] = positions[j] * 0.5 + average * 0.5;
    }
}

} // namespace

std::vector<bool> interiorVertexFlags(const std::vector<Vec3>& positions,
                                      const std::vector<Triangle>& triangles) {
    std::vector<bool> interior(positions.size(), true);
    EdgeUseTable uses;
    uses.build(static_cast<std::int32_t>(positions.size()), triangles);
    auto check = [&](std::int32_t u, std::int32_t v) {
        if (uses.count(u, v) != 2) {
            interior[static_cast<std::size_t>(u)] = false;
            interior[static_cast<std::size_t>(v)] = false;
        }
    };
    for (const Triangle& t : triangles) {
        check(t.a, t.b);
        check(t.b, t.c);
        check(t.c, t.a);
    }
    return interior;
}

std::vector<std::pair<std::int32_t, std::int32_t>> interiorEdges(const std::vector<Vec3>& positions,
                                                                 const std::vector<Triangle>& triangles) {
    const std::vector<bool> interior = interiorVertexFlags(positions, triangles);
    // Sightings of each pair, both directions counted (so an edge from a vertex to
    // itself counts 2 at once and is never listed).
    PairCounts seen;
    EdgeList edges;
    auto consider = [&](std::int32_t f, std::int32_t e) {
        if (!interior[static_cast<std::size_t>(f)] || !interior[static_cast<std::size_t>(e)]) return;
        seen.add(f, e);
        seen.add(e, f);
        if (seen.count(f, e) == 1) edges.emplace_back(f, e);
    };
    for (const Triangle& t : triangles) {
        consider(t.b, t.c);
        consider(t.c, t.a);
        consider(t.a, t.b);
    }
    return edges;
}

void smoothSpineStep(std::vector<Vec3>& positions, const std::vector<Triangle>& triangles) {
    smoothingStep(positions, interiorVertexFlags(positions, triangles), interiorEdges(positions, triangles));
}

void smoothSpine(std::vector<Vec3>& positions, const std::vector<Triangle>& triangles) {
    // The flags and edges depend on the triangles and the vertex count only, which no
    // step changes; they are the same for all ten steps.
    const std::vector<bool> interior = interiorVertexFlags(positions, triangles);
    const EdgeList edges = interiorEdges(positions, triangles);
    for (int step = 0; step < kSmoothingSteps; ++step)
        smoothingStep(positions, interior, edges);
}

void spineRadii(const std::vector<Vec3>& positions, const std::vector<Triangle>& triangles,
                std::vector<Vec3>& centres, std::vector<float>& radii) {
    const std::vector<bool> interior = interiorVertexFlags(positions, triangles);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (!interior[i]) continue;
        double r = kNoOutlineDistance;
        for (std::size_t j = 0; j < positions.size(); ++j) {
            if (interior[j]) continue;
            const double d = length(positions[i] - positions[j]);
            if (d < r) r = d;
        }
        centres.push_back(positions[i]);
        radii.push_back(static_cast<float>(r));
    }
}

} // namespace orvenna
