#pragma once

#include <string>

namespace orvenna {

// Reads a triangle mesh in the OFF text format into the working mesh, adding to what
// it holds (call it on an empty mesh so that file vertex i becomes vertex i). Layout:
// three characters skipped unread (the keyword), the vertex, face and edge counts
// ("%d"; the edge count is ignored), x y z per vertex ("%f", single precision), then
// per face a corner count that must be 3 and three vertex indices ("%d"). A count or
// number that cannot be read is 0.
// Returns false when the file is not a regular file (a folder, a FIFO or a device is
// never opened) or cannot be opened, when a face's corner count is not 3,
// when a face index is negative or not below the working mesh's vertex count, and when
// the file can yield no further number before its last vertex (it is not padded with
// zero vertices); what was added before the failure stays. Anything after the last
// face is ignored. Allocation failures propagate as exceptions; the file is closed on
// every path.
bool importOff(const std::string& path);

} // namespace orvenna
