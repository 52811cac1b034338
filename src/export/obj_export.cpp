/*
 * Writes the mesh as OBJ lines in a fixed order: name, positions, normals, faces. Positions and
 * normals are numbered separately by their order in the file, so both loops must keep the mesh's
 * own vertex order for the indices in appendCorner to hold. Quads stay whole.
 */
#include "export/obj_export.h"

#include "export/export_common.h"

namespace orvenna {

namespace {

// Normals belong to vertices, so one number serves for both: index 0 gives "1", or "1//1" with
// normals. Widening before the addition keeps the largest 32-bit index from overflowing.
void appendCorner(std::string& out, std::int32_t index, bool withNormals) {
    out += ' ';
    appendInteger(out, static_cast<long long>(index) + 1);
    if (withNormals) {
        out += "//";
        appendInteger(out, static_cast<long long>(index) + 1);
    }
}

// The name as one token: readers differ in how much of an "o" line after the first
// blank they keep, so blanks and line breaks become underscores.
std::string objectToken(const std::string& name) {
    // Characters are replaced one for one, so "my  part" with two blanks becomes "my__part".
    std::string token = name;
    for (char& c : token) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') c = '_';
    }
    return token;
}

} // namespace

std::string objText(const DisplayMesh& mesh, bool withNormals, bool withColours, const std::string& objectName) {
    // Asking for normals or colours that the mesh lacks is no error; they are left out.
    const bool normals = withNormals && hasVertexNormals(mesh);
    const bool colours = withColours && hasVertexColours(mesh);
    std::string out = "# Orvenna Designer\n";
    if (!objectName.empty()) out += "o " + objectToken(objectName) + "\n";
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vec3& p = mesh.positions[i];
        out += "v ";
        appendFloat(out, p.x);
        out += ' ';
        appendFloat(out, p.y);
        out += ' ';
        appendFloat(out, p.z);
        if (colours) {
            out += ' ';
            // Scaled only, not turned linear: 51 is written as 0.2 and 255 as 1.
            appendFloat(out, colourByte(mesh.red[i]) / 255.0);
            out += ' ';
            appendFloat(out, colourByte(mesh.green[i]) / 255.0);
            out += ' ';
            appendFloat(out, colourByte(mesh.blue[i]) / 255.0);
        }
        out += '\n';
    }
    if (normals) {
        for (const Vec3& n : mesh.vertexNormals) {
            out += "vn ";
            appendFloat(out, n.x);
            out += ' ';
            appendFloat(out, n.y);
            out += ' ';
            appendFloat(out, n.z);
            out += '\n';
        }
    }
    for (const Triangle& t : mesh.triangles) {
        out += 'f';
        appendCorner(out, t.a, normals);
        appendCorner(out, t.b, normals);
        appendCorner(out, t.c, normals);
        out += '\n';
    }
    for (const Quad& q : mesh.quads) {
        out += 'f';
        for (int k = 0; k < 4; ++k) appendCorner(out, q[k], normals);
        out += '\n';
    }
    return out;
}

} // namespace orvenna
