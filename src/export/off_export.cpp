/*
 * Writes the counts, then the vertices, then the faces, so that a reader knows from the second
 * line how many lines of each kind follow.
 */
#include "export/off_export.h"

#include "export/export_common.h"

namespace orvenna {

std::string offText(const DisplayMesh& mesh) {
    std::string out = "OFF\n";
    appendInteger(out, static_cast<long long>(mesh.positions.size()));
    out += ' ';
    // Must equal the number of lines the two face loops write; a quad counts as one face.
    appendInteger(out, static_cast<long long>(faceCount(mesh)));
    out += " 0\n";
    for (const Vec3& p : mesh.positions) {
        appendFloat(out, p.x);
        out += ' ';
        appendFloat(out, p.y);
        out += ' ';
        appendFloat(out, p.z);
        out += '\n';
    }
    for (const Triangle& t : mesh.triangles) {
        out += '3';
        // Indices go out unchanged, since OFF counts vertices from 0 like the mesh.
        for (const std::int32_t index : {t.a, t.b, t.c}) {
            out += ' ';
            appendInteger(out, index);
        }
        out += '\n';
    }
    for (const Quad& q : mesh.quads) {
        out += '4';
        for (int k = 0; k < 4; ++k) {
            out += ' ';
            appendInteger(out, q[k]);
        }
        out += '\n';
    }
    return out;
}

} // namespace orvenna
