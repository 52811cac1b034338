/*
 * Writes a display mesh as an X3D scene, built front to back in one string. The face indices come
 * first because they are an attribute of the IndexedFaceSet tag, while points, colours and normals
 * follow as child elements. Those lists share the vertex order, so one index list serves all of
 * them. The scene wrapper is written even when there are no faces.
 */
#include "export/x3d_export.h"

#include "export/export_common.h"

namespace orvenna {

namespace {

// Writes a flat list with single spaces between numbers and none at either end, ready to sit
// inside an attribute; an empty vector adds nothing.
void appendTriples(std::string& out, const std::vector<Vec3>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ' ';
        appendFloat(out, values[i].x);
        out += ' ';
        appendFloat(out, values[i].y);
        out += ' ';
        appendFloat(out, values[i].z);
    }
}

} // namespace

std::string x3dText(const DisplayMesh& mesh) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<X3D profile=\"Interchange\" version=\"3.3\" "
                      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xsd:noNamespaceSchemaLocation=\"http://www.web3d.org/specifications/x3d-3.3.xsd\">\n"
                      "  <head>\n    <meta name=\"generator\" content=\"Orvenna Designer\"/>\n  </head>\n"
                      "  <Scene>\n";
    if (faceCount(mesh) > 0) {
        const bool colours = hasVertexColours(mesh);
        const bool normals = hasVertexNormals(mesh);
        out += "    <Shape>\n      <Appearance>\n        <Material/>\n      </Appearance>\n";
        out += "      <IndexedFaceSet solid=\"false\" ccw=\"true\"";
        if (colours) out += " colorPerVertex=\"true\"";
        if (normals) out += " normalPerVertex=\"true\"";
        out += " coordIndex=\"";
        bool first = true;
        // The separator goes before every index but the first, across both face loops, so
        // triangles (0, 1, 2) and (0, 2, 3) give "0 1 2 -1 0 2 3 -1".
        const auto appendIndex = [&](std::int32_t index) {
            if (!first) out += ' ';
            first = false;
            appendInteger(out, index);
        };
        for (const Triangle& t : mesh.triangles) {
            for (const std::int32_t index : {t.a, t.b, t.c, -1}) appendIndex(index);
        }
        for (const Quad& q : mesh.quads) {
            for (int k = 0; k < 4; ++k) appendIndex(q[k]);
            appendIndex(-1);
        }
        // This closes the coordIndex attribute and the opening tag together, so any further
        // attribute of the face set has to be written above.
        out += "\">\n        <Coordinate point=\"";
        appendTriples(out, mesh.positions);
        out += "\"/>\n";
        if (colours) {
            // Colours are gathered as Vec3 values (x red, y green, z blue) only so that
            // appendTriples can write them; the copy costs one Vec3 per vertex.
            std::vector<Vec3> rgb;
            rgb.reserve(mesh.positions.size());
            for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
                rgb.emplace_back(colourByte(mesh.red[i]) / 255.0, colourByte(mesh.green[i]) / 255.0,
                                 colourByte(mesh.blue[i]) / 255.0);
            }
            out += "        <Color color=\"";
            appendTriples(out, rgb);
            out += "\"/>\n";
        }
        if (normals) {
            out += "        <Normal vector=\"";
            appendTriples(out, mesh.vertexNormals);
            out += "\"/>\n";
        }
        out += "      </IndexedFaceSet>\n    </Shape>\n";
    }
    out += "  </Scene>\n</X3D>\n";
    return out;
}

} // namespace orvenna
