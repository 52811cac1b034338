#include "pixel_regions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvenna {
namespace {

// A mask drawn as rows of text, '#' inside.
PixelMask maskOf(const std::vector<std::string>& rows) {
    PixelMask m{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
    for (const std::string& r : rows)
        for (char c : r)
            m.inside.push_back(c == '#');
    return m;
}

std::vector<std::string> rowsOf(const PixelMask& m) {
    std::vector<std::string> rows;
    for (int y = 0; y < m.height; ++y) {
        std::string r;
        for (int x = 0; x < m.width; ++x)
            r += m.inside[static_cast<std::size_t>(y * m.width + x)] ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

TEST(PixelRegions, InsideJoinsAtCornersAndOutsideOnlyAlongSides) {
    const PixelMask m = maskOf({
        "#.......",
        ".#...##.",
        "..#.#.#.",
        "....##..",
        "........",
    });
    const PixelComponents inside = labelComponents(m, true);
    ASSERT_EQ(inside.sizes, (std::vector<std::int64_t>{3, 6}));
    EXPECT_EQ(inside.label[0], 0);
    EXPECT_EQ(inside.label[2 * 8 + 2], 0); // the diagonal run is one part
    EXPECT_EQ(inside.label[3 * 8 + 4], 1); // and so is the ring closed at its corners
    EXPECT_EQ(inside.touchesBorder, (std::vector<bool>{true, false}));
    // The pixel within that ring meets the rest of the outside only at corners: a part
    // (a hole) of its own.
    const PixelComponents outside = labelComponents(m, false);
    ASSERT_EQ(outside.sizes.size(), 2u);
    const std::int32_t hole = outside.label[2 * 8 + 5];
    EXPECT_EQ(outside.sizes[hole], 1);
    EXPECT_FALSE(outside.touchesBorder[hole]);
    EXPECT_TRUE(outside.touchesBorder[1 - hole]);
}

TEST(PixelRegions, CleaningDropsSpecksAndFillsSmallHoles) {
    const std::vector<std::string> picture = {
        "..........", ".######...", ".#....#.#.", ".#.##.#...", ".#....#...", ".######.##", ".........#",
    };
    struct Row {
        const char* name;
        std::int64_t minArea;
        bool keepHoles;
        std::vector<std::string> expected;
        int specks;
        int holes;
    };
    const Row rows[] = {
        {"nothing small enough", 1, true, picture, 0, 0},
        // The speck of 1 pixel goes; the L of 3 at the corner stays; the island of 2
        // goes, so the hole around it is 12 pixels and stays.
        {"specks below 3",
         3,
         true,
         {"..........", ".######...", ".#....#...", ".#....#...", ".#....#...", ".######.##", ".........#"},
         2,
         0},
        {"holes filled",
         1,
         false,
         {"..........", ".######...", ".######.#.", ".######...", ".######...", ".######.##", ".........#"},
         0,
         1},
        {"everything below 13",
         13,
         true,
         {"..........", ".######...", ".######...", ".######...", ".######...", ".######...", ".........."},
         3,
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PixelMask m = maskOf(picture);
        const MaskCleaning cleaning = cleanMask(m, row.minArea, row.keepHoles);
        EXPECT_EQ(rowsOf(m), row.expected);
        EXPECT_EQ(cleaning.droppedSpecks, row.specks);
        EXPECT_EQ(cleaning.filledHoles, row.holes);
    }
}

} // namespace
} // namespace orvenna
