#pragma once

#include <string>

#include "designer_library.h"

namespace orvenna {

// When reason (the library's reason for a failure) names the work limit: reason
// followed by which stroke makes the largest lattice (a stroke is built over the box
// of the model before it and its own) and the setting that makes it large, as "; the
// largest lattice is stroke S of group G's (with the model before it), X x Y x Z
// nodes at resolution R: its depth scale D and thickness T make it deep (E)" (when it
// made the box deeper), or "its size W x H x D at the resolution makes it large", or
// "; stroke S of group G cannot be built at resolution R: its outline is too large
// for the resolution".
// Strokes are numbered as the hosts list them: strokes from 1, groups from
// firstGroup (0 in orvenna, 1 in the studio). Reads
// each stroke's bounds, depth scale and thickness through the library (selecting each
// stroke, then the current group and stroke again); any other reason comes back
// unchanged. The library's error flag is clear afterwards.
std::string withLargestStroke(const DesignerApi& api, const std::string& reason, int firstGroup = 0);

} // namespace orvenna
