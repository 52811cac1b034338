/*
 * Groundwork for the mesh exporters: tests on a mesh's arrays, the splitting of quads, and the
 * turning of numbers and text into bytes. The append functions add to the end of a string the
 * caller owns, so text and binary content can both grow in one std::string. Text bound for XML is
 * first decoded as strict UTF-8 and then tested character by character, so malformed bytes never
 * reach the output. No state is kept between calls.
 */
#include "export/export_common.h"

#include <charconv>
#include <cstring>

#include "geometry/bit_cast.h"
#include "geometry/float_chars.h"

namespace orvenna {

namespace {

constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Length of the valid UTF-8 sequence starting at text[i] and its code point, or 0
// when the bytes there are no valid sequence (overlong forms and surrogates included).
std::size_t utf8Sequence(const std::string& text, std::size_t i, std::uint32_t& codePoint) {
    // Where char is signed, a byte such as 0xC3 would read as negative; the cast keeps it in
    // 0..255 for the comparisons below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and so
        // is refused as overlong.
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused here, before the loop could read past
    // it.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte brings six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Four bytes can encode more than Unicode holds: F4 90 80 80 gives 0x110000. codePoint is
    // already overwritten by then, so callers must go by the returned length.
    if (codePoint < minimum || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    return length;
}

bool allowedInXml(std::uint32_t c) {
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (c >= 0x20 && c <= 0xD7FF) return true;
    if (c >= 0xE000 && c <= 0xFFFD) return true;
    return c >= 0x10000 && c <= 0x10FFFF;
}

} // namespace

bool hasVertexColours(const DisplayMesh& mesh) {
    const std::size_t n = mesh.positions.size();
    // Without n > 0 a mesh with no vertices would pass, since all the sizes are 0.
    return n > 0 && mesh.red.size() == n && mesh.green.size() == n && mesh.blue.size() == n;
}

bool hasVertexNormals(const DisplayMesh& mesh) {
    const std::size_t n = mesh.positions.size();
    return n > 0 && mesh.vertexNormals.size() == n;
}

bool faceIndicesValid(const DisplayMesh& mesh) {
    const auto n = static_cast<long long>(mesh.positions.size());
    const auto valid = [n](std::int32_t index) { return index >= 0 && index < n; };
    for (const Triangle& t : mesh.triangles) {
        if (!valid(t.a) || !valid(t.b) || !valid(t.c)) return false;
    }
    for (const Quad& q : mesh.quads) {
        for (int k = 0; k < 4; ++k) {
            if (!valid(q[k])) return false;
        }
    }
    return true;
}

std::size_t faceCount(const DisplayMesh& mesh) { return mesh.triangles.size() + mesh.quads.size(); }

std::vector<Triangle> splitIntoTriangles(const DisplayMesh& mesh) {
    std::vector<Triangle> result;
    result.reserve(mesh.triangles.size() + 2 * mesh.quads.size());
    result.insert(result.end(), mesh.triangles.begin(), mesh.triangles.end());
    for (const Quad& q : mesh.quads) {
        // Both triangles follow the quad's own corner order and share the edge from corner 0 to
        // corner 2, so the winding is kept.
        result.emplace_back(q[0], q[1], q[2]);
        result.emplace_back(q[0], q[2], q[3]);
    }
    return result;
}

std::uint8_t colourByte(std::int32_t component) {
    // Clamping has to come before the cast, which would wrap 256 to 0 and -1 to 255.
    if (component < 0) return 0;
    if (component > 255) return 255;
    return static_cast<std::uint8_t>(component);
}

void appendFloat(std::string& out, double value) {
    // Shortest form that reads back to the same float, in to_chars's layout, whatever
    // the locale.
    appendShortest(out, static_cast<float>(value));
}

std::string floatText(double value) {
    std::string text;
    appendFloat(text, value);
    return text;
}

void appendInteger(std::string& out, long long value) {
    // The longest value, the lowest 64-bit one, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminating null, hence the append up to result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t c = 0;
        const std::size_t length = utf8Sequence(text, i, c);
        if (length == 0) {
            out += kReplacementCharacter;
            // Only one byte is skipped, so that a good character after a broken start survives: E2
            // 41 gives U+FFFD and then A.
            ++i;
            continue;
        }
        // XML allows tabs and line breaks, but a parser turns them into spaces within an attribute
        // value; writing spaces makes attributes and elements read alike.
        if (!allowedInXml(c) || c == 0x9 || c == 0xA || c == 0xD) {
            out += ' ';
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&apos;";
        } else {
            out.append(text, i, length);
        }
        // Steps over the whole sequence even when it was replaced, so the three bytes EF BF BF
        // (U+FFFF) give a single space.
        i += length;
    }
    return out;
}

std::string singleLine(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

void appendUint16(std::string& out, std::uint16_t value) {
    // Shifting rather than copying memory makes the order independent of the host: 0x1234 is
    // written as 34 12.
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void appendUint32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Writes the float's bit pattern, not its converted value: 1.0f is 0x3F800000 and comes out as 00
// 00 80 3F.
void appendFloat32(std::string& out, float value) { appendUint32(out, bitCast<std::uint32_t>(value)); }

} // namespace orvenna
