/*
 * Builds the whole document in one string, in the order asset, geometry, visual scene, scene. The
 * geometry part writes its sources first, then a vertices element that ties them together, and
 * last the polylist, which refers to that element by id. Since positions, normals and colours all
 * hang on the vertices element, one index per face corner selects all of them. The ids are fixed
 * text repeated across the helpers, so a renamed id must change wherever it is referenced.
 */
#include "export/collada_export.h"

#include "export/export_common.h"

namespace orvenna {

namespace {

// One <source> of three floats per vertex with the given parameter names.
void appendSource(std::string& out, const std::string& id, const std::vector<Vec3>& values, const char* names[3]) {
    // The array's count is in floats and the accessor's count below is in vertices: 8 vertices
    // give 24 and 8, joined by the stride of 3.
    out += "        <source id=\"" + id + "\">\n          <float_array id=\"" + id + "-array\" count=\"";
    appendInteger(out, static_cast<long long>(3 * values.size()));
    out += "\">";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ' ';
        appendFloat(out, values[i].x);
        out += ' ';
        appendFloat(out, values[i].y);
        out += ' ';
        appendFloat(out, values[i].z);
    }
    out += "</float_array>\n          <technique_common>\n            <accessor source=\"#" + id +
           "-array\" count=\"";
    appendInteger(out, static_cast<long long>(values.size()));
    out += "\" stride=\"3\">\n";
    for (int k = 0; k < 3; ++k) {
        out += "              <param name=\"";
        out += names[k];
        out += "\" type=\"float\"/>\n";
    }
    out += "            </accessor>\n          </technique_common>\n        </source>\n";
}

// Each face adds its corner count straight to out and its indices to a separate string, because
// the p element may only follow the finished vcount. Two triangles and one quad give a count of 3,
// a vcount of "3 3 4" and 10 indices. Both lists run through triangles first and quads second; a
// different order in one would pair faces with the wrong indices.
void appendPolylist(std::string& out, const DisplayMesh& mesh) {
    out += "        <polylist count=\"";
    appendInteger(out, static_cast<long long>(faceCount(mesh)));
    out += "\">\n          <input semantic=\"VERTEX\" source=\"#orvenna-mesh-vertices\" offset=\"0\"/>\n"
           "          <vcount>";
    std::string indices;
    bool first = true;
    const auto appendIndex = [&](std::int32_t index) {
        if (!first) indices += ' ';
        first = false;
        appendInteger(indices, index);
    };
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
        out += i == 0 ? "3" : " 3";
        appendIndex(mesh.triangles[i].a);
        appendIndex(mesh.triangles[i].b);
        appendIndex(mesh.triangles[i].c);
    }
    for (std::size_t i = 0; i < mesh.quads.size(); ++i) {
        // A quad goes without a leading space only when it opens the list, that is, when no
        // triangle came before it.
        out += (i == 0 && mesh.triangles.empty()) ? "4" : " 4";
        for (int k = 0; k < 4; ++k) appendIndex(mesh.quads[i][k]);
    }
    out += "</vcount>\n          <p>" + indices + "</p>\n        </polylist>\n";
}

} // namespace

std::string colladaText(const DisplayMesh& mesh, bool zUp, const std::string& author, const std::string& timestamp) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                      "  <asset>\n    <contributor>\n";
    // Caller text is escaped before it enters the markup, so an ampersand or angle bracket in it
    // cannot break the document.
    if (!author.empty()) out += "      <author>" + xmlEscaped(author) + "</author>\n";
    out += "      <authoring_tool>Orvenna Designer</authoring_tool>\n    </contributor>\n";
    out += "    <created>" + xmlEscaped(timestamp) + "</created>\n";
    out += "    <modified>" + xmlEscaped(timestamp) + "</modified>\n";
    out += zUp ? "    <up_axis>Z_UP</up_axis>\n" : "    <up_axis>Y_UP</up_axis>\n";
    out += "  </asset>\n";

    // Also decides further down whether the scene node instances the geometry, so the node never
    // points at an id that was not written.
    const bool hasFaces = faceCount(mesh) > 0;
    if (hasFaces) {
        // Works on a copy, so the mesh keeps its own axes. Normals take the same rotation as
        // positions, which keeps them perpendicular to the turned faces.
        const auto turned = [zUp](const std::vector<Vec3>& values) {
            std::vector<Vec3> result = values;
            if (zUp) {
                for (Vec3& v : result) v = turnedToZUp(v);
            }
            return result;
        };
        const bool normals = hasVertexNormals(mesh);
        const bool colours = hasVertexColours(mesh);
        const char* xyz[3] = {"X", "Y", "Z"};
        const char* rgb[3] = {"R", "G", "B"};

        out += "  <library_geometries>\n    <geometry id=\"orvenna-mesh\" name=\"orvenna-mesh\">\n      <mesh>\n";
        appendSource(out, "orvenna-mesh-positions", turned(mesh.positions), xyz);
        if (normals) appendSource(out, "orvenna-mesh-normals", turned(mesh.vertexNormals), xyz);
        if (colours) {
            std::vector<Vec3> values;
            values.reserve(mesh.positions.size());
            for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
                // Components are clamped to a byte before scaling, so the result stays within 0 to
                // 1: 51 gives 0.2, and both 255 and 300 give 1.
                values.emplace_back(colourByte(mesh.red[i]) / 255.0, colourByte(mesh.green[i]) / 255.0,
                                    colourByte(mesh.blue[i]) / 255.0);
            }
            appendSource(out, "orvenna-mesh-colors", values, rgb);
        }
        out += "        <vertices id=\"orvenna-mesh-vertices\">\n"
               "          <input semantic=\"POSITION\" source=\"#orvenna-mesh-positions\"/>\n";
        // The same flags that decided whether the sources were written decide the inputs, so no
        // input names an absent source.
        if (normals) out += "          <input semantic=\"NORMAL\" source=\"#orvenna-mesh-normals\"/>\n";
        if (colours) out += "          <input semantic=\"COLOR\" source=\"#orvenna-mesh-colors\"/>\n";
        out += "        </vertices>\n";
        appendPolylist(out, mesh);
        out += "      </mesh>\n    </geometry>\n  </library_geometries>\n";
    }
    out += "  <library_visual_scenes>\n    <visual_scene id=\"orvenna-scene\" name=\"orvenna-scene\">\n";
    if (hasFaces) {
        out += "      <node id=\"orvenna-node\" name=\"orvenna-node\">\n"
               "        <instance_geometry url=\"#orvenna-mesh\"/>\n      </node>\n";
    } else {
        out += "      <node id=\"orvenna-node\" name=\"orvenna-node\"/>\n";
    }
    out += "    </visual_scene>\n  </library_visual_scenes>\n"
           "  <scene>\n    <instance_visual_scene url=\"#orvenna-scene\"/>\n  </scene>\n</COLLADA>\n";
    return out;
}

} // namespace orvenna
