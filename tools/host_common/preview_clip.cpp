/*
 * Computes a box around the strokes that add to the model and turns it into OpenGL clip planes for
 * the preview. previewClipBox walks groups and strokes by selecting them in the library, so it
 * changes the selection while it runs and puts it back at the end. Its result goes to
 * beginPreviewClip before the drawing, and endPreviewClip follows it so that later drawing is not
 * cut.
 */
#include "preview_clip.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

namespace orvenna {

BoundsBox previewClipBox(const DesignerApi& api) {
    BoundsBox box;
    if (api.IsBuilt()) {
        api.TakeErrorFlag();
        return box;
    }
    const std::int32_t currentGroup = api.GetCurrentGroup();
    for (std::int32_t g = 0, groups = api.GetGroupCount(); g < groups; ++g) {
        api.SelectGroup(g);
        float ox = 0, oy = 0, oz = 0, scale = 1;
        api.GetGroupTransform(&ox, &oy, &oz, &scale);
        const double offset[3] = {ox, oy, oz};
        const std::int32_t current = api.GetCurrentShape();
        // Strokes are numbered from 1 to the count inclusive, unlike groups, which start at 0.
        for (std::int32_t s = 1, n = api.GetShapeCount(); s <= n; ++s) {
            api.SelectShape(s);
            if (api.GetCombineMode() == 2) continue; // subtract: carves only
            float lo[3], hi[3];
            api.GetShapeBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
            // Taking the flag here also clears it, so one stroke's failed read does not make the
            // next one be skipped. The negated comparison rejects NaN bounds as well as inverted
            // ones.
            if (api.TakeErrorFlag() || !(lo[0] <= hi[0])) continue;
            // A stroke's box is its surface's box grown by 1.1 about its centre; without
            // a mirror twin (whose box joins it) that is undone, less a margin of 1 %.
            const double shrink = api.GetMirrorEnabled() ? 1.0 : 1.01 / 1.1;
            for (int a = 0; a < 3; ++a) {
                const double mid = (static_cast<double>(lo[a]) + hi[a]) * 0.5;
                const double half = (static_cast<double>(hi[a]) - lo[a]) * 0.5 * shrink;
                const double p = (mid - half) * static_cast<double>(scale) + offset[a];
                const double q = (mid + half) * static_cast<double>(scale) + offset[a];
                // A negative scale would swap the two ends, hence the ordering before the box is
                // extended.
                const double low = std::min(p, q), high = std::max(p, q);
                box.min[a] = box.valid ? std::min(box.min[a], low) : low;
                box.max[a] = box.valid ? std::max(box.max[a], high) : high;
            }
            box.valid = true;
        }
        api.SelectShape(current);
    }
    api.SelectGroup(currentGroup);
    api.TakeErrorFlag();
    return box;
}

void beginPreviewClip(const BoundsBox& box, const std::array<double, 3>& centre, double size) {
    // Written as a negation so that a NaN size is turned away together with zero and negative
    // ones.
    if (!box.valid || !(size > 0.0)) return;
    for (int a = 0; a < 3; ++a) {
        // Keep (p - centre) / size between the box's corners: x >= low and -x >= -high.
        const double low = (box.min[a] - centre[a]) / size;
        const double high = (box.max[a] - centre[a]) / size;
        // OpenGL keeps points where the plane's equation is at least 0. With low = -0.5 and high =
        // 0.75 on x, the planes are x + 0.5 >= 0 and -x + 0.75 >= 0.
        GLdouble lower[4] = {0, 0, 0, -low};
        GLdouble upper[4] = {0, 0, 0, high};
        lower[a] = 1.0;
        upper[a] = -1.0;
        glClipPlane(GL_CLIP_PLANE0 + 2 * a, lower);
        glClipPlane(GL_CLIP_PLANE0 + 2 * a + 1, upper);
        glEnable(GL_CLIP_PLANE0 + 2 * a);
        glEnable(GL_CLIP_PLANE0 + 2 * a + 1);
    }
}

void endPreviewClip() {
    for (int k = 0; k < 6; ++k)
        glDisable(GL_CLIP_PLANE0 + k);
}

} // namespace orvenna
