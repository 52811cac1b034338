#pragma once

#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// Where dumpTriangles writes: "C:\Temp\su.txt" on Windows; elsewhere su.txt in
// $TMPDIR, or in /tmp when TMPDIR is unset or empty.
std::string triangleDumpPath();

// Writes one line per triangle, "%g %g %g 0 0 " for each corner as (100x, -100z, 100y)
// (the mesh's y axis becomes the file's z axis). Creates the folder when missing and
// replaces an existing file. On POSIX a symbolic link at the file's name is refused
// and a new file gets mode 0600. Returns false when the file cannot be opened or written.
bool dumpTriangles(const DisplayMesh& mesh);

// The same into a given file (used by dumpTriangles and by tests).
bool dumpTrianglesTo(const DisplayMesh& mesh, const std::string& folder, const std::string& path);

} // namespace orvenna
