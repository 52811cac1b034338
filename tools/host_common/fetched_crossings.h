#pragma once

#include <cstdint>
#include <optional>

#include "designer_library.h"

namespace orvenna {

// The number of pairs of faces that cross one another (selfIntersectingFacePairs) in
// the mesh that the latest FetchMesh put into the library's buffers; the buffers are
// left as they are. Nothing when the library lacks the entry points that copy them.
std::optional<std::int64_t> countFetchedCrossings(const OptionalDesignerApi& api);

} // namespace orvenna
