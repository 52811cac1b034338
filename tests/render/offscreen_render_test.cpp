// The renderer drawing for real: Mesa's software OpenGL in a context without a window,
// pictures read back and checked pixel by pixel, and written as PNG files under the
// build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "orvenna/designer.h"
#include "render/renderer.h"
#include "support/offscreen_gl.h"
#include "support/sphere_meshes.h"

namespace orvenna {
namespace {

using testing_support::ellipsoidMesh;
using testing_support::icosphereMesh;

constexpr int kSize = 128;
// The frame runs from -1 to 1, hence 2 / 128 = 0.015625 per pixel; the margin below is 0.046875.
constexpr double kPixel = 2.0 / kSize; // one pixel in the normalised frame
constexpr double kMargin = 3 * kPixel;  // pixels this close to the silhouette are not judged

std::filesystem::path outputFolder() {
    const char* fromEnvironment = std::getenv("ORVENNA_TEST_OUTPUT_DIR");
    std::filesystem::path folder = fromEnvironment != nullptr ? fromEnvironment : ORVENNA_TEST_OUTPUT_DIR;
    folder /= "render";
    std::filesystem::create_directories(folder);
    return folder;
}

// The ASSERT leaves this helper alone, not the calling test, so the caller still gets to check its
// pixels.
void expectPngWritten(const RgbaImage& image, const std::string& name) {
    const std::filesystem::path path = outputFolder() / (name + ".png");
    ASSERT_TRUE(writePng(path.string(), image)) << path;
    std::ifstream in(path, std::ios::binary);
    // Zeroed so that a file shorter than four bytes leaves zeros behind and fails the comparison
    // below.
    char signature[4] = {};
    in.read(signature, 4);
    // The length is passed because the array has no terminator. In the literal, P is no
    // hexadecimal digit, so the escape ends after 89.
    EXPECT_EQ(std::string(signature, 4), "\x89PNG") << path;
}

// The pixel centre of column x, row y in the normalised frame (row 0 at the top).
double frameX(int x) { return (x + 0.5) * kPixel - 1.0; }
// Centres are symmetric about 0: row 0 gives 0.9921875 and row 127 gives -0.9921875.
double frameY(int y) { return 1.0 - (y + 0.5) * kPixel; }

// The orthographic silhouette of an axis-aligned ellipsoid about the origin.
struct Ellipse {
    // Half-axes along x and y in the normalised frame; the depth of the ellipsoid does not show in
    // an orthographic view.
    double a, b;
    // < 1 inside, > 1 outside the ellipse grown by margin (negative: shrunk).
    double measure(double x, double y, double margin) const {
        // With a = 0.7, the point (0.68, 0) measures about 1.08 at margin -0.046875 and 0.83 at
        // +0.046875. It is thus neither surely inside nor surely outside, and is not judged. A
        // negative margin must stay smaller than both half-axes.
        const double u = x / (a + margin);
        const double v = y / (b + margin);
        return u * u + v * v;
    }
};

// Alpha is left out, so a pixel that differs from the background in alpha alone counts as not
// drawn.
bool same(const std::uint8_t* p, const std::uint8_t* q) { return p[0] == q[0] && p[1] == q[1] && p[2] == q[2]; }
// A pixel is dark when even its strongest channel is low; a saturated colour such as pure red is
// therefore not dark.
int brightest(const std::uint8_t* p) { return std::max({p[0], p[1], p[2]}); }

// Pairs a mesh with the outline it must fill; the two are given separately, so a change to one
// needs the same change to the other.
struct Shape {
    const char* name;
    DisplayMesh mesh;
    Ellipse silhouette;
};

// Built on first use and then shared by the tests. Mesh radius and both half-axes are 0.7.
const Shape& sphere() {
    static const Shape s{"sphere", icosphereMesh(3, 0.7), {0.7, 0.7}};
    return s;
}
// Three different half-axes; 0.6 lies along the viewing direction and so is missing from the
// silhouette.
const Shape& ellipsoid() {
    static const Shape s{"ellipsoid", ellipsoidMesh(3, {0.85, 0.55, 0.6}), {0.85, 0.55}};
    return s;
}

class OffscreenRender : public ::testing::Test {
protected:
    // The context is created here on first use, inside the assertion, so that a constructor that
    // throws fails the test with a message. The holder then stays empty and the next test tries
    // again.
    void SetUp() override { ASSERT_NO_THROW(gl_ = &context()) << "no offscreen OpenGL context"; }
    static void TearDownTestSuite() { contextHolder().reset(); }

    RgbaImage render(const DisplayMesh& mesh, std::int32_t type, bool grey, bool unlit, const std::string& name) {
        gl_->makeCurrent();
        // Clears to a colour whose channels differ, so a grey pixel can never equal it, and whose
        // blue of about 128 is above the limits of 60 and 100 used for dark pixels.
        gl_->clear(0.0f, 0.25f, 0.5f);
        drawScene(mesh, grey, unlit, type, 0, 0, 0, 1);
        RgbaImage image = gl_->readRgba();
        expectPngWritten(image, name);
        return image;
    }

    // Borrowed from the holder, which owns the context until the suite is torn down.
    OffscreenGl* gl_ = nullptr;

private:
    static std::unique_ptr<OffscreenGl>& contextHolder() {
        static std::unique_ptr<OffscreenGl> holder;
        return holder;
    }
    static OffscreenGl& context() {
        auto& holder = contextHolder();
        if (!holder) holder = std::make_unique<OffscreenGl>(kSize, kSize);
        return *holder;
    }
};

TEST_F(OffscreenRender, EachTypeCoversExactlyTheSilhouette) {
    for (const Shape* shape : {&sphere(), &ellipsoid()}) {
        for (std::int32_t type : {0, 1, 2, 3, 4}) {
            const std::string name = std::string(shape->name) + "-type" + std::to_string(type);
            SCOPED_TRACE(name + " on " + gl_->renderer());
            const RgbaImage image = render(shape->mesh, type, false, false, name);
            // The corner pixel lies at about (-0.99, 0.99), outside both silhouettes, so it serves
            // as the background as read back, after any rounding of the clear colour.
            const std::uint8_t* background = image.at(0, 0);
            int uncoveredInside = 0;
            int coveredOutside = 0;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    const bool drawn = !same(image.at(x, y), background);
                    // The shrunken ellipse must be filled without a gap and nothing may be drawn
                    // beyond the grown one. Pixels between the two are skipped, since the edge of
                    // a faceted mesh and the width of the outline fall there.
                    if (shape->silhouette.measure(frameX(x), frameY(y), -kMargin) < 1 && !drawn) ++uncoveredInside;
                    if (shape->silhouette.measure(frameX(x), frameY(y), kMargin) > 1 && drawn) ++coveredOutside;
                }
            }
            EXPECT_EQ(uncoveredInside, 0);
            EXPECT_EQ(coveredOutside, 0);
        }
    }
}

// Dark pixels (every channel below 60) met along rays from the centre of the sphere,
// counted separately for the band around the silhouette and for the inside.
struct DarkCount {
    int anglesWithDarkRim = 0;
    int darkInside = 0;
};

DarkCount darkAroundSphere(const RgbaImage& image, double radius) {
    constexpr int kAngles = 36;
    DarkCount count;
    const double centre = kSize / 2.0;
    // The radius in pixels: 0.7 / 0.015625 = 44.8.
    const double r = radius / kPixel;
    for (int i = 0; i < kAngles; ++i) {
        const double angle = 2.0 * M_PI * i / kAngles;
        bool dark = false;
        // Covers 41.8 to 47.8 pixels from the centre in quarter-pixel steps. The farthest sample
        // is at 64 + 47.8 = 111.8, still inside the picture of 128; a much larger radius would
        // read outside it.
        for (double d = r - 3.0; d <= r + 3.0; d += 0.25) {
            const int x = static_cast<int>(std::floor(centre + d * std::cos(angle)));
            // Subtracted because rows grow downward while the angle turns with y up.
            const int y = static_cast<int>(std::floor(centre - d * std::sin(angle)));
            dark = dark || brightest(image.at(x, y)) < 60;
        }
        if (dark) ++count.anglesWithDarkRim;
    }
    // Counts up to radius - kMargin, where the rim band starts, so that the outline itself is not
    // taken for a dark spot inside.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (std::hypot(frameX(x), frameY(y)) < radius - kMargin && brightest(image.at(x, y)) < 60)
                ++count.darkInside;
    return count;
}

TEST_F(OffscreenRender, CartoonTypeDrawsADarkOutlineAroundTheSilhouetteOnly) {
    const DarkCount outlined = darkAroundSphere(render(sphere().mesh, 2, false, false, "sphere-type2-outline"), 0.7);
    EXPECT_EQ(outlined.anglesWithDarkRim, 36) << "every direction meets the outline";
    EXPECT_EQ(outlined.darkInside, 0) << "the faces themselves are not outlined";

    // Unlit colours draw the same faces without the outline pass.
    const DarkCount plain = darkAroundSphere(render(sphere().mesh, 2, false, true, "sphere-type2-unlit"), 0.7);
    // Shows that the dark rim above came from the outline and not from the shading of the faces or
    // from the background.
    EXPECT_EQ(plain.anglesWithDarkRim, 0);
    EXPECT_EQ(plain.darkInside, 0);
}

TEST_F(OffscreenRender, WireframeTypeDrawsDarkLinesOverTheFacesAndEndsInFillMode) {
    // Pixels well inside the disc, where the lit faces are bright.
    auto darkShare = [](const RgbaImage& image) {
        int dark = 0;
        int all = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (std::hypot(frameX(x), frameY(y)) < 0.6 * 0.7) {
                    ++all;
                    if (brightest(image.at(x, y)) < 100) ++dark;
                }
        // The disc of radius 0.42 holds over two thousand pixels, so the divisor is not zero.
        return static_cast<double>(dark) / all;
    };
    const RgbaImage lit = render(sphere().mesh, 0, false, false, "sphere-type0-before-wireframe");
    const RgbaImage wire = render(sphere().mesh, 4, false, false, "sphere-type4-wireframe");
    // The three pictures share one context, so line mode or polygon offset left over from type 4
    // would change this one.
    const RgbaImage after = render(sphere().mesh, 0, false, false, "sphere-type0-after-wireframe");
    EXPECT_EQ(darkShare(lit), 0.0);
    EXPECT_GT(darkShare(wire), 0.05) << "lines over the faces";
    EXPECT_LT(darkShare(wire), 0.6) << "faces between the lines";
    EXPECT_EQ(after.pixels, lit.pixels) << "filled again, without polygon offset, after the overlay";
}

TEST_F(OffscreenRender, GreyDrawsEqualRedGreenAndBlue) {
    const Ellipse& silhouette = ellipsoid().silhouette;
    // Looks inside the shrunken silhouette alone, because the background is itself coloured and
    // would be counted.
    auto colouredInside = [&](const RgbaImage& image) {
        int coloured = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const std::uint8_t* p = image.at(x, y);
                if (silhouette.measure(frameX(x), frameY(y), -kMargin) < 1 && (p[0] != p[1] || p[1] != p[2]))
                    ++coloured;
            }
        return coloured;
    };
    // Without this check the zeros below would also hold for a mesh that has no colours. The
    // judged area is about 5200 pixels, so 1000 is a low bar.
    EXPECT_GT(colouredInside(render(ellipsoid().mesh, 0, false, false, "ellipsoid-type0-colour")), 1000)
        << "the fixture's colours show without grey";
    for (std::int32_t type : {0, 1, 2, 3, 4}) {
        const std::string name = "ellipsoid-type" + std::to_string(type) + "-grey";
        SCOPED_TRACE(name);
        EXPECT_EQ(colouredInside(render(ellipsoid().mesh, type, true, false, name)), 0);
    }
}

TEST_F(OffscreenRender, ExportedDrawSceneOfAnEmptySceneLeavesThePictureAlone) {
    gl_->makeCurrent();
    gl_->clear(0.0f, 0.25f, 0.5f);
    const RgbaImage before = gl_->readRgba();
    // These types stand for plain faces, faces with the outline and faces with the wireframe
    // overlay.
    for (std::int32_t type : {0, 2, 4}) DrawScene(0, false, false, type, 0, 0, 0, 1);
    EXPECT_EQ(gl_->readRgba().pixels, before.pixels);
    EXPECT_FALSE(TakeErrorFlag());
}

// Needs no OpenGL context, so it does not use the fixture.
TEST(PngFile, InconsistentImageIsRefused) {
    RgbaImage image;
    image.width = 4;
    image.height = 4;
    // One byte short: 4 x 4 pixels of 4 bytes need 64, and 63 are given.
    image.pixels.assign(4 * 4 * 4 - 1, 0);
    EXPECT_FALSE(writePng((outputFolder() / "refused.png").string(), image));
    // The refusal has to come before the file is created, or an empty picture would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(outputFolder() / "refused.png"));
}

} // namespace
} // namespace orvenna
