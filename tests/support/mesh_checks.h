#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mesh/display_mesh.h"
#include "mesh/tri_mesh.h"
#include "self_intersection.h"
#include "surface_topology.h"

namespace orvenna::testing_support {

// How many faces use each undirected edge of a triangle list.
std::map<std::pair<int, int>, int> edgeUseCounts(const std::vector<Triangle>& triangles);

struct ManifoldReport {
    std::size_t edges = 0;
    std::size_t openEdges = 0;    // used by one face
    std::size_t crowdedEdges = 0; // used by three or more faces
    long eulerCharacteristic = 0; // V - E + F over the vertices that faces use
};

// Whether both position arrays hold the same bits (so NaN equals NaN, -0 differs from +0).
bool samePositionBits(const std::vector<Vec3>& l, const std::vector<Vec3>& r);

// Edge statistics of the triangles (quads are split along their 0-2 diagonal).
ManifoldReport manifoldReport(const std::vector<Triangle>& triangles, const std::vector<Quad>& quads = {});

// Adds a gtest failure when some edge is not used by exactly two faces.
void expectClosedManifold(const DisplayMesh& mesh);

// "" when the two meshes hold the same bytes in all ten arrays; otherwise which array
// differs first and where (its length, or the first element whose bytes differ).
std::string firstDifference(const DisplayMesh& a, const DisplayMesh& b);

// The surface the mesh's triangles and quads form over its positions.
SurfaceTopology meshTopology(const DisplayMesh& mesh);

// The pairs of faces (triangles first, then quads, as meshTopology numbers them) that
// cross although they share no corner (selfIntersectingFacePairs on the positions).
std::vector<std::pair<std::int64_t, std::int64_t>> selfIntersections(const DisplayMesh& mesh);

// Adds a gtest failure, with describeSurface's account, unless the mesh is a closed
// two-manifold (every edge of two faces, no repeated face, one fan at every vertex)
// whose faces are consistently oriented. An empty mesh passes.
void expectClosedTwoManifold(const DisplayMesh& mesh);

} // namespace orvenna::testing_support
