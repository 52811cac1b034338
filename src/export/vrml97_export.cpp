/*
 * Writes a display mesh as one indexed face set, appended piece by piece to a single string:
 * header, points, optional colours, optional normals, then the faces. Colours and normals are
 * listed in vertex order, so the coordIndex runs select them too and no separate index lists are
 * written.
 */
#include "export/vrml97_export.h"

#include "export/export_common.h"

namespace orvenna {

namespace {

void appendTriple(std::string& out, double x, double y, double z) {
    appendFloat(out, x);
    out += ' ';
    appendFloat(out, y);
    out += ' ';
    appendFloat(out, z);
}

} // namespace

std::string vrml97Text(const DisplayMesh& mesh) {
    std::string out = "#VRML V2.0 utf8\n# Orvenna Designer\n";
    if (faceCount(mesh) == 0) return out;

    out += "Shape {\n  appearance Appearance { material Material { } }\n";
    out += "  geometry IndexedFaceSet {\n    solid FALSE\n    ccw TRUE\n";
    out += "    coord Coordinate {\n      point [\n";
    for (const Vec3& p : mesh.positions) {
        out += "        ";
        appendTriple(out, p.x, p.y, p.z);
        out += ",\n";
    }
    out += "      ]\n    }\n";
    if (hasVertexColours(mesh)) {
        out += "    colorPerVertex TRUE\n    color Color {\n      color [\n";
        // The loop runs over the positions to give one colour per point, so red, green and blue
        // must be at least as long; hasVertexColours is relied on for that.
        for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
            out += "        ";
            // Channels pass through a byte first, so the output is a multiple of 1/255: byte 51
            // gives 0.2.
            appendTriple(out, colourByte(mesh.red[i]) / 255.0, colourByte(mesh.green[i]) / 255.0,
                         colourByte(mesh.blue[i]) / 255.0);
            out += ",\n";
        }
        out += "      ]\n    }\n";
    }
    if (hasVertexNormals(mesh)) {
        out += "    normalPerVertex TRUE\n    normal Normal {\n      vector [\n";
        for (const Vec3& n : mesh.vertexNormals) {
            out += "        ";
            appendTriple(out, n.x, n.y, n.z);
            out += ",\n";
        }
        out += "      ]\n    }\n";
    }
    out += "    coordIndex [\n";
    for (const Triangle& t : mesh.triangles) {
        out += "      ";
        for (const std::int32_t index : {t.a, t.b, t.c}) {
            appendInteger(out, index);
            out += ", ";
        }
        // Triangle (0, 1, 2) becomes "0, 1, 2, -1,"; VRML reads commas as white space, so the
        // trailing one is harmless.
        out += "-1,\n";
    }
    for (const Quad& q : mesh.quads) {
        out += "      ";
        for (int k = 0; k < 4; ++k) {
            appendInteger(out, q[k]);
            out += ", ";
        }
        out += "-1,\n";
    }
    out += "    ]\n  }\n}\n";
    return out;
}

} // namespace orvenna
