/*
 * Turns a picture into a signed field whose positive values mark the mask. A caller settles
 * Automatic with resolveChannel, reduces the pixels to one byte each with pictureLevels, picks a
 * threshold, for instance with otsuThreshold, and passes both to insideField. The same resolved
 * channel has to go to pictureLevels and insideField, since it decides which side of the threshold
 * is inside.
 */
#include "picture_levels.h"

#include <array>

namespace orvenna {

namespace {

// Where a level equal to the threshold lies: just outside.
constexpr float kAtThreshold = -1.0e-3f;

bool hasAlpha(const ImageView& p) { return p.channels == 2 || p.channels == 4; }

std::size_t pixelCount(const ImageView& p) {
    return static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
}

std::uint8_t luma(const std::uint8_t* px, int channels) {
    if (channels <= 2) return px[0];
    // The weights add up to 1000, so white stays 255, and adding 500 rounds to nearest: pure red
    // gives 76745 / 1000 = 76.
    return static_cast<std::uint8_t>((299 * px[0] + 587 * px[1] + 114 * px[2] + 500) / 1000);
}

} // namespace

MaskChannel resolveChannel(const ImageView& picture, MaskChannel requested) {
    if (requested != MaskChannel::Automatic) return requested;
    if (!hasAlpha(picture)) return MaskChannel::Brightness;
    const int c = picture.channels;
    // Reads the first pixel without a check, so the picture must have at least one.
    const std::uint8_t first = picture.pixels[c - 1];
    const std::size_t n = pixelCount(picture);
    for (std::size_t i = 0; i < n; ++i)
        if (picture.pixels[i * c + c - 1] != first) return MaskChannel::Alpha;
    return MaskChannel::Brightness;
}

std::vector<std::uint8_t> pictureLevels(const ImageView& picture, MaskChannel channel) {
    const std::size_t n = pixelCount(picture);
    const int c = picture.channels;
    std::vector<std::uint8_t> levels(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* px = picture.pixels + i * c;
        const int alpha = hasAlpha(picture) ? px[c - 1] : 255;
        if (channel == MaskChannel::Alpha) {
            levels[i] = static_cast<std::uint8_t>(alpha);
        } else {
            // Blends with white in units of 1/255; the 127 added below rounds. Black at alpha 128
            // gives (32385 + 127) / 255 = 127.
            const int over = luma(px, c) * alpha + 255 * (255 - alpha);
            levels[i] = static_cast<std::uint8_t>((over + 127) / 255);
        }
    }
    return levels;
}

std::optional<double> otsuThreshold(const std::vector<std::uint8_t>& levels) {
    std::array<double, 256> histogram{};
    for (std::uint8_t v : levels)
        histogram[v] += 1.0;
    const double total = static_cast<double>(levels.size());
    double sumAll = 0.0;
    for (int k = 0; k < 256; ++k)
        sumAll += k * histogram[k];
    double below = 0.0, sumBelow = 0.0, best = -1.0;
    int first = -1, last = -1; // the run of k with the best variance
    for (int k = 0; k < 255; ++k) {
        below += histogram[k];
        sumBelow += k * histogram[k];
        const double above = total - below;
        // A split with an empty class has no mean on that side and would divide by zero.
        if (below == 0.0 || above == 0.0) continue;
        const double meanBelow = sumBelow / below;
        const double meanAbove = (sumAll - sumBelow) / above;
        const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            first = last = k;
        } else if (between == best && last == k - 1) {
            last = k;
        }
    }
    if (first < 0) return std::nullopt;
    return 0.5 * (first + last) + 0.5;
}

std::vector<float> insideField(const std::vector<std::uint8_t>& levels, double threshold, MaskChannel channel,
                               bool invert) {
    // Inverting swaps the sides: brightness has dark inside unless inverted, alpha only when
    // inverted.
    const bool darkInside = (channel != MaskChannel::Alpha) != invert;
    std::vector<float> field(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double d = darkInside ? threshold - levels[i] : levels[i] - threshold;
        field[i] = d == 0.0 ? kAtThreshold : static_cast<float>(d);
    }
    return field;
}

} // namespace orvenna
