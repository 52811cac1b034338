#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/vec3.h"
#include "maps/raster_map.h"

namespace orvenna {

// Diagnostic writers of VRML 1.0 text, for looking at intermediate results in a VRML
// viewer. Numbers are written as "%g" with '.' as the decimal point whatever the
// host's locale, indices as decimal integers. Nothing in the library calls them.

// Writes the working mesh (the adjacency mesh) with its remaining triangles and its
// quads: renumbers the vertices that a face or quad uses (renumberUsedVertices), then
// writes those vertices in index order and the faces in list order followed by the
// quads, by their output numbers. Replaces the file at path. Throws std::system_error
// when the file cannot be opened (nothing is written) or a write fails.
void writeMeshVrml(const std::string& path);

// Writes raster as a height field over the unit square: point (x / W, y / H,
// 10 * pixel) for every pixel, row by row, and one quad per 2 x 2 block of pixels.
// A lazy raster writes its default height. Replaces the file at path. Returns false
// when the file cannot be opened (nothing is written) or a write fails.
bool writeRasterVrml(const RasterMap& raster, const std::string& path);

// Writes three closed polylines joined by rungs: point 3i is a[i], 3i + 1 is b[i],
// 3i + 2 is c[i] with its height replaced by 0.01; lines are the rungs (a[i], b[i]),
// then the three loops. The file is polylineVrmlPath(). Writes nothing and returns
// true while diagnosticSwitch() is -1, which it is from load on unless a test changes
// it. Returns false (writing nothing) when b or c is shorter than a or the file cannot
// be opened, and false when a write fails.
bool writePolylinesVrml(const std::vector<Vec3>& a, const std::vector<Vec3>& b, const std::vector<Vec3>& c);

// The fixed file of writePolylinesVrml: "C:\Temp\polylines.wrl" on Windows; elsewhere
// polylines.wrl in $TMPDIR, or in /tmp when TMPDIR is unset or empty. On POSIX a
// symbolic link at that name is refused and a new file gets mode 0600.
std::string polylineVrmlPath();

// The switch that enables writePolylinesVrml (any value other than -1). It is -1 when
// the library is loaded and nothing in the library changes it; tests set it.
std::int32_t diagnosticSwitch();
void setDiagnosticSwitch(std::int32_t value);

} // namespace orvenna
