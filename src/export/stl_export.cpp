/*
 * Writes the mesh as separate facets, each with its own normal and three corners, since STL has no
 * shared vertices. Quads are split first, so the count in the binary header is that of the
 * triangles. Both forms use the same loop, and the corners are turned to z-up before the normal is
 * taken, so that it fits the corners in the file.
 */
#include "export/stl_export.h"

#include <cstring>

#include "export/export_common.h"

namespace orvenna {

namespace {

constexpr const char* kSolidName = "orvenna";
// The 80-byte header of a binary file must not begin with "solid", or readers take
// the file for ASCII.
constexpr const char* kBinaryHeader = "Orvenna Designer binary STL";

void appendAsciiVector(std::string& out, const Vec3& v) {
    appendFloat(out, v.x);
    out += ' ';
    appendFloat(out, v.y);
    out += ' ';
    appendFloat(out, v.z);
}

} // namespace

std::string stlContent(const DisplayMesh& mesh, bool binary) {
    const std::vector<Triangle> facets = splitIntoTriangles(mesh);
    std::string out;
    if (binary) {
        // Zeros fill what the 27 characters of the text leave of the 80 bytes; the terminator is
        // not copied.
        out.assign(80, '\0');
        std::memcpy(out.data(), kBinaryHeader, std::strlen(kBinaryHeader));
        appendUint32(out, static_cast<std::uint32_t>(facets.size()));
        // 80 bytes of header and 4 of count, then 50 a facet: twelve floats and a 2-byte field. A
        // single quad gives 184 bytes.
        out.reserve(84 + 50 * facets.size());
    } else {
        out = std::string("solid ") + kSolidName + "\n";
    }
    for (const Triangle& t : facets) {
        const Vec3 a = turnedToZUp(mesh.positions[t.a]);
        const Vec3 b = turnedToZUp(mesh.positions[t.b]);
        const Vec3 c = turnedToZUp(mesh.positions[t.c]);
        // The turn is a rotation, not a mirroring, so the corner order still gives the side the
        // face had in the model.
        const Vec3 normal = normalized(cross(b - a, c - a));
        if (binary) {
            // The normal comes first, as the binary layout demands.
            for (const Vec3& v : {normal, a, b, c}) {
                appendFloat32(out, static_cast<float>(v.x));
                appendFloat32(out, static_cast<float>(v.y));
                appendFloat32(out, static_cast<float>(v.z));
            }
            appendUint16(out, 0); // attribute byte count
            continue;
        }
        out += "  facet normal ";
        appendAsciiVector(out, normal);
        out += "\n    outer loop\n";
        for (const Vec3& v : {a, b, c}) {
            out += "      vertex ";
            appendAsciiVector(out, v);
            out += '\n';
        }
        out += "    endloop\n  endfacet\n";
    }
    if (!binary) out += std::string("endsolid ") + kSolidName + "\n";
    return out;
}

} // namespace orvenna
