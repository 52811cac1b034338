/*
 * Builds a 3MF package: a zip with two fixed parts and the model as XML. threeMfPackage settles
 * the unit, has threeMfModelText write the model and hands the three entries to the zip writer.
 * The model text turns the points to z-up, may move them onto the build plate, and lists colours
 * once in a group that the triangles refer to by index. Vertices keep the mesh's order throughout,
 * so face indices are written unchanged.
 */
#include "export/threemf_export.h"

#include <map>
#include <tuple>

#include "export/export_common.h"
#include "geometry/box3.h"

namespace orvenna {

namespace {

// Tells a reader the type of each part by its file extension; the package's two extensions besides
// this part itself must be listed here.
constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    "  <Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
    "</Types>\n";

// Leads a reader from the package to the model, so the target must name the same path as the
// model's entry in threeMfPackage.
constexpr const char* kRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "  <Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";

constexpr const char* kDefaultUnit = "millimeter";
// Resources of a model share one range of ids, so the colour group and the object need different
// numbers.
constexpr int kColourGroupId = 1;
constexpr int kObjectId = 2;

// High half first, always two digits: 10 gives "0A".
void appendHexByte(std::string& out, std::uint8_t value) {
    constexpr const char* digits = "0123456789ABCDEF";
    out += digits[value >> 4];
    out += digits[value & 0xF];
}

// Per vertex, the index of its colour in the colour group; the group lists each
// distinct colour once, in the order of first use by a vertex.
std::vector<int> colourIndices(const DisplayMesh& mesh, std::string& group) {
    std::map<std::tuple<int, int, int>, int> known;
    std::vector<int> indices(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        // Keyed by the bytes that are written, so source colours that give the same bytes share
        // one entry.
        const std::tuple<int, int, int> key{colourByte(mesh.red[i]), colourByte(mesh.green[i]),
                                            colourByte(mesh.blue[i])};
        // The size is taken before the insertion, so a new colour gets the next free index, while
        // a known one keeps its own. Vertices coloured red, blue, red give indices 0, 1, 0 and two
        // lines in the group.
        const auto [at, added] = known.emplace(key, static_cast<int>(known.size()));
        if (added) {
            group += "      <m:color color=\"#";
            appendHexByte(group, static_cast<std::uint8_t>(std::get<0>(key)));
            appendHexByte(group, static_cast<std::uint8_t>(std::get<1>(key)));
            appendHexByte(group, static_cast<std::uint8_t>(std::get<2>(key)));
            group += "\"/>\n";
        }
        indices[i] = at->second;
    }
    return indices;
}

} // namespace

// The match is exact, including case. An empty unit fails here, so threeMfPackage puts in the
// default beforehand.
bool isThreeMfUnit(const std::string& unit) {
    for (const char* known : {"micron", "millimeter", "centimeter", "inch", "foot", "meter"}) {
        if (unit == known) return true;
    }
    return false;
}

// The unit goes into the attribute as it stands, so it must be one that isThreeMfUnit accepts.
std::string threeMfModelText(const DisplayMesh& mesh, bool withColours, bool onBuildPlate, const std::string& unit) {
    const std::vector<Triangle> triangles = splitIntoTriangles(mesh);
    // Without triangles colours are off too, so the materials namespace is not declared for a
    // model that has no use for it.
    const bool colours = withColours && hasVertexColours(mesh) && !triangles.empty();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"" + unit +
                      "\" xml:lang=\"en-US\" xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"";
    if (colours) out += " xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\"";
    out += ">\n  <metadata name=\"Application\">Orvenna Designer</metadata>\n";
    if (triangles.empty()) {
        out += "  <resources/>\n  <build/>\n</model>\n";
        return out;
    }

    std::vector<Vec3> points;
    points.reserve(mesh.positions.size());
    // Turned before the box is measured, so that z is already the height when the model is set
    // down.
    for (const Vec3& p : mesh.positions) points.push_back(turnedToZUp(p));
    if (onBuildPlate) {
        // The box of the vertices that faces use: stray vertices do not move the model.
        Box3 box;
        for (const Triangle& t : triangles) {
            for (const std::int32_t index : {t.a, t.b, t.c}) box.addPoint(points[index]);
        }
        // Half the sum of the bounds is the centre. A box of x 2..6, y 0..4, z 3..5 gives the
        // shift (-4, -2, -3) and ends at x -2..2, y -2..2, z 0..2.
        const Vec3 shift(-0.5 * (box.min.x + box.max.x), -0.5 * (box.min.y + box.max.y), -box.min.z);
        // Stray vertices move along with the rest; they stay in the list because dropping them
        // would change the indices.
        for (Vec3& p : points) p = p + shift;
    }

    std::vector<int> colourOf;
    out += "  <resources>\n";
    if (colours) {
        std::string group;
        colourOf = colourIndices(mesh, group);
        out += "    <m:colorgroup id=\"" + std::to_string(kColourGroupId) + "\">\n" + group + "    </m:colorgroup>\n";
    }
    out += "    <object id=\"" + std::to_string(kObjectId) + "\" type=\"model\"";
    if (colours) {
        out += " pid=\"" + std::to_string(kColourGroupId) + "\" pindex=\"";
        // The object needs a default colour along with its group; the first corner's serves, and
        // the triangles below name their own. The early return above ensures there is a first
        // triangle.
        appendInteger(out, colourOf[triangles.front().a]);
        out += '"';
    }
    out += ">\n      <mesh>\n        <vertices>\n";
    for (const Vec3& p : points) {
        out += "          <vertex x=\"";
        appendFloat(out, p.x);
        out += "\" y=\"";
        appendFloat(out, p.y);
        out += "\" z=\"";
        appendFloat(out, p.z);
        out += "\"/>\n";
    }
    out += "        </vertices>\n        <triangles>\n";
    // Each piece ends inside an open attribute value and the next begins with the closing quote,
    // so the ending after the colour block fits with or without colours.
    for (const Triangle& t : triangles) {
        out += "          <triangle v1=\"";
        appendInteger(out, t.a);
        out += "\" v2=\"";
        appendInteger(out, t.b);
        out += "\" v3=\"";
        appendInteger(out, t.c);
        if (colours) {
            out += "\" pid=\"" + std::to_string(kColourGroupId) + "\" p1=\"";
            appendInteger(out, colourOf[t.a]);
            out += "\" p2=\"";
            appendInteger(out, colourOf[t.b]);
            out += "\" p3=\"";
            appendInteger(out, colourOf[t.c]);
        }
        out += "\"/>\n";
    }
    out += "        </triangles>\n      </mesh>\n    </object>\n  </resources>\n";
    // An object is only a resource until a build item refers to it, so without this item there
    // would be nothing to print.
    out += "  <build>\n    <item objectid=\"" + std::to_string(kObjectId) + "\"/>\n  </build>\n</model>\n";
    return out;
}

bool threeMfPackage(const DisplayMesh& mesh, bool withColours, bool onBuildPlate, const std::string& unit,
                    const ZipTimestamp& time, std::string& out) {
    out.clear();
    const std::string modelUnit = unit.empty() ? std::string(kDefaultUnit) : unit;
    // Checked before the model text is built, so a wrong unit costs no work and leaves out empty.
    if (!isThreeMfUnit(modelUnit)) return false;
    const std::vector<ZipEntry> entries = {
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kRelationships},
        {"3D/3dmodel.model", threeMfModelText(mesh, withColours, onBuildPlate, modelUnit)},
    };
    return buildStoredZip(entries, time, out);
}

} // namespace orvenna
