/*
 * Compares what a reader reports about an exported mesh with the mesh itself. parseReadMeshes
 * turns the text report into ReadMesh records; expectCornersMatchMesh takes such corners, finds
 * each one among the mesh's vertices by position, and checks normal and colour against the vertex
 * it found. expectBoxNear compares bounding boxes. Differences become gtest failures in the
 * running test, so callers get no result to look at.
 */
#include "support/export_checks.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

namespace orvenna::testing_support {

namespace {

constexpr double kPositionTolerance = 1e-5;
constexpr double kNormalTolerance = 1e-5;
constexpr double kColourTolerance = 0.5 / 255.0;

// Decodes one sRGB channel in 0..1: a straight line near black, a power curve above it. For
// example 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
double linearFromSrgb(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double maxDifference(const Vec3& a, const Vec3& b) {
    return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

} // namespace

void expectBoxNear(const Box3& actual, const Box3& expected, double tolerance) {
    // A failed ASSERT_EQ returns from this function, so coordinates are compared only when both
    // boxes are valid.
    ASSERT_EQ(actual.valid, expected.valid) << "one box is empty, the other is not";
    if (!expected.valid) return;
    EXPECT_LE(maxDifference(actual.min, expected.min), tolerance)
        << "min (" << actual.min.x << ", " << actual.min.y << ", " << actual.min.z << ") expected (" << expected.min.x
        << ", " << expected.min.y << ", " << expected.min.z << ")";
    EXPECT_LE(maxDifference(actual.max, expected.max), tolerance)
        << "max (" << actual.max.x << ", " << actual.max.y << ", " << actual.max.z << ") expected (" << expected.max.x
        << ", " << expected.max.y << ", " << expected.max.z << ")";
}

std::vector<ReadMesh> parseReadMeshes(const std::string& text) {
    std::vector<ReadMesh> meshes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "mesh") {
            // The corner count is read only to reach the face count behind it; the c lines that
            // follow decide how many corners the mesh gets.
            long long corners = 0;
            meshes.emplace_back();
            in >> corners >> meshes.back().faces;
        } else if (key == "c" && !meshes.empty()) {
            ReadCorner c;
            in >> c.position.x >> c.position.y >> c.position.z;
            std::string tag;
            while (in >> tag) {
                // Any tag other than N is taken as a colour.
                Vec3& target = tag == "N" ? c.normal : c.colour;
                (tag == "N" ? c.hasNormal : c.hasColour) = true;
                in >> target.x >> target.y >> target.z;
            }
            meshes.back().corners.push_back(c);
        }
    }
    return meshes;
}

void expectCornersMatchMesh(const std::vector<ReadCorner>& corners, const DisplayMesh& mesh,
                            const CornerExpectation& expectation) {
    // Turns the mesh's side of each comparison, not the reader's: (1, 2, 3) becomes (1, -3, 2).
    const auto frame = [&](const Vec3& v) { return expectation.turnedToZUp ? Vec3(v.x, -v.z, v.y) : v; };
    std::vector<bool> seen(mesh.positions.size(), false);
    int failures = 0;
    for (const ReadCorner& c : corners) {
        // The array size, which is no valid index, stands for no match.
        std::size_t match = mesh.positions.size();
        for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
            // The first vertex in range wins, so vertices used by faces must lie further apart
            // than the tolerance: of two coinciding ones the later is never marked as seen and is
            // reported missing.
            if (maxDifference(frame(mesh.positions[i]), c.position) <= kPositionTolerance) {
                match = i;
                break;
            }
        }
        if (match == mesh.positions.size()) {
            ADD_FAILURE() << "corner (" << c.position.x << ", " << c.position.y << ", " << c.position.z
                          << ") is no vertex of the mesh";
            // The sixth failure ends the whole check, including the search for missing vertices at
            // the end.
            if (++failures > 5) return;
            continue;
        }
        seen[match] = true;
        if (expectation.normals) {
            ASSERT_TRUE(c.hasNormal) << "the reader found no normals";
            if (maxDifference(c.normal, frame(mesh.vertexNormals[match])) > kNormalTolerance) {
                ADD_FAILURE() << "normal of vertex " << match << " differs";
                if (++failures > 5) return;
            }
        }
        if (expectation.colours) {
            ASSERT_TRUE(c.hasColour) << "the reader found no colours";
            Vec3 expected(mesh.red[match] / 255.0, mesh.green[match] / 255.0, mesh.blue[match] / 255.0);
            if (expectation.linearColours) {
                expected = {linearFromSrgb(expected.x), linearFromSrgb(expected.y), linearFromSrgb(expected.z)};
            }
            if (maxDifference(c.colour, expected) > kColourTolerance) {
                ADD_FAILURE() << "colour of vertex " << match << " is (" << c.colour.x << ", " << c.colour.y << ", "
                              << c.colour.z << ")";
                if (++failures > 5) return;
            }
        }
    }
    // A vertex that no face uses may be absent from the report without a failure.
    std::vector<bool> used(mesh.positions.size(), false);
    for (const Triangle& t : mesh.triangles) used[t.a] = used[t.b] = used[t.c] = true;
    for (const Quad& q : mesh.quads) used[q[0]] = used[q[1]] = used[q[2]] = used[q[3]] = true;
    for (std::size_t i = 0; i < used.size(); ++i) {
        EXPECT_FALSE(used[i] && !seen[i]) << "vertex " << i << " is missing from what the reader found";
    }
}

} // namespace orvenna::testing_support
