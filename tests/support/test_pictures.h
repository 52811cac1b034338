#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvenna::testing_support {

// A shape known exactly, for pictures the tests draw: its signed distance in pixels
// (positive inside) at a point of the picture, x to the right and y down, the
// picture spanning 0..width and 0..height (pixel centres at half-integers).
using PictureShape = std::function<double(double x, double y)>;

PictureShape discShape(double cx, double cy, double radius);
PictureShape ringShape(double cx, double cy, double outerRadius, double innerRadius);
// An ellipse with semi-axes rx (along x) and ry; its distance found by bisection.
PictureShape ellipseShape(double cx, double cy, double rx, double ry);
// a without b; exact as long as b lies within a, away from its edge.
PictureShape differenceShape(PictureShape a, PictureShape b);
// Both shapes; exact as long as they do not overlap.
PictureShape unionShape(PictureShape a, PictureShape b);
// The cells marked '#' in rows (the first row at the top), each cell pixels wide,
// the top-left cell's corner at (left, top). Exact: the distance to the nearest edge
// between a filled and an empty cell.
PictureShape bitmapShape(const std::vector<std::string>& rows, double cell, double left, double top);

// A drawn picture: width x height pixels of channels bytes, rows from the top.
struct TestPicture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};

enum class PictureLook {
    InkOnPaper,    // grey: ink 30 on paper 235, edges anti-aliased
    ColourOnCream, // RGB: dark blue ink on cream paper
    CutOut,        // RGBA: an orange shape whose alpha is its coverage, on transparent black
};

// Draws shape with each pixel's coverage measured by samples x samples points.
TestPicture drawPicture(int width, int height, const PictureShape& shape, PictureLook look, int samples = 4);

// Makes a drawn ink-on-paper or colour picture look scanned: uneven lighting across
// it, grain of +-24 levels, dust specks (dark dots of radius 1.5 pixels) on the
// paper and pinholes (light dots) in the ink, placed at random from seed but never
// within 4 pixels of the shape's edge.
void addScanNoise(TestPicture& picture, const PictureShape& shape, unsigned seed);

// Which pixel centres lie inside shape: 1 inside, 0 outside, rows from the top.
std::vector<std::uint8_t> shapeMask(int width, int height, const PictureShape& shape);

// A drawn picture of a known shape and what tracing it finds, holes kept.
struct DrawnPicture {
    std::string name;
    TestPicture picture;
    PictureShape shape;
    PictureShape filled; // the shape with its holes filled
    int regions;
    int holes;
};

// The pictures the tests of the tracer and of orvenna share, 200 pixels wide: a
// disc, an elliptic ring, two blobs (RGB), the letter A from a bitmap (hard-edged), a noisy
// scan of a disc with dust and pinholes, and two discs cut out (RGBA) in a picture
// twice as tall as it is wide. Drawn once, on the first call.
const std::vector<DrawnPicture>& drawnPictures();

} // namespace orvenna::testing_support
