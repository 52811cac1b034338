#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/vec3.h"
#include "mesh/display_mesh.h"
#include "mesh/tri_mesh.h"

namespace orvenna {

// True when the mesh has vertices and red, green and blue each hold one entry per
// vertex: only then do the exporters write colours.
bool hasVertexColours(const DisplayMesh& mesh);

// True when the mesh has vertices and one vertex normal per vertex.
bool hasVertexNormals(const DisplayMesh& mesh);

// True when every triangle and quad index names a vertex of the mesh. The exporters
// refuse a mesh that breaks this rather than read outside its positions.
bool faceIndicesValid(const DisplayMesh& mesh);

// Number of faces: triangles plus quads.
std::size_t faceCount(const DisplayMesh& mesh);

// The triangles of the mesh in order, then every quad (0, 1, 2, 3) as the two
// triangles (0, 1, 2) and (0, 2, 3), for formats that hold triangles only.
std::vector<Triangle> splitIntoTriangles(const DisplayMesh& mesh);

// A y-up point or direction turned into a z-up frame: (x, y, z) -> (x, -z, y).
// This is a rotation, so the winding of faces keeps its meaning.
inline Vec3 turnedToZUp(const Vec3& p) { return {p.x, -p.z, p.y}; }

// A colour component clamped to 0..255, the byte the formats hold.
std::uint8_t colourByte(std::int32_t component);

// A coordinate as the shortest decimal text that reads back to the same 32-bit
// float (the precision the model crosses the interface with). Always '.' as the
// decimal point, whatever the locale.
std::string floatText(double value);

// Appends floatText(value) to out.
void appendFloat(std::string& out, double value);

// Appends a non-negative integer in decimal.
void appendInteger(std::string& out, long long value);

// Text for a one-line XML attribute or element: & < > " ' become entities; tabs, line
// breaks and the characters that XML 1.0 does not allow become spaces; byte sequences
// that are not UTF-8 become U+FFFD.
std::string xmlEscaped(const std::string& text);

// The text with every carriage return and line feed replaced by a space, for a
// one-line field of a text format.
std::string singleLine(const std::string& text);

// Little-endian binary appends for the binary formats.
void appendUint16(std::string& out, std::uint16_t value);
void appendUint32(std::string& out, std::uint32_t value);
void appendFloat32(std::string& out, float value);

} // namespace orvenna
