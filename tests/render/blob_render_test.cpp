// Strokes drawn through the library's own commands and drawn for real offscreen: the
// blob's silhouette in every style, the cartoon outline, the wireframe, grey, and a
// pick on the real surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "geometry/crt_rand.h"
#include "orvenna/designer.h"
#include "support/offscreen_gl.h"
#include "support/outlines.h"

namespace orvenna {
namespace {

// Even, so the centre of the frame maps to column and row 80; one pixel spans 2 / 160 = 0.0125 of
// the frame.
constexpr int kSize = 160;
// render() clears to these bytes over 255 and isBackground() compares for equality, so both must
// go on using this one array.
const std::uint8_t kBackground[3] = {0, 64, 128};

std::filesystem::path outputFolder() {
    const char* fromEnvironment = std::getenv("ORVENNA_TEST_OUTPUT_DIR");
    std::filesystem::path folder = fromEnvironment != nullptr ? fromEnvironment : ORVENNA_TEST_OUTPUT_DIR;
    folder /= "render";
    std::filesystem::create_directories(folder);
    return folder;
}

// Splits the outline into two float arrays of equal length and adds it to the library's scene,
// from which a later render() draws it.
void drawStroke(const std::vector<Vec3>& outline) {
    std::vector<float> xs, ys;
    for (const Vec3& p : outline) {
        xs.push_back(static_cast<float>(p.x));
        ys.push_back(static_cast<float>(p.y));
    }
    AddStroke(static_cast<int32_t>(xs.size()), xs.data(), ys.data(), 1, 0, 0, 0);
}

// Pixel of a point of the normalised frame (-1..1, y up).
int column(double x) { return static_cast<int>(std::floor((x + 1.0) / 2.0 * kSize)); }
// Rows count downward: y = 1 gives row 0 and y = 0 gives row 80. y = -1 would give 160, one past
// the last row, so sampled points must stay inside the frame.
int row(double y) { return static_cast<int>(std::floor((1.0 - y) / 2.0 * kSize)); }

// Needs an exact match in red, green and blue: a pixel that is off by a single step counts as
// drawn.
bool isBackground(const RgbaImage& image, double x, double y) {
    const std::uint8_t* p = image.at(column(x), row(y));
    return p[0] == kBackground[0] && p[1] == kBackground[1] && p[2] == kBackground[2];
}

class BlobRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { context() = std::make_unique<OffscreenGl>(kSize, kSize); }
    static void TearDownTestSuite() { context().reset(); }
    void SetUp() override {
        // The scene and the random sequence outlive a test, so both start afresh here; otherwise
        // the strokes of the test before would be drawn too.
        ResetScene();
        resetCrtRand();
        ASSERT_FALSE(TakeErrorFlag());
    }

    // A failed PNG write is reported but does not stop the test: the image is still returned and
    // its pixels are checked.
    RgbaImage render(std::int32_t type, bool grey, const std::string& name) {
        context()->makeCurrent();
        context()->clear(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f);
        DrawScene(0, grey, false, type, 0, 0, 0, 1);
        RgbaImage image = context()->readRgba();
        EXPECT_TRUE(writePng((outputFolder() / (name + ".png")).string(), image));
        return image;
    }

    // Teardown empties the holder, so the context is destroyed when the suite ends and not during
    // static destruction.
    static std::unique_ptr<OffscreenGl>& context() {
        static std::unique_ptr<OffscreenGl> holder;
        return holder;
    }
};

TEST_F(BlobRender, EveryStyleCoversTheCircleBlobsSilhouette) {
    drawStroke(testing_support::circleOutline(0.5));
    for (std::int32_t type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        const RgbaImage image = render(type, false, "blob-circle-type" + std::to_string(type));
        // Inside the outline the shape, well outside it the background.
        for (double a = 0; a < 6.28; a += 0.3) {
            // Radii 0.4 and 0.6 both lie 0.1, or 8 pixels, from the rim at 0.5, so rounding at the
            // edge cannot decide the result.
            EXPECT_FALSE(isBackground(image, 0.4 * std::cos(a), 0.4 * std::sin(a))) << "angle " << a;
            EXPECT_TRUE(isBackground(image, 0.6 * std::cos(a), 0.6 * std::sin(a))) << "angle " << a;
        }
        EXPECT_FALSE(isBackground(image, 0, 0));
    }
}

TEST_F(BlobRender, YBlobReachesIntoAllThreeBranches) {
    drawStroke(testing_support::yOutline());
    const RgbaImage image = render(0, false, "blob-y-type0");
    EXPECT_FALSE(isBackground(image, 0.0, -0.6)) << "stem";
    EXPECT_FALSE(isBackground(image, -0.45, 0.45)) << "left branch";
    EXPECT_FALSE(isBackground(image, 0.45, 0.45)) << "right branch";
    EXPECT_TRUE(isBackground(image, 0.0, 0.5)) << "between the branches";
    EXPECT_TRUE(isBackground(image, 0.5, -0.5));
}

TEST_F(BlobRender, CartoonOutlineIsDarkAroundTheSilhouette) {
    drawStroke(testing_support::circleOutline(0.5));
    const RgbaImage image = render(2, false, "blob-circle-outline");
    int dark = 0;
    for (double a = 0; a < 6.28; a += 0.1) {
        // Along each ray from the centre, some pixel near the rim is black.
        bool found = false;
        // Steps of 0.005 are less than half a pixel, and the range reaches 0.06, or 4.8 pixels, to
        // either side of the rim.
        for (double r = 0.44; r <= 0.56 && !found; r += 0.005) {
            const std::uint8_t* p = image.at(column(r * std::cos(a)), row(r * std::sin(a)));
            found = p[0] < 40 && p[1] < 40 && p[2] < 40;
        }
        dark += found;
    }
    // The angle takes 63 values, from 0 to 6.2, so up to 8 rays may miss the line.
    EXPECT_GE(dark, 55) << "of 63 rays";
    const std::uint8_t* middle = image.at(column(0), row(0));
    // Red is 0 in the background, so this also shows that the middle is covered.
    EXPECT_GT(middle[0], 100) << "no outline over the middle";
}

TEST_F(BlobRender, WireframeDrawsDarkLinesOverTheFaces) {
    drawStroke(testing_support::circleOutline(0.5));
    const RgbaImage lit = render(0, false, "blob-circle-lit");
    const RgbaImage wire = render(4, false, "blob-circle-wire");
    int darker = 0, inside = 0;
    // row(0.3) is the smaller number because rows grow downward. The corners of the square are
    // 0.42 from the centre, inside the rim at 0.5, so no background is counted.
    for (int y = row(0.3); y <= row(-0.3); ++y)
        for (int x = column(-0.3); x <= column(0.3); ++x) {
            ++inside;
            const std::uint8_t* w = wire.at(x, y);
            const std::uint8_t* l = lit.at(x, y);
            // The overlay's grey of 0.2 is 51 of 255: red must lie between 22 and 80 and more than
            // 30 below the lit picture.
            darker += w[0] + 30 < l[0] && std::abs(w[0] - 51) < 30;
        }
    EXPECT_GT(darker, inside / 20) << "line pixels over the faces";
    EXPECT_LT(darker, inside * 9 / 10) << "the faces still show between the lines";
}

TEST_F(BlobRender, GreyGivesEqualRedGreenAndBlue) {
    drawStroke(testing_support::circleOutline(0.5));
    SetShapeColour(255, 0, 0);
    const RgbaImage image = render(2, true, "blob-circle-grey");
    const std::uint8_t* p = image.at(column(0.1), row(0.1));
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    // Type 2 draws without lighting, so the mean (255 + 0 + 0) / 3 = 85 reaches the pixel
    // unshaded.
    EXPECT_NEAR(p[0], 85, 2) << "the mean of 255, 0 and 0";
}

TEST_F(BlobRender, PickAtTheMiddleOfTheSilhouetteFindsAFrontVertex) {
    drawStroke(testing_support::circleOutline(0.5));
    float x = 9, y = 9, z = 9;
    // The viewer looks along -z: the reference point in front of the model picks the
    // nearest vertex on the front side.
    ASSERT_TRUE(PickVertex(0, 0, 0, 1, 0, 0, 10, kSize / 2, kSize / 2, 1, 0, 0, 0, kSize, kSize, true, &x, &y, &z));
    EXPECT_GT(z, 0.1f);
    // 24 pixels at 80 pixels per unit make 0.3; 0.02 is added as slack.
    EXPECT_LT(std::hypot(x, y), 24.0 / (kSize / 2.0) + 0.02);
    ASSERT_TRUE(PickVertex(0, 0, 0, 1, 0, 0, -10, kSize / 2, kSize / 2, 1, 0, 0, 0, kSize, kSize, true, &x, &y, &z));
    EXPECT_LT(z, -0.1f) << "a reference behind picks the back side";
}

} // namespace
} // namespace orvenna
