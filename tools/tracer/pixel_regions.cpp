/*
 * Splits one side of a pixel mask into connected parts by flood fill, and cleans a mask in place
 * with the result. cleanMask labels the inside and clears the small parts, then labels the outside
 * of the changed mask and fills holes, so the two passes cannot be swapped or share one labelling.
 * A part's label is also its position in the per-part vectors, which grow together.
 */
#include "pixel_regions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvenna {

namespace {

std::size_t index(const PixelMask& m, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m.width) + static_cast<std::size_t>(x);
}

} // namespace

PixelComponents labelComponents(const PixelMask& mask, bool inside) {
    const std::uint8_t side = inside ? 1 : 0;
    const int w = mask.width, h = mask.height;
    PixelComponents parts;
    parts.label.assign(mask.inside.size(), -1);
    std::vector<std::size_t> stack;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            const std::size_t start = index(mask, x0, y0);
            if (mask.inside[start] != side || parts.label[start] >= 0) continue;
            // The count of finished parts is the next free label, which keeps labels in step with
            // sizes and touchesBorder.
            const auto part = static_cast<std::int32_t>(parts.sizes.size());
            std::int64_t size = 0;
            bool border = false;
            parts.label[start] = part;
            stack.push_back(start);
            while (!stack.empty()) {
                const std::size_t p = stack.back();
                stack.pop_back();
                ++size;
                // Reverses index: with w = 5, p = 13 gives x = 3 and y = 2.
                const int x = static_cast<int>(p % static_cast<std::size_t>(w));
                const int y = static_cast<int>(p / static_cast<std::size_t>(w));
                border = border || x == 0 || y == 0 || x == w - 1 || y == h - 1;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || (!inside && dx != 0 && dy != 0)) continue;
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const std::size_t q = index(mask, nx, ny);
                        if (mask.inside[q] != side || parts.label[q] >= 0) continue;
                        // Labelling on push rather than on pop keeps a pixel from entering the
                        // stack twice and being counted twice.
                        parts.label[q] = part;
                        stack.push_back(q);
                    }
            }
            parts.sizes.push_back(size);
            parts.touchesBorder.push_back(border);
        }
    return parts;
}

MaskCleaning cleanMask(PixelMask& mask, std::int64_t minArea, bool keepHoles) {
    MaskCleaning cleaning;
    const PixelComponents regions = labelComponents(mask, true);
    std::vector<bool> speck(regions.sizes.size());
    for (std::size_t r = 0; r < regions.sizes.size(); ++r) {
        // A part of exactly minArea pixels stays; a minArea of 0 or less drops nothing.
        speck[r] = regions.sizes[r] < minArea;
        cleaning.droppedSpecks += speck[r];
    }
    for (std::size_t i = 0; i < mask.inside.size(); ++i)
        if (regions.label[i] >= 0 && speck[static_cast<std::size_t>(regions.label[i])]) mask.inside[i] = 0;

    // Cleared specks now count as outside: a 3 x 3 hole around a one-pixel speck measures 9 here,
    // not 8, which decides whether it is kept at minArea 9.
    const PixelComponents gaps = labelComponents(mask, false);
    std::vector<bool> fill(gaps.sizes.size());
    for (std::size_t g = 0; g < gaps.sizes.size(); ++g) {
        fill[g] = !gaps.touchesBorder[g] && (!keepHoles || gaps.sizes[g] < minArea);
        cleaning.filledHoles += fill[g];
    }
    for (std::size_t i = 0; i < mask.inside.size(); ++i)
        if (gaps.label[i] >= 0 && fill[static_cast<std::size_t>(gaps.label[i])]) mask.inside[i] = 1;
    return cleaning;
}

} // namespace orvenna
