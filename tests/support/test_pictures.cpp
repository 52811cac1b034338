/*
 * Describes shapes as signed-distance functions and samples them into pixels, so that a test knows
 * the exact outline behind each picture. The shape functions return closures that own copies of
 * their parameters and can be nested through union and difference. Drawing and masking use only
 * the sign of the distance, while the scan noise also uses its size to keep specks off the
 * outline. The shared set of pictures is built from these pieces on first use and then kept.
 */
#include "support/test_pictures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orvenna::testing_support {

namespace {

// Channel values on the 0 to 255 scale, kept as doubles so that mixing is rounded only once, in
// byte().
struct Colour {
    double r, g, b;
};

// A small linear congruential generator, so that the pictures are the same everywhere.
class Dice {
  public:
    // Unsigned arithmetic wraps modulo 2^32, so each seed gives one fixed sequence.
    explicit Dice(unsigned seed) : state_(seed * 2654435761u + 1u) {}
    double uniform() { // 0 <= u < 1
        state_ = state_ * 1664525u + 1013904223u;
        // The low 8 bits, the least random ones in such a generator, are dropped. The remaining 24
        // bits divided by 2^24 stay below 1.
        return (state_ >> 8) / 16777216.0;
    }

  private:
    std::uint32_t state_;
};

// Projects the point onto the line through a and b, then clamps t to 0..1 so that a point beyond
// an end measures to that end. The two ends must differ, since the squared length is the divisor.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Clamps before rounding, so the conversion to 8 bits cannot wrap: 265 becomes 255 and -8 becomes
// 0.
std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

} // namespace

PictureShape discShape(double cx, double cy, double radius) {
    return [=](double x, double y) { return radius - std::hypot(x - cx, y - cy); };
}

// The nearer of the two circles decides. With radii 10 and 4, a point 5 from the centre gets
// min(5, 1) = 1, and one at 3 gets min(7, -1) = -1, outside because it is in the hole.
PictureShape ringShape(double cx, double cy, double outerRadius, double innerRadius) {
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        return std::min(outerRadius - d, d - innerRadius);
    };
}

PictureShape ellipseShape(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        // In the first quadrant, the longer axis along the first coordinate.
        double px = std::fabs(x - cx), py = std::fabs(y - cy), a = rx, b = ry;
        // Swapping both the point and the axes leaves the distance unchanged and guarantees a >=
        // b, which the cases below rely on.
        if (a < b) {
            std::swap(px, py);
            std::swap(a, b);
        }
        const bool inside = (px / a) * (px / a) + (py / b) * (py / b) < 1.0;
        double d = 0.0;
        // On the long axis near the centre the nearest outline point lies off the axis. For a = 86
        // and b = 80 this holds while px < 996 / 86, about 11.6; further out it is the axis end.
        // For a circle the right side is 0, so the test fails and the division by a * a - b * b is
        // never reached.
        if (py == 0.0 && px * a < a * a - b * b) {
            const double t = px * a / (a * a - b * b);
            d = std::hypot(a * t - px, b * std::sqrt(1.0 - t * t));
        } else if (py == 0.0) {
            d = std::fabs(px - a);
        } else if (px == 0.0) {
            d = std::fabs(py - b);
        } else {
            // The nearest point is (r0 z0 / (s + r0), z1 / (s + 1)) scaled by the axes, for
            // the root s of (r0 z0 / (s + r0))^2 + (z1 / (s + 1))^2 = 1.
            const double z0 = px / a, z1 = py / b, r0 = (a / b) * (a / b);
            // The sum of squares falls as s grows. At lo the second term alone is 1, so the sum is
            // at least 1. At hi it is at most 1: inside, s = 0 gives the point's own value, and
            // outside, r0 >= 1 keeps both terms small enough. The root is therefore bracketed.
            double lo = z1 - 1.0, hi = inside ? 0.0 : std::hypot(r0 * z0, z1) - 1.0;
            for (int k = 0; k < 64; ++k) { // far below a millionth of a pixel
                const double s = 0.5 * (lo + hi);
                const double f0 = r0 * z0 / (s + r0), f1 = z1 / (s + 1.0);
                (f0 * f0 + f1 * f1 - 1.0 > 0.0 ? lo : hi) = s;
            }
            const double s = 0.5 * (lo + hi);
            d = std::hypot(r0 * px / (s + r0) - px, py / (s + 1.0) - py);
        }
        return inside ? d : -d;
    };
}

// Negating b turns its inside into outside, and the minimum then demands being in a and out of b
// at once.
PictureShape differenceShape(PictureShape a, PictureShape b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) { return std::min(a(x, y), -b(x, y)); };
}

PictureShape unionShape(PictureShape a, PictureShape b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) { return std::max(a(x, y), b(x, y)); };
}

PictureShape bitmapShape(const std::vector<std::string>& rows, double cell, double left, double top) {
    // Positions beyond the rows count as empty, so callers may probe one cell past the border and
    // rows may differ in length. The lambda holds its own copy of rows, because the returned shape
    // can outlive the argument.
    auto filled = [rows](int column, int row) {
        return row >= 0 && row < static_cast<int>(rows.size()) && column >= 0 &&
               column < static_cast<int>(rows[row].size()) && rows[row][column] == '#';
    };
    struct Edge {
        double ax, ay, bx, by;
    };
    std::vector<Edge> edges;
    int columns = 0;
    for (const std::string& r : rows)
        columns = std::max(columns, static_cast<int>(r.size()));
    // Each cell is compared only with its right and lower neighbours, so no edge is stored twice.
    // Starting at -1 is what finds the left and top borders: for a filled cell (0, 0), the left
    // edge comes from column -1.
    for (int row = -1; row <= static_cast<int>(rows.size()); ++row)
        for (int column = -1; column <= columns; ++column) {
            const double x = left + column * cell, y = top + row * cell;
            if (filled(column, row) != filled(column + 1, row))
                edges.push_back({x + cell, y, x + cell, y + cell});
            if (filled(column, row) != filled(column, row + 1))
                edges.push_back({x, y + cell, x + cell, y + cell});
        }
    return [=](double x, double y) {
        // Without a filled cell there are no edges, and the distance stays infinite, so every
        // point is infinitely far outside.
        double d = std::numeric_limits<double>::infinity();
        for (const Edge& e : edges)
            d = std::min(d, segmentDistance(x, y, e.ax, e.ay, e.bx, e.by));
        // floor matters left of and above the bitmap: -0.5 must give cell -1, while a plain cast
        // would give cell 0.
        const bool in = filled(static_cast<int>(std::floor((x - left) / cell)),
                               static_cast<int>(std::floor((y - top) / cell)));
        return in ? d : -d;
    };
}

TestPicture drawPicture(int width, int height, const PictureShape& shape, PictureLook look, int samples) {
    TestPicture p;
    p.width = width;
    p.height = height;
    p.channels = look == PictureLook::InkOnPaper ? 1 : look == PictureLook::ColourOnCream ? 3 : 4;
    p.pixels.resize(static_cast<std::size_t>(width) * height * p.channels);
    const Colour ink = look == PictureLook::InkOnPaper ? Colour{30, 30, 30} : Colour{20, 30, 90};
    const Colour paper = look == PictureLook::InkOnPaper ? Colour{235, 235, 235} : Colour{245, 236, 210};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int covered = 0;
            // Samples sit at the centres of a grid within the pixel: 0.125, 0.375, 0.625 and 0.875
            // for 4 samples. One sample is the pixel centre, which leaves hard edges. samples must
            // be at least 1, as its square is the divisor below.
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    covered += shape(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples) > 0.0;
            const double c = static_cast<double>(covered) / (samples * samples);
            std::uint8_t* px = &p.pixels[(static_cast<std::size_t>(y) * width + x) * p.channels];
            if (look == PictureLook::CutOut) {
                px[0] = 240;
                px[1] = 140;
                px[2] = 30;
                px[3] = byte(255.0 * c);
                // The colour of a cut-out is not mixed with its coverage; only alpha carries the
                // edge. Pixels with no coverage are set to black.
                if (px[3] == 0) px[0] = px[1] = px[2] = 0;
                continue;
            }
            // Linear mixing by coverage: half covered, ink 30 on paper 235 gives 132.5, stored as
            // 133.
            const Colour mixed{ink.r * c + paper.r * (1 - c), ink.g * c + paper.g * (1 - c),
                               ink.b * c + paper.b * (1 - c)};
            px[0] = byte(mixed.r);
            if (p.channels == 3) {
                px[1] = byte(mixed.g);
                px[2] = byte(mixed.b);
            }
        }
    return p;
}

void addScanNoise(TestPicture& picture, const PictureShape& shape, unsigned seed) {
    Dice dice(seed);
    const int w = picture.width, h = picture.height, channels = picture.channels;
    // Dust and pinholes first, then light and grain over everything.
    const int dots = std::max(6, w * h / 2500);
    // A 200 x 200 picture tries 16 dots. A rejected dot has already used its two random numbers
    // and is not replaced, so fewer may appear.
    for (int k = 0; k < dots; ++k) {
        // The margin of 3 keeps the 5 x 5 block around the centre inside the picture, so the
        // writes below need no bounds check. The picture must be more than 6 pixels each way.
        const double cx = 3 + dice.uniform() * (w - 6), cy = 3 + dice.uniform() * (h - 6);
        const double sd = shape(cx, cy);
        if (std::fabs(sd) < 4.0) continue;
        // Paper grey inside the shape makes a pinhole, ink grey outside makes dust.
        const double level = sd > 0.0 ? 235.0 : 30.0;
        for (int y = static_cast<int>(cy) - 2; y <= static_cast<int>(cy) + 2; ++y)
            for (int x = static_cast<int>(cx) - 2; x <= static_cast<int>(cx) + 2; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= 1.5)
                    for (int c = 0; c < channels; ++c)
                        picture.pixels[(static_cast<std::size_t>(y) * w + x) * channels + c] = byte(level);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Runs from about -14 at the top left to about +6 at the bottom right, changing twice
            // as fast along x as along y.
            const double light = -14.0 + 20.0 * (x + 0.5 * y) / (w + 0.5 * h);
            // Three uniform numbers sum to 0..3, so this spans -24..24 with values near 0 the
            // likeliest. One value serves all channels of a pixel, which shifts its brightness
            // alike.
            const double grain = 16.0 * (dice.uniform() + dice.uniform() + dice.uniform()) - 24.0;
            for (int c = 0; c < channels; ++c) {
                std::uint8_t& v = picture.pixels[(static_cast<std::size_t>(y) * w + x) * channels + c];
                v = byte(v + light + grain);
            }
        }
}

// Uses the same test as drawPicture with one sample, so the mask matches a hard-edged drawing of
// the shape.
std::vector<std::uint8_t> shapeMask(int width, int height, const PictureShape& shape) {
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask[static_cast<std::size_t>(y) * width + x] = shape(x + 0.5, y + 0.5) > 0.0;
    return mask;
}

namespace {

std::vector<DrawnPicture> drawPictures() {
    const PictureShape disc = discShape(100, 100, 70);
    // Not quite circles: the library inflates a large exact circle with bumps.
    const PictureShape ring = differenceShape(ellipseShape(100, 100, 86, 80), ellipseShape(100, 100, 40, 36));
    // The centres are about 106 apart and the radii add up to 90, so the discs stay separate, as
    // unionShape's exactness and the two expected regions require.
    const PictureShape blobs = unionShape(discShape(58, 65, 42), discShape(142, 130, 48));
    const PictureShape letter =
        bitmapShape({" ### ", "#   #", "#   #", "#####", "#   #", "#   #"}, 26, 35, 22);
    const PictureShape tall = unionShape(discShape(100, 110, 80), discShape(100, 295, 90));
    TestPicture noisy = drawPicture(200, 200, disc, PictureLook::InkOnPaper);
    // The noise gets the same disc that was drawn, since it finds ink and paper from the shape and
    // not from the pixels.
    addScanNoise(noisy, disc, 11);
    const PictureShape filledRing = ellipseShape(100, 100, 86, 80);
    const PictureShape filledLetter =
        bitmapShape({" ### ", "#####", "#####", "#####", "#   #", "#   #"}, 26, 35, 22);
    std::vector<DrawnPicture> pictures;
    // The last two values are the expected regions and holes. The ring and the letter have a hole,
    // so they pass a separate filled shape; the others pass the same shape twice.
    pictures.push_back({"disc", drawPicture(200, 200, disc, PictureLook::InkOnPaper), disc, disc, 1, 0});
    pictures.push_back(
        {"ring", drawPicture(200, 200, ring, PictureLook::InkOnPaper), ring, filledRing, 1, 1});
    pictures.push_back(
        {"blobs", drawPicture(200, 200, blobs, PictureLook::ColourOnCream), blobs, blobs, 2, 0});
    pictures.push_back(
        {"letter", drawPicture(200, 200, letter, PictureLook::InkOnPaper, 1), letter, filledLetter, 1, 1});
    pictures.push_back({"scan", std::move(noisy), disc, disc, 1, 0});
    pictures.push_back({"cut-out", drawPicture(200, 400, tall, PictureLook::CutOut), tall, tall, 2, 0});
    return pictures;
}

} // namespace

const std::vector<DrawnPicture>& drawnPictures() {
    // A local static is initialised once even when threads race to the first call, and the
    // returned reference stays valid until the program ends.
    static const std::vector<DrawnPicture> pictures = drawPictures();
    return pictures;
}

} // namespace orvenna::testing_support
