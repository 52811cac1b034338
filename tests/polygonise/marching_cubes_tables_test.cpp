#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "polygonise/marching_cubes_tables.h"

namespace orvenna {
namespace {

// The text of one table section: the lines after its heading, without comments.
std::vector<std::string> tableSection(const std::string& heading) {
    std::ifstream in(std::string(ORVENNA_TEST_DATA_DIR) + "/marching-cubes-tables.txt");
    EXPECT_TRUE(in.good()) << "cannot read the published tables";
    std::vector<std::string> rows;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line == heading) {
            inside = true;
            continue;
        }
        if (inside && rows.size() < 256) rows.push_back(line);
    }
    return rows;
}

TEST(MarchingCubesTables, EqualThePublishedTables) {
    const auto edges = tableSection("edgeTable 256");
    const auto triangles = tableSection("triTable 256");
    const auto counts = tableSection("triCount 256");
    ASSERT_EQ(edges.size(), 256u);
    ASSERT_EQ(triangles.size(), 256u);
    ASSERT_EQ(counts.size(), 256u);
    for (int cube = 0; cube < 256; ++cube) {
        SCOPED_TRACE(cube);
        EXPECT_EQ(kEdgeTable[cube], std::stoul(edges[cube], nullptr, 16));
        std::istringstream row(triangles[cube]);
        for (int k = 0; k < 16; ++k) {
            int value = 0;
            ASSERT_TRUE(row >> value);
            EXPECT_EQ(kTriangleTable[cube][k], value) << "entry " << k;
        }
        EXPECT_EQ(kTriangleCount[cube], std::stoi(counts[cube]));
    }
}

// The tables agree with each other: the count is the number of listed triangles, and
// the edges the triangles use are exactly the edges the edge table marks.
TEST(MarchingCubesTables, AreConsistentForAll256Cases) {
    for (int cube = 0; cube < 256; ++cube) {
        SCOPED_TRACE(cube);
        int listed = 0;
        unsigned used = 0;
        while (listed < 5 && kTriangleTable[cube][3 * listed] != -1) {
            for (int k = 0; k < 3; ++k) used |= 1u << kTriangleTable[cube][3 * listed + k];
            ++listed;
        }
        EXPECT_EQ(kTriangleCount[cube], listed);
        EXPECT_EQ(used, kEdgeTable[cube]);
        EXPECT_EQ(kTriangleCount[cube] == 0, cube == 0 || cube == 255);
    }
}

} // namespace
} // namespace orvenna
