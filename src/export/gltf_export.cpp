/*
 * Builds a .glb in memory as two strings, the JSON text that describes the data and the binary
 * data itself, and then frames both as chunks behind a 12-byte header. glbContent appends the
 * vertex and index data first and notes the byte range of each block in a View, since the JSON
 * must quote those offsets and lengths as well as the bounds of the positions. The order of the
 * blocks is a shared rule: view k, accessor k and the numbers given to the attributes all have to
 * agree.
 */
#include "export/gltf_export.h"

#include <cmath>

#include "export/export_common.h"

namespace orvenna {

namespace {

// Written with the lowest byte first, so this value comes out as the bytes 67 6C 54 46, which
// spell the word in reading order. The chunk types below work the same way.
constexpr std::uint32_t kGlbMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t kGlbVersion = 2;
constexpr std::uint32_t kChunkJson = 0x4E4F534A;    // "JSON"
constexpr std::uint32_t kChunkBinary = 0x004E4942;  // "BIN\0"
// The component, target and mode numbers are the OpenGL enumeration values that glTF adopts, so
// they must not be renumbered.
constexpr int kComponentFloat = 5126;
constexpr int kComponentUnsignedInt = 5125;
constexpr int kTargetArrayBuffer = 34962;
constexpr int kTargetElementArrayBuffer = 34963;
constexpr int kModeTriangles = 4;
// How far a normal's length may stray from 1 and still count as a unit vector.
constexpr double kUnitTolerance = 1e-3;

// The sRGB transfer curve, with a straight part near black and a power above it. Components up to
// 10 take the straight part (10 / 255 is about 0.039), 11 and above the power; 255 gives 1 and 128
// gives about 0.216.
double linearFromSrgb(std::int32_t component) {
    const double c = colourByte(component) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// One stray normal makes the result false, and the caller then drops NORMAL for the whole mesh. An
// empty list gives true, which is why glbContent asks hasVertexNormals first.
bool allNormalsUnit(const DisplayMesh& mesh) {
    for (const Vec3& n : mesh.vertexNormals) {
        // Measured on the values rounded to float, since those are the ones that reach the file.
        const double len = std::sqrt(double(float(n.x)) * float(n.x) + double(float(n.y)) * float(n.y) +
                                     double(float(n.z)) * float(n.z));
        // Negated rather than written with >, so that a NaN length, for which the comparison is
        // false, is rejected too. A length of 1.0005 passes and 1.002 does not.
        if (!(std::fabs(len - 1.0) <= kUnitTolerance)) return false;
    }
    return true;
}

void appendVec3Floats(std::string& bin, const Vec3& v) {
    appendFloat32(bin, static_cast<float>(v.x));
    appendFloat32(bin, static_cast<float>(v.y));
    appendFloat32(bin, static_cast<float>(v.z));
}

void appendFloatArray(std::string& json, float a, float b, float c) {
    json += '[';
    appendFloat(json, a);
    json += ',';
    appendFloat(json, b);
    json += ',';
    appendFloat(json, c);
    json += ']';
}

// A block of the binary chunk: where it starts, how many bytes it has, and whether it holds vertex
// data or indices.
struct View {
    std::size_t offset = 0;
    std::size_t length = 0;
    int target = 0;
};

void appendView(std::string& json, const View& v) {
    json += "{\"buffer\":0,\"byteOffset\":";
    appendInteger(json, static_cast<long long>(v.offset));
    json += ",\"byteLength\":";
    appendInteger(json, static_cast<long long>(v.length));
    json += ",\"target\":";
    appendInteger(json, v.target);
    json += '}';
}

// Leaves the JSON object open so that the caller can add min and max, as POSITION needs; the
// caller must write the closing brace.
void appendAccessor(std::string& json, int view, int componentType, std::size_t count, const char* type) {
    json += "{\"bufferView\":";
    appendInteger(json, view);
    json += ",\"componentType\":";
    appendInteger(json, componentType);
    json += ",\"count\":";
    appendInteger(json, static_cast<long long>(count));
    json += ",\"type\":\"";
    json += type;
    json += '"';
}

// Takes data by value because it pads its own copy. Chunks must end on a multiple of 4 bytes and
// the length counts the padding: 10 bytes of JSON become 12, with 12 in the length field. JSON has
// to be padded with blanks, which a parser skips, and binary data with zeros.
void appendChunk(std::string& out, std::uint32_t type, std::string data, char padding) {
    while (data.size() % 4 != 0) data += padding;
    appendUint32(out, static_cast<std::uint32_t>(data.size()));
    appendUint32(out, type);
    out += data;
}

} // namespace

bool glbContent(const DisplayMesh& mesh, std::string& out) {
    out.clear();
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Orvenna Designer\"},\"scene\":0,";
    std::string bin;
    const std::vector<Triangle> triangles = splitIntoTriangles(mesh);
    // Accessors and buffer views may not be empty in glTF, so without triangles none are written,
    // even if the mesh has vertices; bin stays empty and its chunk is left out below.
    if (triangles.empty()) {
        json += "\"scenes\":[{}]}";
    } else {
        const bool normals = hasVertexNormals(mesh) && allNormalsUnit(mesh);
        const bool colours = hasVertexColours(mesh);
        const std::size_t n = mesh.positions.size();

        std::vector<View> views;
        float lo[3] = {0, 0, 0};
        float hi[3] = {0, 0, 0};
        // Three floats of 4 bytes make 12 bytes a vertex. For one quad with 4 vertices and normals
        // the views are 48 bytes at 0, 48 at 48 and 24 bytes of indices at 96, 120 bytes in all.
        views.push_back({bin.size(), 12 * n, kTargetArrayBuffer});
        for (std::size_t i = 0; i < n; ++i) {
            // The bounds are taken from the rounded floats, not from the source values, because
            // min and max must match the stored data exactly.
            const float p[3] = {static_cast<float>(mesh.positions[i].x), static_cast<float>(mesh.positions[i].y),
                                static_cast<float>(mesh.positions[i].z)};
            for (int k = 0; k < 3; ++k) {
                // The first vertex sets both bounds, so the zeros they start with never count as a
                // point.
                if (i == 0 || p[k] < lo[k]) lo[k] = p[k];
                if (i == 0 || p[k] > hi[k]) hi[k] = p[k];
                appendFloat32(bin, p[k]);
            }
        }
        if (normals) {
            views.push_back({bin.size(), 12 * n, kTargetArrayBuffer});
            for (const Vec3& v : mesh.vertexNormals) appendVec3Floats(bin, v);
        }
        if (colours) {
            views.push_back({bin.size(), 12 * n, kTargetArrayBuffer});
            for (std::size_t i = 0; i < n; ++i) {
                appendVec3Floats(bin, {linearFromSrgb(mesh.red[i]), linearFromSrgb(mesh.green[i]),
                                       linearFromSrgb(mesh.blue[i])});
            }
        }
        views.push_back({bin.size(), 12 * triangles.size(), kTargetElementArrayBuffer});
        for (const Triangle& t : triangles) {
            appendUint32(bin, static_cast<std::uint32_t>(t.a));
            appendUint32(bin, static_cast<std::uint32_t>(t.b));
            appendUint32(bin, static_cast<std::uint32_t>(t.c));
        }

        // Numbers follow the order in which the views were pushed. With colours but no normals,
        // COLOR_0 is 1 and the indices are 2; with both, NORMAL is 1, COLOR_0 is 2 and the indices
        // are 3.
        int accessor = 0;
        std::string attributes = "\"POSITION\":0";
        if (normals) attributes += ",\"NORMAL\":" + std::to_string(++accessor);
        if (colours) attributes += ",\"COLOR_0\":" + std::to_string(++accessor);
        const int indexAccessor = ++accessor;

        json += "\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],";
        json += "\"meshes\":[{\"primitives\":[{\"attributes\":{" + attributes + "},\"indices\":";
        appendInteger(json, indexAccessor);
        json += ",\"mode\":";
        appendInteger(json, kModeTriangles);
        json += "}]}],\"accessors\":[";
        appendAccessor(json, 0, kComponentFloat, n, "VEC3");
        json += ",\"min\":";
        appendFloatArray(json, lo[0], lo[1], lo[2]);
        json += ",\"max\":";
        appendFloatArray(json, hi[0], hi[1], hi[2]);
        json += '}';
        int view = 1;
        // Normals and colours are both n float triples, so their accessors read alike and only the
        // view number differs.
        for (int k = 0; k < (normals ? 1 : 0) + (colours ? 1 : 0); ++k) {
            json += ',';
            appendAccessor(json, view++, kComponentFloat, n, "VEC3");
            json += '}';
        }
        json += ',';
        appendAccessor(json, view, kComponentUnsignedInt, 3 * triangles.size(), "SCALAR");
        json += "}],\"bufferViews\":[";
        for (std::size_t k = 0; k < views.size(); ++k) {
            if (k > 0) json += ',';
            appendView(json, views[k]);
        }
        // The buffer names no uri, which tells a reader to take its bytes from the binary chunk.
        json += "],\"buffers\":[{\"byteLength\":";
        appendInteger(json, static_cast<long long>(bin.size()));
        json += "}]}";
    }

    std::string body;
    appendChunk(body, kChunkJson, json, ' ');
    if (!bin.empty()) appendChunk(body, kChunkBinary, bin, '\0');
    // Tested before anything goes into out, so a refusal leaves it empty. It also covers the
    // narrowing in appendChunk: a chunk too long for 32 bits makes the body too long as well.
    if (12 + static_cast<std::uint64_t>(body.size()) > 0xFFFFFFFFull) return false;
    appendUint32(out, kGlbMagic);
    appendUint32(out, kGlbVersion);
    appendUint32(out, static_cast<std::uint32_t>(12 + body.size()));
    out += body;
    return true;
}

} // namespace orvenna
