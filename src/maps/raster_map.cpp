#include "maps/raster_map.h"

#include <algorithm>

#include "control/call_control.h"

// The fuzz build (ORVENNA_UNINSTRUMENTED_SWEEPS, set by CMakeLists.txt) compiles the
// two whole-raster sweeps, seed and smooth, without the fuzzer's coverage counters and
// UndefinedBehaviorSanitizer's checks: the warp map runs them over a hundred times on its
// fixed 80 x 80 pixels for every stroke, whatever the input, and they were most of a
// stroke's time there. Every other build instruments them as before.
#if defined(ORVENNA_UNINSTRUMENTED_SWEEPS)
#define ORVENNA_SWEEP __attribute__((no_sanitize("undefined", "coverage")))
#else
#define ORVENNA_SWEEP
#endif

namespace orvenna {

namespace {

// Rasters up to this many pixels on both sides are seeded with 32-bit distances.
constexpr std::int32_t kSmallSide = 32767;

// The pixel coordinate along one axis: px = ((v - lo) * n) / (hi - lo). Returns -1
// when the point is outside: zero extent, px < 0, px >= n, or px not a number (a NaN
// coordinate must not become an index). Otherwise px + 0.5 truncated, at most n - 1.
std::int32_t axisPixel(double v, double lo, double hi, std::int32_t n) {
    const double extent = hi - lo;
    if (extent == 0.0) return -1;
    const double px = ((v - lo) * n) / extent;
    // Written as a negated range test so that NaN fails it. With n = 0 no px passes, so an empty
    // raster never yields an index.
    if (!(px >= 0.0 && px < n)) return -1;
    const auto column = static_cast<std::int32_t>(px + 0.5);
    // Rounding can pass the last pixel: for lo = 0, hi = 10, n = 4, v = 9, px is 3.6 and px + 0.5
    // truncates to 4, which becomes 3.
    return column > n - 1 ? n - 1 : column;
}

} // namespace

void RasterMap::reset() {
    frame_.reset();
    width_ = 0;
    height_ = 0;
    defaultValue_ = 0.0;
    // Swapping with a temporary releases the memory, where clear() would keep the capacity.
    std::vector<float>().swap(pixels_);
    std::vector<std::int32_t>().swap(fixMask_);
    std::vector<float>().swap(accumulator_);
}

// An array left from another size would stay in use, since the ensure methods do not compare its
// length with the new pixelCount.
void RasterMap::init(std::int32_t width, std::int32_t height, const Box3& frame, double defaultValue) {
    width_ = width;
    height_ = height;
    frame_ = frame;
    defaultValue_ = defaultValue;
}

std::size_t RasterMap::pixelCount() const {
    if (width_ <= 0 || height_ <= 0) return 0;
    // Widened before multiplying: 65536 x 65536 does not fit 32 bits.
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
}

void RasterMap::ensurePixels() {
    if (pixels_.empty()) pixels_.assign(pixelCount(), static_cast<float>(defaultValue_));
}

void RasterMap::ensureFixMask() {
    if (fixMask_.empty()) fixMask_.assign(pixelCount(), 0);
}

void RasterMap::ensureAccumulator() {
    if (accumulator_.empty()) accumulator_.assign(pixelCount(), 0.0f);
}

std::int32_t RasterMap::pixelOf(const Vec3& p) const {
    const std::int32_t column = axisPixel(p.x, frame_.min.x, frame_.max.x, width_);
    if (column < 0) return -1;
    const std::int32_t row = axisPixel(p.y, frame_.min.y, frame_.max.y, height_);
    if (row < 0) return -1;
    return column + row * width_;
}

double RasterMap::pixel(std::int32_t i) const {
    if (pixels_.empty()) return defaultValue_;
    return pixels_[static_cast<std::size_t>(i)];
}

void RasterMap::setPixel(std::int32_t i, double v) {
    // The comparison is made in double, before v is narrowed to float. Once pixels are stored,
    // writing the default is a write like any other.
    if (pixels_.empty() && v == defaultValue_) return;
    ensurePixels();
    pixels_[static_cast<std::size_t>(i)] = static_cast<float>(v);
}

double RasterMap::lookup(const Vec3& p) const {
    if (pixels_.empty()) return defaultValue_;
    const std::int32_t i = pixelOf(p);
    if (i < 0) return defaultValue_;
    return pixels_[static_cast<std::size_t>(i)];
}

void RasterMap::writeAt(const Vec3& p, double v) {
    const std::int32_t i = pixelOf(p);
    if (i < 0) return;
    setPixel(i, v);
}

void RasterMap::fixAt(const Vec3& p, bool fixed) {
    const std::int32_t i = pixelOf(p);
    if (i < 0) return;
    ensureFixMask();
    // Only the mask changes; the pixel keeps its value, and a lazy raster stays lazy.
    fixMask_[static_cast<std::size_t>(i)] = fixed ? -1 : 0;
}

// Sets the reach of later seeds, which take a pixel only when its squared distance is below its
// mask entry. With v = 100 a pixel 6 columns and 8 rows away has d = 100 and is not taken. A newly
// created mask holds 0, so without this call seeds take nothing. Passing -1 fixes every pixel.
void RasterMap::fillFreeMask(std::int32_t v) {
    ensurePixels();
    ensureFixMask();
    for (std::int32_t& m : fixMask_) {
        if (m != -1) m = v;
    }
}

// Unlike fillFreeMask(0), this also releases the fixed pixels.
void RasterMap::clearMask() {
    ensureFixMask();
    std::fill(fixMask_.begin(), fixMask_.end(), 0);
}

ORVENNA_SWEEP void RasterMap::seed(std::int32_t x, std::int32_t y) {
    // A raster without pixels has nothing to clamp into.
    if (width_ <= 0 || height_ <= 0) return;
    ensurePixels();
    ensureFixMask();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const float v = static_cast<float>(pixel(x + y * width_));
    const std::int64_t r = std::max(width_, height_);
    // Bounds in 64 bits: x + r and y + r may pass the 32-bit range on huge rasters.
    const std::int64_t rowBegin = std::max<std::int64_t>(0, y - r);
    const std::int64_t rowEnd = std::min<std::int64_t>(height_ - 1, y + r); // inclusive
    const std::int64_t columnBegin = std::max<std::int64_t>(0, x - r);
    const std::int64_t columnEnd = std::min<std::int64_t>(width_ - 1, x + r); // exclusive
    // A fixed pixel (-1) is never taken: every squared distance d is at least 0, so
    // "d < m" alone already leaves it, and the loop needs no branch.
    if (width_ <= kSmallSide && height_ <= kSmallSide) {
        // Every squared distance fits 32 bits: 2 * 32767^2 < 2^31.
        for (auto i = static_cast<std::int32_t>(rowBegin); i <= rowEnd; ++i) {
            const std::int32_t dy = i - y;
            const std::int32_t dy2 = dy * dy;
            std::int32_t* mask =
                fixMask_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(width_);
            float* row = pixels_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(width_);
            for (auto j = static_cast<std::int32_t>(columnBegin); j < columnEnd; ++j) {
                const std::int32_t dx = j - x;
                const std::int32_t d = dy2 + dx * dx;
                const std::int32_t m = mask[j];
                const bool nearer = d < m;
                mask[j] = nearer ? d : m;
                row[j] = nearer ? v : row[j];
            }
        }
        return;
    }
    for (std::int64_t i = rowBegin; i <= rowEnd; ++i) {
        for (std::int64_t j = columnBegin; j < columnEnd; ++j) {
            const auto index = static_cast<std::size_t>(j + i * width_);
            const std::int32_t m = fixMask_[index];
            const std::int64_t d = (i - y) * (i - y) + (j - x) * (j - x);
            if (d < m) {
                fixMask_[index] = static_cast<std::int32_t>(d);
                pixels_[index] = v;
            }
        }
    }
}

void RasterMap::seedAt(const Vec3& p) {
    const std::int32_t i = pixelOf(p);
    if (i < 0) return;
    seedIndex(i);
}

void RasterMap::seedIndex(std::int32_t i) {
    if (width_ <= 0) return;
    // Undoes the index formula of pixelOf: with width 5, index 13 is column 3, row 2.
    seed(i % width_, i / width_);
}

ORVENNA_SWEEP void RasterMap::smooth(std::int32_t n) {
    ensurePixels();
    ensureFixMask();
    ensureAccumulator();
    const std::size_t count = pixelCount();
    const std::int32_t w = width_;
    // Through plain pointers: the vectors' element access would bring its own checks.
    float* const pixels = pixels_.data();
    std::int32_t* const mask = fixMask_.data();
    float* const sums = accumulator_.data();
    for (std::int32_t pass = 0; pass < n; ++pass) {
        // Sums first, from the previous pass's values only (Jacobi).
        for (std::int32_t y = 1; y <= height_ - 2; ++y) {
            for (std::int32_t x = 1; x <= w - 2; ++x) {
                const std::int32_t i = x + y * w;
                if (mask[i] == -1) continue;
                sums[i] += pixels[i] + pixels[i - 1] + pixels[x + (y - 1) * w] + pixels[i + 1] +
                           pixels[x + (y + 1) * w];
                mask[i] += 5;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (mask[i] > 0) {
                pixels[i] = sums[i] / mask[i];
                mask[i] = 0;
                sums[i] = 0.0f;
            }
        }
    }
}

void RasterMap::fixBorder() {
    ensurePixels();
    ensureFixMask();
    if (width_ <= 0 || height_ <= 0) return;
    std::int32_t step = std::min(width_, height_) / 8;
    // Sides below 8 give 0, which would be a division by zero in along % step. A 64 x 40 raster
    // gets step 5.
    if (step == 0) step = 1;
    const float value = static_cast<float>(defaultValue_);
    auto holdAndSeed = [&](std::int32_t x, std::int32_t y, std::int32_t along) {
        const std::int32_t i = x + y * width_;
        // The value goes in before seeding, because seed reads it back from this pixel. How far it
        // spreads into free pixels depends on the bounds already in the mask.
        pixels_[i] = value;
        fixMask_[i] = -1;
        if (along % step == 0) seedIndex(i);
    };
    for (std::int32_t x = 0; x < width_; ++x)
        holdAndSeed(x, 0, x);
    for (std::int32_t x = 0; x < width_; ++x)
        holdAndSeed(x, height_ - 1, x);
    for (std::int32_t y = 0; y < height_; ++y)
        holdAndSeed(0, y, y);
    for (std::int32_t y = 0; y < height_; ++y)
        holdAndSeed(width_ - 1, y, y);
}

void RasterMap::resampleFrom(const RasterMap& other) {
    const Vec3& lo = frame_.min;
    const Vec3& hi = frame_.max;
    for (std::int32_t i = 0; i < height_; ++i) {
        checkCancelled();
        for (std::int32_t j = 0; j < width_; ++j) {
            // The point maps back to its own pixel in writeAt: for a frame from 0 to 10 and width
            // 4, column 3 gives 7.5 and px = 3. Rounding to the nearest column absorbs small
            // floating-point errors. Where the point lies outside other's frame, other's default
            // is written.
            const Vec3 q(lo.x + (hi.x - lo.x) * (static_cast<double>(j) / width_),
                         lo.y + (hi.y - lo.y) * (static_cast<double>(i) / height_), 0.0);
            writeAt(q, other.lookup(q));
        }
    }
}

} // namespace orvenna
