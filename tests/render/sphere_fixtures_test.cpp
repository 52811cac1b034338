/*
 * Checks the sphere and ellipsoid meshes that picking tests take as input, so that a failure there
 * points at the picking and not at the mesh. One table of cases runs through a single loop, which
 * first compares the counts and the topology, then the attributes, and last the direction of the
 * normals and the range of the colours.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/mesh_checks.h"
#include "support/sphere_meshes.h"

namespace orvenna::testing_support {
namespace {

TEST(SphereFixtures, ClosedOutwardFacingAndCompletelyAttributed) {
    struct Case {
        const char* name;
        DisplayMesh mesh;
        int subdivisions;
        Vec3 radii;
    };
    const Case cases[] = {
        {"icosphere 0", icosphereMesh(0, 1.0), 0, {1, 1, 1}},
        {"icosphere 2", icosphereMesh(2, 0.7), 2, {0.7, 0.7, 0.7}},
        {"ellipsoid 3", ellipsoidMesh(3, {0.85, 0.55, 0.6}), 3, {0.85, 0.55, 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DisplayMesh& m = c.mesh;
        // Each subdivision splits a triangle into four, so level 2 has 20 << 4 = 320 faces. A
        // closed sphere has 3F/2 edges, and Euler's formula then gives F/2 + 2 = 162 vertices.
        const std::size_t faces = 20u << (2 * c.subdivisions);
        EXPECT_EQ(m.triangles.size(), faces);
        EXPECT_EQ(m.positions.size(), faces / 2 + 2);
        expectClosedManifold(m);
        EXPECT_TRUE(coloursConsistent(m));
        EXPECT_TRUE(normalsConsistent(m));
        EXPECT_TRUE(texCoordsConsistent(m));
        for (const Vec3& p : m.positions) {
            // Dividing by the radii turns the ellipsoid into the unit sphere, so one tolerance
            // serves every case.
            const Vec3 unit(p.x / c.radii.x, p.y / c.radii.y, p.z / c.radii.z);
            EXPECT_NEAR(length(unit), 1.0, 1e-12);
        }
        for (std::size_t i = 0; i < m.triangles.size(); ++i) {
            const Triangle& t = m.triangles[i];
            const Vec3 centroid = (m.positions[t.a] + m.positions[t.b] + m.positions[t.c]) / 3.0;
            // The surface is convex around the origin, so the centroid itself points outwards and
            // a positive dot product means an outward normal.
            EXPECT_GT(dot(m.triangleNormals[i], centroid), 0.0) << "triangle " << i << " faces inwards";
        }
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            EXPECT_GT(dot(m.vertexNormals[i], m.positions[i]), 0.0) << "vertex " << i;
            for (std::int32_t channel : {m.red[i], m.green[i], m.blue[i]}) {
                EXPECT_GE(channel, 25);
                EXPECT_LE(channel, 255);
            }
            if (m.positions[i].z >= 0) {
                EXPECT_GE(m.blue[i], 140);
            }
        }
    }
}

} // namespace
} // namespace orvenna::testing_support
