/*
 * Writes the drawing as a flat run of group code and value pairs, one item per line, through the
 * appendGroup overloads. dxfText lays down the header, then the tables, then the entities, and
 * goes over the faces twice because the extents come before the faces they enclose. Mesh indices
 * are used without a range check, so each must name an existing vertex.
 */
#include "export/dxf_export.h"

#include "export/export_common.h"
#include "geometry/box3.h"

namespace orvenna {

namespace {

void appendGroup(std::string& out, int code, const char* value) {
    appendInteger(out, code);
    out += '\n';
    out += value;
    out += '\n';
}

void appendGroup(std::string& out, int code, double value) {
    appendInteger(out, code);
    out += '\n';
    appendFloat(out, value);
    out += '\n';
}

void appendGroup(std::string& out, int code, int value) {
    appendInteger(out, code);
    out += '\n';
    appendInteger(out, value);
    out += '\n';
}

// A point as the group codes base + 0, base + 10 and base + 20 (x, y, z).
void appendPoint(std::string& out, int base, const Vec3& p) {
    appendGroup(out, base, p.x);
    appendGroup(out, base + 10, p.y);
    appendGroup(out, base + 20, p.z);
}

// Fills four corners whatever the count: for a triangle, k = 3 falls back to corners[2]. Corner k
// uses base 10 + k, so the second corner is written under the codes 11, 21 and 31.
void appendFace(std::string& out, const DisplayMesh& mesh, const std::int32_t* corners, int count) {
    appendGroup(out, 0, "3DFACE");
    appendGroup(out, 8, "0");
    for (int k = 0; k < 4; ++k) {
        const std::int32_t index = corners[k < count ? k : count - 1];
        appendPoint(out, 10 + k, turnedToZUp(mesh.positions[index]));
    }
}

// Declares the line type and the layer that the rest relies on: layer "0" names CONTINUOUS, and
// appendFace puts each face on layer "0".
void appendTables(std::string& out) {
    appendGroup(out, 0, "SECTION");
    appendGroup(out, 2, "TABLES");
    appendGroup(out, 0, "TABLE");
    appendGroup(out, 2, "LTYPE");
    appendGroup(out, 70, 1);
    appendGroup(out, 0, "LTYPE");
    appendGroup(out, 2, "CONTINUOUS");
    appendGroup(out, 70, 0);
    appendGroup(out, 3, "Solid line");
    appendGroup(out, 72, 65);
    appendGroup(out, 73, 0);
    appendGroup(out, 40, 0.0);
    appendGroup(out, 0, "ENDTAB");
    appendGroup(out, 0, "TABLE");
    appendGroup(out, 2, "LAYER");
    appendGroup(out, 70, 1);
    appendGroup(out, 0, "LAYER");
    appendGroup(out, 2, "0");
    appendGroup(out, 70, 0);
    appendGroup(out, 62, 7);
    appendGroup(out, 6, "CONTINUOUS");
    appendGroup(out, 0, "ENDTAB");
    appendGroup(out, 0, "ENDSEC");
}

} // namespace

std::string dxfText(const DisplayMesh& mesh) {
    std::string out;
    appendGroup(out, 0, "SECTION");
    appendGroup(out, 2, "HEADER");
    appendGroup(out, 9, "$ACADVER");
    appendGroup(out, 1, "AC1009");
    if (faceCount(mesh) > 0) {
        // Only corners of faces are added, in turned coordinates, so a vertex that no face uses
        // does not widen the extents. Without faces there is nothing to enclose and both variables
        // are left out.
        Box3 extents;
        for (const Triangle& t : mesh.triangles) {
            for (const std::int32_t index : {t.a, t.b, t.c}) extents.addPoint(turnedToZUp(mesh.positions[index]));
        }
        for (const Quad& q : mesh.quads) {
            for (int k = 0; k < 4; ++k) extents.addPoint(turnedToZUp(mesh.positions[q[k]]));
        }
        appendGroup(out, 9, "$EXTMIN");
        appendPoint(out, 10, extents.min);
        appendGroup(out, 9, "$EXTMAX");
        appendPoint(out, 10, extents.max);
    }
    appendGroup(out, 0, "ENDSEC");
    appendTables(out);
    appendGroup(out, 0, "SECTION");
    appendGroup(out, 2, "ENTITIES");
    for (const Triangle& t : mesh.triangles) {
        const std::int32_t corners[3] = {t.a, t.b, t.c};
        appendFace(out, mesh, corners, 3);
    }
    for (const Quad& q : mesh.quads) appendFace(out, mesh, q.v, 4);
    appendGroup(out, 0, "ENDSEC");
    appendGroup(out, 0, "EOF");
    return out;
}

} // namespace orvenna
