#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvenna {

// What a face list says about the surface it forms. Shared by the tests' mesh checks
// and the command-line host's info command; it depends on nothing but the standard
// library.
struct SurfaceTopology {
    std::int64_t vertices = 0;            // vertices that some valid face uses
    std::int64_t edges = 0;               // distinct undirected edges of the valid faces
    std::int64_t faces = 0;               // valid faces
    std::int64_t badFaces = 0;            // fewer than 3 corners, a corner out of range or twice
    std::int64_t openEdges = 0;           // edges of one face
    std::int64_t crowdedEdges = 0;        // edges of more than two faces
    std::int64_t repeatedFaces = 0;       // faces with the corner set of an earlier face
    std::int64_t pinchedVertices = 0;     // vertices whose faces form more than one fan
    std::int64_t misorientedEdges = 0;    // two-face edges that both faces run the same way
    std::int64_t parts = 0;               // connected pieces (faces joined by shared vertices)
    std::int64_t eulerCharacteristic = 0; // vertices - edges + faces

    // Every edge has exactly two faces, no face repeats or is malformed, and the faces
    // around every vertex form one fan. An empty face list counts as closed.
    bool closedTwoManifold() const {
        return badFaces == 0 && openEdges == 0 && crowdedEdges == 0 && repeatedFaces == 0 &&
               pinchedVertices == 0;
    }
    // The sum of the parts' genera, (2 * parts - eulerCharacteristic) / 2: meaningful
    // for a closed, oriented two-manifold, whose every part has V - E + F = 2 - 2g.
    std::int64_t genus() const { return (2 * parts - eulerCharacteristic) / 2; }
};

// Examines faces, each a list of corner indices (polygons of any size; an edge joins
// consecutive corners and the last to the first), over vertexCount vertices numbered
// from 0. Runs in O(n log n) in the number of corners.
SurfaceTopology surfaceTopology(std::int64_t vertexCount,
                                const std::vector<std::vector<std::int64_t>>& faces);

// One line for a person, e.g. "closed two-manifold, 1 part, V - E + F = 0, genus 1" or
// "not closed two-manifold: 1 edge with more than two faces, 1 repeated face; 1 part,
// V - E + F = 3". Edges whose faces run the same way are named after either.
std::string describeSurface(const SurfaceTopology& topology);

} // namespace orvenna
