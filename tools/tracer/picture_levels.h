#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image_data.h"

namespace orvenna {

// What a picture's mask is made from.
enum class MaskChannel {
    Automatic, // alpha when the picture has an alpha channel that is not the same everywhere, else brightness
    Brightness, // dark is inside (a drawing on light paper)
    Alpha,      // opaque is inside (a cut-out on a transparent background)
};

// The channel Automatic stands for in this picture; any other request is returned
// as it is. The caller has checked the picture (checkImage).
MaskChannel resolveChannel(const ImageView& picture, MaskChannel requested);

// One level 0..255 per pixel, rows from the top. Brightness: the luma
// (299 R + 587 G + 114 B) / 1000 rounded, of the pixel laid over white paper by its
// alpha (a transparent pixel is white); grey pictures use their grey. Alpha: the alpha,
// 255 for a picture without one. channel must not be Automatic.
std::vector<std::uint8_t> pictureLevels(const ImageView& picture, MaskChannel channel);

// The threshold that Otsu's method puts between the two classes of levels: k + 0.5
// for the k (0 .. 254) that maximises the between-class variance of levels <= k and
// levels > k. Levels that no pixel has give the same variance to a run of k: the
// threshold is then the middle of the first such run that is best, so that a picture
// of two levels is split half-way between them (and its boundary traced half-way
// between an inside and an outside pixel). Empty when every level is the same.
std::optional<double> otsuThreshold(const std::vector<std::uint8_t>& levels);

// A field over the pixels, positive inside the mask and negative outside, whose zero
// crossing between neighbouring pixels is where the boundary lies: threshold - level
// for brightness (levels below the threshold are inside), level - threshold for
// alpha, negated when invert; a pixel exactly at the threshold is outside and gets
// a small negative value so that the boundary never passes through a pixel centre.
std::vector<float> insideField(const std::vector<std::uint8_t>& levels, double threshold, MaskChannel channel,
                               bool invert);

} // namespace orvenna
