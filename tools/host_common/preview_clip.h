#pragma once

#include <array>

#include "designer_library.h"
#include "view_fit.h"

namespace orvenna {

// The box, in the scene's coordinates (each group's transform applied), of every
// stroke that is not carved out (mode subtract): in the preview the library draws a
// carving stroke's own surface (a traced hole's is a prism through its region), but
// carving only takes away, so nothing of the model lies outside this box. Invalid
// when the scene is built (its surfaces are already carved) or when no stroke adds
// to the model. A stroke's box is its surface's own (the library's box of it, grown by
// 1.1, shrunk back to 1.01 times the surface's) unless it has a mirror twin. Selects each stroke to read its bounds and mode, then the current
// group and stroke again; the library's error flag is clear afterwards.
BoundsBox previewClipBox(const DesignerApi& api);

// Limits what OpenGL draws next to box (OpenGL's user clip planes 0 to 5), given in
// the scene's coordinates while the library draws a point p at (p - centre) / size
// under the current modelview matrix, which must be set: the planes are taken in its
// frame. Nothing is limited for an invalid box. endPreviewClip turns the planes off.
void beginPreviewClip(const BoundsBox& box, const std::array<double, 3>& centre, double size);
void endPreviewClip();

} // namespace orvenna
