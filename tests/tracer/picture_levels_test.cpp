/*
 * Checks the steps that turn a picture's bytes into a signed field: choosing a channel, reading
 * one level per pixel, finding a threshold between dark and light levels, and subtracting so that
 * the sign tells inside from outside. Each test feeds one step a few hand-made values and compares
 * exact results, so the tests share no state and can run in any order.
 */
#include "picture_levels.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvenna {
namespace {

TEST(PictureLevels, BrightnessIsTheLumaLaidOverWhitePaper) {
    // RGBA: black opaque, white opaque, red opaque, black half transparent, black transparent.
    const std::vector<std::uint8_t> rgba = {0, 0,   0, 255, 255, 255, 255, 255, 255, 0,
                                            0, 255, 0, 0,   0,   128, 0,   0,   0,   0};
    const ImageView picture{5, 1, 4, rgba.data()};
    // Red gives 0.299 x 255 = 76.2, hence 76. Black at alpha 128 lets 255 - 128 = 127 of the white
    // through, and fully transparent black reads as paper, 255.
    EXPECT_EQ(pictureLevels(picture, MaskChannel::Brightness),
              (std::vector<std::uint8_t>{0, 255, 76, 127, 255}));
    EXPECT_EQ(pictureLevels(picture, MaskChannel::Alpha), (std::vector<std::uint8_t>{255, 255, 255, 128, 0}));
    const std::vector<std::uint8_t> grey = {10, 200};
    EXPECT_EQ(pictureLevels({2, 1, 1, grey.data()}, MaskChannel::Brightness), grey);
    // A picture without an alpha channel counts as opaque everywhere.
    EXPECT_EQ(pictureLevels({2, 1, 1, grey.data()}, MaskChannel::Alpha),
              (std::vector<std::uint8_t>{255, 255}));
}

TEST(PictureLevels, AutomaticChoosesAlphaOnlyWhereTransparencyVaries) {
    const std::vector<std::uint8_t> varying = {0, 255, 0, 0};   // grey + alpha: opaque, transparent
    const std::vector<std::uint8_t> opaque = {0, 255, 90, 255}; // grey + alpha, all opaque
    const std::vector<std::uint8_t> rgb = {0, 0, 0, 9, 9, 9};
    EXPECT_EQ(resolveChannel({2, 1, 2, varying.data()}, MaskChannel::Automatic), MaskChannel::Alpha);
    EXPECT_EQ(resolveChannel({2, 1, 2, opaque.data()}, MaskChannel::Automatic), MaskChannel::Brightness);
    EXPECT_EQ(resolveChannel({2, 1, 3, rgb.data()}, MaskChannel::Automatic), MaskChannel::Brightness);
    // An explicit choice is kept, even for the picture where the automatic one picks alpha.
    EXPECT_EQ(resolveChannel({2, 1, 2, varying.data()}, MaskChannel::Brightness), MaskChannel::Brightness);
}

TEST(PictureLevels, OtsuSplitsTheTwoClassesOfAHistogram) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> levels;
        double expected;
    };
    // The expected threshold is the middle of the equally good k plus a half, which puts it midway
    // between the levels on either side of the split: (40 + 199) / 2 + 0.5 = 120 = (40 + 200) / 2.
    const Row rows[] = {
        // Every k from 40 to 199 gives the same variance: the middle of them.
        {"two levels", {40, 40, 200, 200}, 120.0},
        // Ink around 30, paper around 220: any k from 40 to 209 splits them alike.
        {"ink and paper", {20, 30, 40, 30, 210, 220, 230, 220, 220, 220}, 125.0},
        {"a lone dark pixel", {0, 250, 250, 250, 251, 252}, 125.0},
        // {0, 0} against {100, 250, 250} (k 0 .. 99) is worse than {0, 0, 100} against
        // {250, 250} (k 100 .. 249).
        {"three levels", {0, 0, 100, 250, 250}, 175.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto t = otsuThreshold(row.levels);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(*t, row.expected);
    }
    // With a single level every split leaves one class empty, so there is no threshold to return.
    EXPECT_FALSE(otsuThreshold({7, 7, 7}).has_value());
}

TEST(PictureLevels, TheFieldIsPositiveInsideAndCrossesZeroAtTheThreshold) {
    const std::vector<std::uint8_t> levels = {0, 100, 128, 200};
    // For brightness, dark is inside: the field is threshold minus level, 128 - 100 = 28.
    // Inverting it or using alpha swaps the sign. A level equal to the threshold becomes -1e-3 in
    // either direction, so it counts as outside and the field is never exactly zero there.
    EXPECT_EQ(insideField(levels, 128, MaskChannel::Brightness, false),
              (std::vector<float>{128, 28, -1e-3f, -72}));
    EXPECT_EQ(insideField(levels, 128, MaskChannel::Brightness, true),
              (std::vector<float>{-128, -28, -1e-3f, 72}));
    EXPECT_EQ(insideField(levels, 128, MaskChannel::Alpha, false),
              (std::vector<float>{-128, -28, -1e-3f, 72}));
    // Alpha and inversion together cancel out, giving threshold minus level again: 127.5 - 128 =
    // -0.5. No whole level can equal a half, so nothing is nudged here.
    EXPECT_EQ(insideField(levels, 127.5, MaskChannel::Alpha, true),
              (std::vector<float>{127.5, 27.5, -0.5, -72.5}));
}

} // namespace
} // namespace orvenna
