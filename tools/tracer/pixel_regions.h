#pragma once

#include <cstdint>
#include <vector>

namespace orvenna {

// A mask over a picture: one byte per pixel, 1 inside and 0 outside, rows from the top.
struct PixelMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> inside;
};

// The connected parts of one side of a mask. The inside is taken 8-connected (pixels
// that touch at a corner belong together) and the outside 4-connected, the pairing
// under which every outside part that does not reach the picture's border lies within
// exactly one inside part, and which the boundary tracer follows.
struct PixelComponents {
    std::vector<std::int32_t> label; // per pixel: its part, 0-based in the order of its first pixel
                                     // (rows from the top, left to right); -1 on the other side
    std::vector<std::int64_t> sizes; // pixels of each part
    std::vector<bool> touchesBorder; // whether the part reaches the picture's edge
};

// Labels the parts of the inside (inside = true) or of the outside of mask.
PixelComponents labelComponents(const PixelMask& mask, bool inside);

// What cleanMask changed.
struct MaskCleaning {
    int droppedSpecks = 0; // inside parts of fewer than minArea pixels, made outside
    int filledHoles = 0;   // outside parts within an inside part, made inside
};

// Drops the inside parts smaller than minArea pixels, then fills the holes (outside
// parts that do not reach the picture's border): those smaller than minArea when
// keepHoles, every one otherwise. Changes mask in place.
MaskCleaning cleanMask(PixelMask& mask, std::int64_t minArea, bool keepHoles);

} // namespace orvenna
