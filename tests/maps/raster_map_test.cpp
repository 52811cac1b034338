/*
 * Checks a grid of float pixels laid over a frame, with an integer mask beside it, against arrays
 * worked out by hand and, for seeding, against a second plain implementation. A raster starts
 * lazy: it stores no pixels and reads as its default until another value is written or the mask is
 * filled. A mask of -1 marks a fixed pixel, and after seeding the other masks hold the squared
 * distance to the nearest seed so far. Seeding only lowers masks, so the tests fill the free ones
 * with a large number first and set the seed's pixel value before the seed spreads it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "maps/raster_map.h"

namespace orvenna {
namespace {

// Equal x or equal y values give a frame without width or height, which one of the tests below
// needs.
Box3 frameOf(double x0, double y0, double x1, double y1) {
    Box3 box;
    box.addPoint(Vec3(x0, y0, 0));
    box.addPoint(Vec3(x1, y1, 0));
    return box;
}

// Over the unit square, a coordinate times the number of pixels is the position in pixels. With w
// = 4, x = 0.3 gives trunc(1.2 + 0.5) = column 1.
RasterMap unitRaster(std::int32_t w, std::int32_t h, double defaultValue = 0.0) {
    RasterMap r;
    r.init(w, h, frameOf(0, 0, 1, 1), defaultValue);
    return r;
}

TEST(RasterMap, ResetStateIsLazyAndEmpty) {
    RasterMap r = unitRaster(3, 2, 4.0);
    // This write differs from the default 4 and so creates the pixels, which gives reset something
    // to drop.
    r.setPixel(1, 2.0);
    r.reset();
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.height(), 0);
    EXPECT_EQ(r.defaultValue(), 0.0);
    EXPECT_FALSE(r.frame().isValid());
    EXPECT_TRUE(r.isLazy());
    EXPECT_TRUE(r.fixMask().empty());
    // The reset also took the default back to 0, so the lookup gives neither the old default 4 nor
    // the written 2.
    EXPECT_EQ(r.lookup(Vec3(0.5, 0.5, 0)), 0.0);
}

TEST(RasterMap, WritingTheDefaultIntoALazyRasterKeepsItLazy) {
    RasterMap r = unitRaster(4, 3, 0.5);
    r.writeAt(Vec3(0.4, 0.4, 0), 0.5);
    r.setPixel(5, 0.5);
    // Fixing a pixel changes the mask and not the values, so the raster can stay lazy.
    r.fixAt(Vec3(0.4, 0.4, 0), true);
    r.writeAt(Vec3(1.5, 0.4, 0), 3.0); // outside: ignored
    EXPECT_TRUE(r.isLazy());
    EXPECT_EQ(r.pixel(5), 0.5);
    EXPECT_EQ(r.lookup(Vec3(0.4, 0.4, 0)), 0.5);
}

TEST(RasterMap, FirstOtherWriteCreatesEveryPixelAtTheDefault) {
    RasterMap r = unitRaster(4, 3, 0.5);
    const Vec3 p(0.4, 0.4, 0); // column trunc(1.6 + 0.5) = 2, row trunc(1.2 + 0.5) = 1
    ASSERT_EQ(r.pixelOf(p), 6);
    r.writeAt(p, 2.0);
    ASSERT_FALSE(r.isLazy());
    std::vector<float> expected(12, 0.5f);
    expected[6] = 2.0f;
    EXPECT_EQ(r.pixels(), expected);
    EXPECT_EQ(r.lookup(p), 2.0);
    // Once stored, the default is written like any other value.
    r.writeAt(p, 0.5);
    EXPECT_EQ(r.pixels(), std::vector<float>(12, 0.5f));
    EXPECT_FALSE(r.isLazy());
}

TEST(RasterMap, PixelOfRoundsToTheNearestPixelInsideTheFrame) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Vec3 p;
        std::int32_t index;
    } rows[] = {
        {"origin", {0, 0, 0}, 0},
        {"x = 0.999 is the last column, not one past it", {0.999, 0, 0}, 7},
        {"x = 1.0 is outside", {1.0, 0, 0}, -1},
        {"just below x = 0 is outside", {-1e-12, 0, 0}, -1},
        {"below half a pixel rounds down", {0.0624, 0, 0}, 0},
        {"half a pixel rounds up", {0.0625, 0, 0}, 1},
        {"row capped at height - 1", {0.5, 0.999, 0}, 4 + 3 * 8},
        {"y = 1.0 is outside", {0.5, 1.0, 0}, -1},
        {"z is ignored", {0.25, 0.25, 42}, 2 + 1 * 8},
        {"a NaN coordinate is outside", {nan, 0.5, 0}, -1},
    };
    // With 8 columns, x = 0.0625 gives 0.5 + 0.5 = 1, while 0.999 gives trunc(8.492) = 8 and is
    // capped at 7. The frame has to be tested before rounding: -1e-12 would otherwise round to
    // column 0, and x = 1.0 would be capped into the last one.
    const RasterMap r = unitRaster(8, 4);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.pixelOf(row.p), row.index);
    }
}

TEST(RasterMap, FrameWithoutWidthOrHeightHasEveryPointOutside) {
    // The first frame has no width and the second no height. The point (0.5, 0.5) lies on both, so
    // only the missing extent can put it outside.
    for (const Box3& frame : {frameOf(0.5, 0, 0.5, 1), frameOf(0, 0.5, 1, 0.5)}) {
        RasterMap r;
        r.init(8, 8, frame, 1.0);
        EXPECT_EQ(r.pixelOf(Vec3(0.5, 0.5, 0)), -1);
        r.writeAt(Vec3(0.5, 0.5, 0), 3.0);
        EXPECT_TRUE(r.isLazy());
    }
}

TEST(RasterMap, FillFreeMaskKeepsFixedPixelsAndClearMaskReleasesThem) {
    RasterMap r = unitRaster(2, 2, 1.5);
    r.fixAt(Vec3(0.9, 0.1, 0), true); // pixel 1
    EXPECT_TRUE(r.isLazy()) << "fixing needs no pixel values";
    r.fillFreeMask(7);
    // The fill skips the fixed pixel, whose mask stays -1.
    EXPECT_EQ(r.fixMask(), (std::vector<std::int32_t>{7, -1, 7, 7}));
    EXPECT_EQ(r.pixels(), std::vector<float>(4, 1.5f)) << "filling the mask creates the pixels";
    // Releasing a pixel sets its mask to 0, not back to the 7 of the last fill.
    r.fixAt(Vec3(0.9, 0.1, 0), false);
    // x = 0.1 gives column 0, and y = 0.9 gives trunc(1.8 + 0.5) = 2, capped at row 1, so this is
    // pixel 2.
    r.fixAt(Vec3(0.1, 0.9, 0), true);
    EXPECT_EQ(r.fixMask(), (std::vector<std::int32_t>{7, 0, -1, 7}));
    // Clearing releases fixed pixels too, unlike fillFreeMask, which leaves them alone.
    r.clearMask();
    EXPECT_EQ(r.fixMask(), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

// 4 x 3 raster, every mask 100 but pixel (1, 1) fixed; seeding from (0, 0) with value 5:
//   mask            pixels
//   0   1   4  100   5 5 5 d
//   1  -1   5  100   5 d 5 d
//   4   5   8  100   5 5 5 d
// The column loop stops before min(W - 1, x + r), so the last column is never reached.
TEST(RasterMap, SeedFillsFreePixelsButNeverTheLastColumn) {
    const std::vector<std::int32_t> expectedMask = {0, 1, 4, 100, 1, -1, 5, 100, 4, 5, 8, 100};
    const float d = 0.25f;
    const std::vector<float> expectedPixels = {5, 5, 5, d, 5, d, 5, d, 5, 5, 5, d};
    const struct {
        const char* name;
        std::int32_t x, y;
    } rows[] = {{"inside", 0, 0}, {"clamped from outside", -3, -7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RasterMap r = unitRaster(4, 3, d);
        r.fixAt(Vec3(0.3, 0.4, 0), true); // pixel (1, 1)
        // 100 is above every squared distance in a 4 x 3 raster (at most 9 + 4 = 13), so each free
        // pixel the seed reaches takes its value.
        r.fillFreeMask(100);
        // The seed spreads the value its own pixel holds, so that value must be in place before
        // the call.
        r.setPixel(0, 5.0);
        r.seed(row.x, row.y);
        EXPECT_EQ(r.fixMask(), expectedMask);
        EXPECT_EQ(r.pixels(), expectedPixels);
    }
}

TEST(RasterMap, SeedKeepsTheNearestSeedAndTheFirstOnTies) {
    RasterMap r = unitRaster(6, 1, 0.0);
    r.fixAt(Vec3(0.05, 0.5, 0), true); // pixel 0
    r.fixAt(Vec3(0.3, 0.5, 0), true);  // pixel 2
    r.fillFreeMask(100);
    r.setPixel(0, 1.0);
    r.setPixel(2, 2.0);
    // The first seed leaves masks 1, 9 and 16 in pixels 1, 3 and 4. The second offers 1, 1 and 4:
    // the tie at pixel 1 changes nothing, and the other two are lowered. Both seeds are fixed and
    // keep -1, yet still spread their values.
    r.seedIndex(0);
    r.seedIndex(2);
    // Pixel 1 is at squared distance 1 from both seeds and keeps the first; pixels 3 and
    // 4 are nearer the second; column 5 is never reached.
    EXPECT_EQ(r.fixMask(), (std::vector<std::int32_t>{-1, 1, -1, 1, 4, 100}));
    EXPECT_EQ(r.pixels(), (std::vector<float>{1, 1, 2, 2, 2, 0}));
}

// The nearest-seed fill written out plainly, on a raster held as two arrays (pixels and
// mask always present): the oracle of RasterMap::seed.
struct PlainRaster {
    // Pixels lie row by row, so (x, y) is at x + y * w in both arrays.
    std::int32_t w = 0, h = 0;
    std::vector<float> pixels;
    std::vector<std::int32_t> mask;
};

// Spreads the seed's value to each free pixel that is nearer to it than its mask records. It
// repeats the behaviour of RasterMap::seed, including the last column left out, so a change to one
// has to be made to both.
void plainSeed(PlainRaster& r, std::int32_t x, std::int32_t y) {
    x = std::min(std::max(x, 0), r.w - 1);
    y = std::min(std::max(y, 0), r.h - 1);
    const float v = r.pixels[static_cast<std::size_t>(x + y * r.w)];
    // The reach is the longer side, so the window covers the whole raster from any seed. The row
    // loop includes its upper bound and the column loop does not, which leaves out column w - 1; a
    // raster one pixel wide is not changed at all.
    const std::int64_t reach = std::max(r.w, r.h);
    for (std::int64_t i = std::max<std::int64_t>(0, y - reach);
         i <= std::min<std::int64_t>(r.h - 1, y + reach); ++i)
        for (std::int64_t j = std::max<std::int64_t>(0, x - reach);
             j < std::min<std::int64_t>(r.w - 1, x + reach); ++j) {
            const auto index = static_cast<std::size_t>(j + i * r.w);
            const std::int32_t m = r.mask[index];
            if (m == -1) continue;
            const std::int64_t d = (i - y) * (i - y) + (j - x) * (j - x);
            // The strict comparison keeps the earlier seed on ties. It also makes a second seed at
            // the same place change nothing, even if that pixel's value was altered in between.
            if (d < m) {
                r.mask[index] = static_cast<std::int32_t>(d);
                r.pixels[index] = v;
            }
        }
}

// Comparing floats directly would find a NaN unequal to itself and -0 equal to 0, so the arrays
// are compared as integers. The check for an empty vector avoids passing memcpy a pointer that may
// be null.
std::vector<std::uint32_t> floatBits(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits(values.size());
    if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

// Random rasters (1 to 90 pixels a side, some long and thin), random fixed pixels,
// pixel values (NaN among them) and free-mask fills, then runs of seeds at random
// places (outside ones clamped, repeats included) between further changes: the seeded
// arrays equal those of the plain fill bit for bit.
TEST(RasterMap, SeedGivesThePlainNearestSeedFillOnRandomRasters) {
    std::mt19937 random(20261224);
    auto uniform = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    const float values[] = {0.0f, -0.0f, 1.5f, -3.25f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
    // A fill of 0 lets no seed change anything, as no squared distance is below 0. The middle
    // values can stop a seed partway, and 2000000000 still fits in 32 bits.
    const std::int32_t fills[] = {0, 1, 5, 100, 10000, 2000000000};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Every tenth round gives a raster at most 3 pixels wide, and five rounds later one at
        // most 3 high, so sizes that have few or no interior pixels come up regularly.
        const std::int32_t w = round % 10 == 0 ? uniform(1, 3) : uniform(1, 90);
        const std::int32_t h = round % 10 == 5 ? uniform(1, 3) : uniform(1, 90);
        RasterMap r = unitRaster(w, h, 0.25);
        // The fill has to come before the copy into PlainRaster, because a lazy raster has no
        // pixels to copy.
        r.fillFreeMask(fills[uniform(0, 5)]);
        PlainRaster plain{w, h, r.pixels(), r.fixMask()};
        const int steps = uniform(1, 40);
        for (int step = 0; step < steps; ++step) {
            // Coordinates run up to three pixels past each side, so both versions have to clamp
            // them the same way.
            const std::int32_t x = uniform(-3, w + 2), y = uniform(-3, h + 2);
            // Cases 0 to 2 have one chance in six each, and seeding takes the other half.
            switch (uniform(0, 5)) {
            case 0: { // fix a pixel
                const std::int32_t i = uniform(0, w * h - 1);
                // A quarter past the pixel's position rounds down to it: column 5 gives trunc(5.25
                // + 0.5) = 5. The margin on both sides keeps the error of the division from
                // reaching a neighbour.
                r.fixAt(Vec3((i % w + 0.25) / w, (i / w + 0.25) / h, 0), true);
                plain.mask[static_cast<std::size_t>(i)] = -1;
                break;
            }
            case 1: { // set a value
                const std::int32_t i = uniform(0, w * h - 1);
                const float v = values[uniform(0, 5)];
                r.setPixel(i, v);
                plain.pixels[static_cast<std::size_t>(i)] = v;
                break;
            }
            case 2: { // refill the free masks
                const std::int32_t v = fills[uniform(0, 5)];
                r.fillFreeMask(v);
                for (std::int32_t& m : plain.mask)
                    if (m != -1) m = v;
                break;
            }
            default: // seed, often twice in a row
                r.seed(x, y);
                plainSeed(plain, x, y);
                if (uniform(0, 1) == 0) {
                    r.seed(x, y);
                    plainSeed(plain, x, y);
                }
            }
            // Compared after every step, so the step reported is the first one at which the two
            // differ.
            ASSERT_EQ(r.fixMask(), plain.mask) << "step " << step;
            ASSERT_EQ(floatBits(r.pixels()), floatBits(plain.pixels)) << "step " << step;
        }
    }
}

TEST(RasterMap, SeedAtOutsidePointDoesNothing) {
    RasterMap r = unitRaster(3, 3, 0.0);
    r.fillFreeMask(100);
    // A point outside is ignored here, while seed(x, y) clamps. A clamped seed would start at
    // pixel 8 and lower the masks of the first two columns.
    r.seedAt(Vec3(2, 2, 0));
    EXPECT_EQ(r.fixMask(), std::vector<std::int32_t>(9, 100));
}

TEST(RasterMap, OperationsOnARasterWithoutPixelsTouchNothing) {
    // One side of 0 or less is enough to leave no pixels, even if the other is positive.
    const struct { std::int32_t w, h; } rows[] = {{0, 0}, {0, 5}, {5, 0}, {-1, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << " x " << row.h);
        RasterMap r = unitRaster(row.w, row.h, 1.0);
        r.fillFreeMask(10);
        r.fixBorder();
        r.seed(0, 0);
        r.seedIndex(3);
        r.seedAt(Vec3(0.5, 0.5, 0));
        r.smooth(2);
        r.writeAt(Vec3(0.5, 0.5, 0), 2.0);
        // The source's default 3 differs from this raster's 1, so the copy would show in the
        // lookup if it wrote anything.
        r.resampleFrom(unitRaster(2, 2, 3.0));
        EXPECT_TRUE(r.isLazy());
        EXPECT_TRUE(r.fixMask().empty());
        EXPECT_EQ(r.lookup(Vec3(0.5, 0.5, 0)), 1.0);
    }
}

TEST(RasterMap, SmoothChangesNothingWithoutInteriorPixels) {
    // An interior pixel has a neighbour on all four sides, which takes at least 3 pixels both
    // ways; each row here has a side of 1 or 2.
    const struct { std::int32_t w, h; } rows[] = {{1, 1}, {2, 2}, {2, 6}, {6, 2}, {1, 7}, {7, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << " x " << row.h);
        RasterMap r = unitRaster(row.w, row.h, 0.0);
        for (std::int32_t i = 0; i < row.w * row.h; ++i)
            r.setPixel(i, 1.5 * i + 1);
        const std::vector<float> before = r.pixels();
        r.smooth(3);
        EXPECT_EQ(r.pixels(), before);
        EXPECT_EQ(r.fixMask(), std::vector<std::int32_t>(before.size(), 0));
    }
}

// 4 x 3 raster with 10 and 20 in its two interior pixels, everything else 0. One
// Jacobi pass gives both (10 + 20) / 5 = 6 (Gauss-Seidel would give the second 5.2);
// a second pass gives (6 + 6) / 5.
TEST(RasterMap, SmoothAveragesFromThePreviousPassAndKeepsFixedPixels) {
    // Each pass divides the sum of a pixel and its four neighbours by 5. With the second pixel
    // held at 20, the first becomes (10 + 20) / 5 = 6 and then (6 + 20) / 5 = 26/5.
    const struct {
        const char* name;
        bool fixSecond;
        std::int32_t passes;
        float first, second;
    } rows[] = {
        {"one pass", false, 1, 6.0f, 6.0f},    {"two passes", false, 2, 12.0f / 5.0f, 12.0f / 5.0f},
        {"second held", true, 1, 6.0f, 20.0f}, {"second held, two passes", true, 2, 26.0f / 5.0f, 20.0f},
        {"no pass", false, 0, 10.0f, 20.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RasterMap r = unitRaster(4, 3, 0.0);
        r.setPixel(5, 10.0);
        r.setPixel(6, 20.0);
        if (row.fixSecond) r.fixAt(Vec3(0.6, 0.4, 0), true); // pixel (2, 1)
        // The free masks start at 0 while the held pixel keeps its -1, which is also the state
        // expected after smoothing.
        r.fillFreeMask(0);
        r.smooth(row.passes);
        std::vector<float> expected(12, 0.0f);
        expected[5] = row.first;
        expected[6] = row.second;
        EXPECT_EQ(r.pixels(), expected);
        std::vector<std::int32_t> mask(12, 0);
        if (row.fixSecond) mask[6] = -1;
        EXPECT_EQ(r.fixMask(), mask) << "free masks are back at 0 after smoothing";
    }
}

// Squared distance from (x, y) to the nearest border seed: the pixels along each side
// whose position along the side is a multiple of step.
std::int32_t nearestBorderSeed(std::int32_t w, std::int32_t h, std::int32_t step, std::int32_t x,
                               std::int32_t y) {
    // The same number as the fill in the test below, so a pixel farther from all seeds would be
    // expected to keep its mask.
    std::int32_t best = 10000;
    auto consider = [&](std::int32_t sx, std::int32_t sy) {
        const std::int32_t d = (sx - x) * (sx - x) + (sy - y) * (sy - y);
        if (d < best) best = d;
    };
    for (std::int32_t s = 0; s < w; s += step) {
        consider(s, 0);
        consider(s, h - 1);
    }
    for (std::int32_t s = 0; s < h; s += step) {
        consider(0, s);
        consider(w - 1, s);
    }
    return best;
}

TEST(RasterMap, FixBorderHoldsTheBorderAndSeedsEveryStepthPixel) {
    // In these rows step is an eighth of the shorter side, rounded down but at least 1: 16 x 24
    // gives 2 and 7 x 5 gives 1.
    const struct { std::int32_t w, h, step; } rows[] = {{80, 80, 10}, {16, 24, 2}, {7, 5, 1}, {3, 3, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << " x " << row.h);
        RasterMap r = unitRaster(row.w, row.h, 0.25);
        // The value 9 differs from the default 0.25, so a pixel that fixBorder neither resets nor
        // reaches from a seed would show it.
        for (std::int32_t i = 0; i < row.w * row.h; ++i)
            r.setPixel(i, 9.0);
        // The fill must come before fixBorder: seeds only lower masks, so with the masks left at 0
        // nothing would spread inwards.
        r.fillFreeMask(10000);
        r.fixBorder();
        for (std::int32_t y = 0; y < row.h; ++y) {
            for (std::int32_t x = 0; x < row.w; ++x) {
                const std::int32_t i = x + y * row.w;
                const bool border = x == 0 || y == 0 || x == row.w - 1 || y == row.h - 1;
                // In the 3 x 3 raster every border pixel is a seed, so the middle expects 1.
                // Border pixels stay at -1 although seeds start on them.
                const std::int32_t expected = border ? -1 : nearestBorderSeed(row.w, row.h, row.step, x, y);
                ASSERT_EQ(r.fixMask()[i], expected) << "pixel " << x << ", " << y;
                ASSERT_EQ(r.pixels()[i], 0.25f) << "pixel " << x << ", " << y;
            }
        }
    }
}

// A 2 x 2 source over the unit square read at the corners j / 4 of a 4 x 4 raster:
// x = 0, 0.25, 0.5, 0.75 give source pixels 0, trunc(0.5 + 0.5) = 1, 1 and 1 (capped).
TEST(RasterMap, ResampleTakesTheNearestSourceValueAtEachPixelCorner) {
    RasterMap source = unitRaster(2, 2, 0.0);
    for (std::int32_t i = 0; i < 4; ++i)
        source.setPixel(i, i + 1.0);
    RasterMap r = unitRaster(4, 4, 0.0);
    r.resampleFrom(source);
    // The source holds 1 2 over 3 4. The top row is read at y = 0 from source row 0, and the other
    // three round to or are capped at row 1, so 3 4 4 4 comes three times.
    EXPECT_EQ(r.pixels(), (std::vector<float>{1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4, 3, 4, 4, 4}));
}

TEST(RasterMap, ResampleFromALazyRasterWritesItsDefault) {
    RasterMap same = unitRaster(3, 3, 0.0);
    // Source and target share the default 0, so there is nothing different to write and no pixels
    // are created.
    same.resampleFrom(unitRaster(2, 2, 0.0));
    EXPECT_TRUE(same.isLazy());

    RasterMap r = unitRaster(3, 3, 0.0);
    r.resampleFrom(unitRaster(2, 2, 7.0));
    EXPECT_EQ(r.pixels(), std::vector<float>(9, 7.0f)) << "a lazy source reads its default everywhere";
}

} // namespace
} // namespace orvenna
