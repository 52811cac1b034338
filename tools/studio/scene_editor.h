#pragma once

#include <string>

#include "designer_library.h"
#include "document.h"

namespace orvenna {

// The one place where the studio's edits reach the library: each function changes the
// library through its commands and the document alike, so that they keep holding the
// same scene.

// What applying an edit came to.
struct EditResult {
    bool changed = true; // false: the library made no solid of an added stroke, and nothing changed
    std::string failure; // "" when it worked, else what went wrong, in words
};

// Applies edit to the library and to doc and makes the edited stroke (or group)
// current. When the library sets its error flag the document follows what the
// library did, and the result says so. Strokes added together (AddStrokesEdit) are
// added all or none: when the library makes no solid of one, the others are taken
// out again and nothing changed.
EditResult applyEdit(const DesignerApi& api, StudioDocument& doc, const Edit& edit);

// Makes the group current (with the stroke the library keeps current in it).
void selectGroup(const DesignerApi& api, StudioDocument& doc, std::int32_t group);

// Makes the stroke (1-based; 0 = before the first) of the group current in the
// library and in doc; out-of-range values are kept in range.
void selectStroke(const DesignerApi& api, StudioDocument& doc, std::int32_t group, std::int32_t stroke);

// After buildSketch: doc holds sketch, every stroke's settings filled in from what the
// library made of them, and the library's current group and stroke.
void adoptLoadedSketch(const DesignerApi& api, StudioDocument& doc, const Sketch& sketch);

// The current stroke's settings as the library holds them (mode, colour, depth offset
// and scale, tilt, thickness, mirror, relief factors), on top of base (its points,
// orientation and painted dabs).
SketchStroke settingsFromLibrary(const DesignerApi& api, const SketchStroke& base);

} // namespace orvenna
