/*
 * Checks the helpers shared by the exporters: number and text formatting, mesh queries and
 * conversions, and byte output. Each helper is called directly on small inputs, with tables of
 * rows where many cases share one check, so a failure points to the helper and not to a file
 * format.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>

#include "export/export_common.h"

namespace orvenna {
namespace {

TEST(ExportNumbers, FloatTextReadsBackToTheSameFloat) {
    const double values[] = {0.0, -0.0, 1.0, 0.1, -2.5, 1.0 / 3.0, 123456.789, 1e-7, -3.4e38, 0.8f, 0.1234567891};
    for (const double v : values) {
        SCOPED_TRACE(v);
        const std::string text = floatText(v);
        float back = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        // Parsing must use up the whole text; trailing characters would otherwise go unnoticed.
        ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
        // The double is narrowed to float first, so 0.1234567891 only has to survive to float
        // precision.
        EXPECT_EQ(back, static_cast<float>(v)) << text;
        EXPECT_EQ(text.find(','), std::string::npos);
    }
    EXPECT_EQ(floatText(0.1), "0.1");   // the shortest form, not 0.100000001
    // Needs its own check, because -0.0 == 0.0 lets the round trip above pass with the sign lost.
    EXPECT_EQ(floatText(-0.0), "-0");
    EXPECT_EQ(floatText(2.0), "2");
}

TEST(ExportText, XmlEscapingKeepsTextAsData) {
    struct Row {
        const char* name;
        std::string in;
        std::string out;
    };
    // Each byte that is not part of well-formed UTF-8 becomes its own U+FFFD (EF BF BD): two for
    // the overlong C0 BC, which a lax decoder would read as '<', and three for the surrogate.
    // U+FFFE is well-formed but not allowed in XML, so it becomes one space, as a control
    // character does.
    const Row rows[] = {
        {"plain", "Ada Lovelace", "Ada Lovelace"},
        {"markup", "<b>&\"'</b>", "&lt;b&gt;&amp;&quot;&apos;&lt;/b&gt;"},
        {"line breaks and tab", "a\r\nb\tc", "a  b c"},
        {"control character", std::string("a\x01z"), "a z"},
        {"utf-8 kept", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"latin-1 byte", "Zo\xEB", "Zo\xEF\xBF\xBD"},
        {"overlong form", "\xC0\xBC", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut sequence", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"non-character U+FFFE", "\xEF\xBF\xBE", " "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(xmlEscaped(row.in), row.out);
    }
}

TEST(ExportText, SingleLineReplacesLineBreaksOnly) {
    // CR and LF are replaced one by one, hence two spaces after "two"; the tab stays, unlike in
    // xmlEscaped.
    EXPECT_EQ(singleLine("one\ntwo\r\nthree\tfour"), "one two  three\tfour");
    EXPECT_EQ(singleLine(""), "");
}

TEST(ExportGeometry, QuadsSplitAfterTheTrianglesAlongTheFirstDiagonal) {
    DisplayMesh mesh;
    mesh.positions.resize(6);
    mesh.triangles = {{5, 4, 3}};
    mesh.quads = {{0, 1, 2, 3}, {2, 3, 4, 5}};
    // Quad (2, 3, 4, 5) is cut from its first to its third corner, giving (2, 3, 4) and (2, 4, 5)
    // with the corner order kept.
    const std::vector<Triangle> expected = {{5, 4, 3}, {0, 1, 2}, {0, 2, 3}, {2, 3, 4}, {2, 4, 5}};
    EXPECT_EQ(splitIntoTriangles(mesh), expected);
}

TEST(ExportGeometry, TurnToZUpIsTheRotationOfTheTriangleDump) {
    // x stays, the new y is minus the old z and the new z is the old y.
    EXPECT_EQ(turnedToZUp({1, 2, 3}), Vec3(1, -3, 2));
    // A rotation keeps handedness: turning x, y and z gives x, z and -y.
    EXPECT_EQ(cross(turnedToZUp({1, 0, 0}), turnedToZUp({0, 1, 0})), turnedToZUp({0, 0, 1}));
}

TEST(ExportGeometry, AttributesCountOnlyWhenComplete) {
    DisplayMesh mesh;
    // With no positions the attribute arrays match in size, all being empty, yet the answer must
    // still be no.
    EXPECT_FALSE(hasVertexColours(mesh));
    EXPECT_FALSE(hasVertexNormals(mesh));
    mesh.positions.resize(2);
    mesh.red = {1, 2};
    mesh.green = {1, 2};
    // One blue value for two vertices makes the whole colour set incomplete, while the normals are
    // judged separately.
    mesh.blue = {1};
    mesh.vertexNormals.resize(2);
    EXPECT_FALSE(hasVertexColours(mesh));
    EXPECT_TRUE(hasVertexNormals(mesh));
    mesh.blue.push_back(2);
    EXPECT_TRUE(hasVertexColours(mesh));
}

TEST(ExportGeometry, FaceIndicesOutsideThePositionsAreFound) {
    struct Row {
        const char* name;
        std::vector<Triangle> triangles;
        std::vector<Quad> quads;
        bool valid;
    };
    const Row rows[] = {
        {"in range", {{0, 1, 2}}, {{0, 1, 2, 2}}, true},
        {"no faces", {}, {}, true},
        {"triangle past the end", {{0, 1, 3}}, {}, false},
        {"negative triangle index", {{-1, 1, 2}}, {}, false},
        {"quad past the end", {}, {{0, 1, 2, 3}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplayMesh mesh;
        // Three positions make 0 to 2 the valid indices, so 3 is the first one past the end. Only
        // the range counts: the quad that repeats corner 2 passes.
        mesh.positions.resize(3);
        mesh.triangles = row.triangles;
        mesh.quads = row.quads;
        EXPECT_EQ(faceIndicesValid(mesh), row.valid);
    }
}

TEST(ExportBinary, LittleEndianRegardlessOfTheHost) {
    std::string out;
    appendUint16(out, 0x0102);
    appendUint32(out, 0x03040506);
    appendFloat32(out, 1.0f); // 0x3F800000
    // The explicit length of 10 (2 + 4 + 4 bytes) is needed because the literal contains zero
    // bytes, which would otherwise end the string early.
    EXPECT_EQ(out, std::string("\x02\x01\x06\x05\x04\x03\x00\x00\x80\x3F", 10));
}

TEST(ExportBinary, ColourBytesAreClampedToTheByteRange) {
    // Plain narrowing to a byte would give 251 here and 44 for 300.
    EXPECT_EQ(colourByte(-5), 0);
    EXPECT_EQ(colourByte(0), 0);
    EXPECT_EQ(colourByte(128), 128);
    EXPECT_EQ(colourByte(255), 255);
    EXPECT_EQ(colourByte(300), 255);
}

} // namespace
} // namespace orvenna
