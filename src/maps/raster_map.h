#pragma once

#include <cstdint>
#include <vector>

#include "geometry/box3.h"
#include "geometry/vec3.h"

namespace orvenna {

// A rectangle of the xy plane cut into width x height pixels, each holding a float.
// Pixel (x, y) is at index x + y * width. The raster is lazy: it stores no pixel until
// a value other than its default is written, and reads its default everywhere until
// then. A fix mask marks pixels that smoothing and seeding leave alone (-1); its other
// entries are scratch (0 when free, a count while smoothing, a squared distance while
// seeding). Arrays an operation needs and finds empty are created with width * height
// entries: pixels at the default, mask and accumulator at 0.
class RasterMap {
public:
    // Reset state: empty frame, 0 x 0 pixels, default 0, all arrays empty.
    RasterMap() = default;

    // Back to the reset state (frame reset, 0 x 0, default 0, arrays released).
    void reset();
    // Stores the size, frame and default value; the arrays are left as they are
    // (callers reset first).
    void init(std::int32_t width, std::int32_t height, const Box3& frame, double defaultValue);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    const Box3& frame() const { return frame_; }
    double defaultValue() const { return defaultValue_; }
    // Whether no pixel values are stored (every pixel reads the default).
    bool isLazy() const { return pixels_.empty(); }

    // The stored arrays, for readers that copy a raster out; empty while not created.
    const std::vector<float>& pixels() const { return pixels_; }
    const std::vector<std::int32_t>& fixMask() const { return fixMask_; }

    // The index of the pixel nearest p, or -1 when p lies outside the frame.
    // px = ((p.x - min.x) * width) / (max.x - min.x); outside when px < 0 or px >= width
    // (or px is not a number); else the column is px + 0.5 truncated, at most width - 1.
    // The row comes likewise from y. A frame of zero width or height has every point
    // outside.
    std::int32_t pixelOf(const Vec3& p) const;

    // The value of pixel i (0 <= i < width * height), the default while lazy.
    double pixel(std::int32_t i) const;
    // Writes v at pixel i (0 <= i < width * height). Writing exactly the default into a
    // lazy raster does nothing; any other write first creates every pixel at the
    // default.
    void setPixel(std::int32_t i, double v);
    // The default when lazy or when p is outside; otherwise the value of pixelOf(p).
    double lookup(const Vec3& p) const;
    // Nothing when p is outside; otherwise setPixel at pixelOf(p).
    void writeAt(const Vec3& p, double v);
    // Nothing when p is outside; otherwise marks the pixel of p fixed (-1) or free (0).
    void fixAt(const Vec3& p, bool fixed);

    // Creates pixels and mask if needed; every mask entry other than -1 becomes v.
    void fillFreeMask(std::int32_t v);
    // Creates the mask if needed and sets every entry to 0: nothing stays fixed.
    void clearMask();

    // Nearest-seed fill from pixel (x, y), both clamped into the raster: every free
    // pixel in rows 0 .. height - 1 and columns 0 .. width - 2 whose mask m is above its
    // squared distance d to the seed takes the seed's value and mask d. (The last
    // column is never reached.) Creates pixels and mask if needed; does nothing on a
    // raster without pixels.
    void seed(std::int32_t x, std::int32_t y);
    // seed from pixelOf(p); nothing when p is outside.
    void seedAt(const Vec3& p);
    // seed(i mod width, i div width).
    void seedIndex(std::int32_t i);

    // n Jacobi passes: every free interior pixel becomes the mean of itself and its
    // four neighbours from the previous pass; border and fixed pixels keep their
    // values. Free mask entries must be 0 before (fillFreeMask(0)).
    void smooth(std::int32_t n);
    // Sets every border pixel to the default and fixes it; every step-th pixel along
    // each side (step = min(width, height) / 8, at least 1) is seeded, in the order
    // top row, bottom row, left column, right column.
    void fixBorder();
    // For every pixel (row i, column j) writes other's value at the point
    // (min.x + (max.x - min.x) * j / width, min.y + (max.y - min.y) * i / height) of
    // this frame, so this raster takes other's nearest values at its pixel corners.
    // A cancelled call (checked row by row) stops it part way.
    void resampleFrom(const RasterMap& other);

    // width x height, 0 when either is not positive.
    std::size_t pixelCount() const;

private:
    void ensurePixels();
    void ensureFixMask();
    void ensureAccumulator();

    Box3 frame_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    double defaultValue_ = 0.0;
    std::vector<float> pixels_;
    std::vector<std::int32_t> fixMask_;
    std::vector<float> accumulator_;
};

} // namespace orvenna
