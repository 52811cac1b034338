/*
 * Writes a text header that declares the layout, then the vertices and faces in that layout, as
 * text or as packed bytes. The header is the only guide a reader has, so the properties it lists
 * and the values the vertex loop appends must keep the same order and the same conditions. The
 * append helpers take the binary flag, so both forms share one path through the mesh.
 */
#include "export/ply_export.h"

#include "export/export_common.h"

namespace orvenna {

namespace {

// The text form puts a blank before each value, so that further values can follow on the same
// line; plyContent removes the first one.
void appendVector(std::string& out, const Vec3& v, bool binary) {
    if (binary) {
        appendFloat32(out, static_cast<float>(v.x));
        appendFloat32(out, static_cast<float>(v.y));
        appendFloat32(out, static_cast<float>(v.z));
        return;
    }
    out += ' ';
    appendFloat(out, v.x);
    out += ' ';
    appendFloat(out, v.y);
    out += ' ';
    appendFloat(out, v.z);
}

void appendByte(std::string& out, std::uint8_t value, bool binary) {
    if (binary) {
        out += static_cast<char>(value);
    } else {
        out += ' ';
        appendInteger(out, value);
    }
}

// The count is one byte in binary, matching the uchar in the header, and each index 4 bytes: 13
// bytes for a triangle, 17 for a quad. Nothing separates binary faces.
void appendFace(std::string& out, const std::int32_t* corners, int count, bool binary) {
    if (binary) {
        out += static_cast<char>(count);
        for (int k = 0; k < count; ++k) appendUint32(out, static_cast<std::uint32_t>(corners[k]));
        return;
    }
    appendInteger(out, count);
    for (int k = 0; k < count; ++k) {
        out += ' ';
        appendInteger(out, corners[k]);
    }
    out += '\n';
}

} // namespace

std::string plyContent(const DisplayMesh& mesh, bool binary, bool withNormals, const std::string& comment) {
    const bool normals = withNormals && hasVertexNormals(mesh);
    const bool colours = hasVertexColours(mesh);
    std::string out = "ply\n";
    out += binary ? "format binary_little_endian 1.0\n" : "format ascii 1.0\n";
    out += "comment Orvenna Designer\n";
    // The header is read line by line, so a line break inside the comment would start a bogus
    // header line.
    if (!comment.empty()) out += "comment " + singleLine(comment) + "\n";
    out += "element vertex ";
    appendInteger(out, static_cast<long long>(mesh.positions.size()));
    out += "\nproperty float x\nproperty float y\nproperty float z\n";
    if (normals) out += "property float nx\nproperty float ny\nproperty float nz\n";
    if (colours) out += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    out += "element face ";
    appendInteger(out, static_cast<long long>(faceCount(mesh)));
    // Binary data begins right after this last line break, so nothing may be added behind it.
    out += "\nproperty list uchar int vertex_indices\nend_header\n";

    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        // Remembers where the vertex begins, for the text form. A binary vertex has 12 bytes, 24
        // with normals, and 3 more with colours.
        const std::size_t start = out.size();
        appendVector(out, mesh.positions[i], binary);
        if (normals) appendVector(out, mesh.vertexNormals[i], binary);
        if (colours) {
            appendByte(out, colourByte(mesh.red[i]), binary);
            appendByte(out, colourByte(mesh.green[i]), binary);
            appendByte(out, colourByte(mesh.blue[i]), binary);
        }
        if (!binary) {
            out.erase(start, 1); // no space before the first value of a line
            out += '\n';
        }
    }
    for (const Triangle& t : mesh.triangles) {
        const std::int32_t corners[3] = {t.a, t.b, t.c};
        appendFace(out, corners, 3, binary);
    }
    for (const Quad& q : mesh.quads) appendFace(out, q.v, 4, binary);
    return out;
}

} // namespace orvenna
