/*
 * Records the OpenGL calls that drawScene and setMaterial make and compares them, as text, with
 * sequences put together by small helpers. A fresh RecordingGl exists before each draw and
 * collects its calls, while material(), corner(), triangle() and outline() build the expected ones
 * for the mesh of oneTriangle(); that mesh and the tables in corner() must therefore change
 * together. Other tests look at parts of a recording: that a mesh unfit for drawing gives no call,
 * how positions are shifted and scaled, and which state is left behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "support/recording_gl.h"

namespace orvenna {
namespace {

using testing_support::glNumber;
using testing_support::RecordingGl;
using Calls = std::vector<std::string>;

// ---- Expected calls, written out as the renderer must send them --------------------

std::string numbers(const std::vector<float>& values) {
    // Uses the recorder's own number format, so expected and recorded text agree to the last
    // digit; 0.2f, for example, reads 0.200000003.
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + glNumber(values[i]);
    return out;
}

std::string call(const std::string& name, const std::vector<float>& values) {
    return name + "(" + numbers(values) + ")";
}

// The two sides must be different vectors, because insert() may not take its range from the vector
// it grows.
Calls& operator+=(Calls& to, const Calls& more) {
    to.insert(to.end(), more.begin(), more.end());
    return to;
}
// Takes the left side by value, so the shared constants stay unchanged in long sums and an
// expression such as once + once is allowed.
Calls operator+(Calls a, const Calls& b) { return a += b; }

// The five front-face material calls and glColor3f for (r, g, b).
Calls material(float r, float g, float b) {
    // Ambient and diffuse follow the colour with alpha 1, while specular, shininess and emission
    // are the same for every colour. The closing glColor3f carries the colour when lighting is
    // off, where materials have no effect.
    return {"glMaterialfv(GL_FRONT, GL_AMBIENT, " + numbers({r, g, b, 1}) + ")",
            "glMaterialfv(GL_FRONT, GL_DIFFUSE, " + numbers({r, g, b, 1}) + ")",
            "glMaterialfv(GL_FRONT, GL_SPECULAR, 1, 1, 1, 1)",
            "glMaterialfv(GL_FRONT, GL_SHININESS, 60)",
            "glMaterialfv(GL_FRONT, GL_EMISSION, 0, 0, 0, 1)",
            call("glColor3f", {r, g, b})};
}

// One triangle, each corner with its own colour, normal and texture coordinate:
//
//   p2 (0, 1, 0.5)
//   |  \          colours  p0 (255, 0, 0), p1 (0, 51, 102), p2 (153, 204, 255)
//   p0 -- p1      normals  p0 (0, 0, 1),   p1 (0, 0.6, 0.8), p2 (0.6, 0, 0.8)
//   (0,0,0) (1,0,0)
DisplayMesh oneTriangle() {
    DisplayMesh m;
    // No two corners share a position, normal, colour or texture coordinate, so data sent for the
    // wrong corner shows up in the comparison.
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5}};
    m.triangles = {{0, 1, 2}};
    // One array per channel, indexed by vertex: p1 is (red[1], green[1], blue[1]) = (0, 51, 102).
    m.red = {255, 0, 153};
    m.green = {0, 51, 204};
    m.blue = {0, 102, 255};
    m.texCoords = {{0.25, 0.5, 0}, {0.75, 0.5, 0}, {0.5, 1, 0}};
    m.vertexNormals = {{0, 0, 1}, {0, 0.6, 0.8}, {0.6, 0, 0.8}};
    m.triangleNormals = {{0, 0, 1}};
    return m;
}

// What goes out as texture coordinate: nothing, the vertex normal in three components, or the
// first two components of texCoords.
enum class Tex { none, normal3, planar2 };
// none means that no material calls are sent per corner, so the material set before glBegin stays
// in force.
enum class Colours { none, own, grey };

// Builds the calls for corner i from literal tables and not from the mesh, so that the expectation
// does not repeat the renderer's arithmetic on mesh data.
Calls corner(int i, Colours colours, Tex tex) {
    // The mesh colours over 255: 51 gives 0.2, 102 gives 0.4, 153 gives 0.6 and 204 gives 0.8.
    const float rgb[3][3] = {{1, 0, 0}, {0, 0.2f, 0.4f}, {0.6f, 0.8f, 1}};
    const float normal[3][3] = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0.6f, 0, 0.8f}};
    const float uv[3][2] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.5f, 1}};
    const float position[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5f}};
    Calls out;
    if (colours == Colours::own) out += material(rgb[i][0], rgb[i][1], rgb[i][2]);
    if (colours == Colours::grey) {
        // The mean of the colour divided by 255, in all three components.
        const double means[3] = {1.0 / 3.0, (0.2 + 0.4) / 3.0, (153 / 255.0 + 204 / 255.0 + 1.0) / 3.0};
        // Averaged in double and rounded to float once at the end; rounding earlier could change
        // the last printed digit. The means are 1/3, 0.2 and 0.8.
        const auto m = static_cast<float>(means[i]);
        out += material(m, m, m);
    }
    out.push_back(call("glNormal3f", {normal[i][0], normal[i][1], normal[i][2]}));
    if (tex == Tex::normal3) out.push_back(call("glTexCoord3f", {normal[i][0], normal[i][1], normal[i][2]}));
    if (tex == Tex::planar2) out.push_back(call("glTexCoord2f", {uv[i][0], uv[i][1]}));
    // The vertex comes last because glVertex3f takes the material, normal and texture coordinate
    // that are current when it is called.
    out.push_back(call("glVertex3f", {position[i][0], position[i][1], position[i][2]}));
    return out;
}

// The faces of a mesh without quads are expected without a GL_QUADS pair, unlike outline(), which
// expects an empty one.
Calls triangle(Colours colours, Tex tex) {
    return Calls{"glBegin(GL_TRIANGLES)"} + corner(0, colours, tex) + corner(1, colours, tex) +
           corner(2, colours, tex) + Calls{"glEnd()"};
}

const Calls kLightingOn = {"glEnable(GL_LIGHTING)"};
const Calls kLightingOff = {"glDisable(GL_LIGHTING)"};
const Calls kTexture2dOff = {"glDisable(GL_TEXTURE_2D)"};
// Many sequences end with this twice: once after the pass over the faces and once at the end of
// the whole draw.
const Calls kBothOff = {"glDisable(GL_LIGHTING)", "glDisable(GL_TEXTURE_2D)"};
// Seven calls: one glColor3f and the six of material(). With the lighting call after them, glBegin
// has index 8 in a plain draw.
const Calls kWhiteStart = Calls{"glColor3f(1, 1, 1)"} + material(1, 1, 1);
// Pushes the filled faces slightly back in depth so that the overlay's lines, drawn without
// offset, win the depth test.
const Calls kPolygonOffsetOn = {"glEnable(GL_POLYGON_OFFSET_FILL)", "glPolygonOffset(1, 1)"};

Calls outline(float c) {
    return Calls{"glEnable(GL_LINE_SMOOTH)",
                 "glDisable(GL_TEXTURE_2D)",
                 "glEnable(GL_CULL_FACE)",
                 "glEnable(GL_BLEND)",
                 "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
                 "glPolygonMode(GL_BACK, GL_LINE)",
                 "glLineWidth(3)",
                 "glCullFace(GL_FRONT)",
                 "glDepthFunc(GL_LEQUAL)",
                 "glDisable(GL_LIGHTING)",
                 call("glColor3f", {c, c, c}),
                 "glBegin(GL_TRIANGLES)",
                 "glVertex3f(0, 0, 0)",
                 "glVertex3f(1, 0, 0)",
                 "glVertex3f(0, 1, 0.5)",
                 "glEnd()",
                 "glBegin(GL_QUADS)",
                 "glEnd()",
                 "glDepthFunc(GL_LESS)",
                 "glCullFace(GL_BACK)",
                 "glPolygonMode(GL_BACK, GL_FILL)",
                 "glDisable(GL_BLEND)",
                 "glDisable(GL_LIGHTING)",
                 "glDisable(GL_TEXTURE_2D)",
                 "glDisable(GL_TEXTURE_1D)",
                 "glDisable(GL_LINE_SMOOTH)",
                 "glDisable(GL_CULL_FACE)",
                 "glLineWidth(1)"};
}

// Ends the offset before drawing lines, then sets the dark grey of 0.2 both as colour and as
// material, so that the lines get it with and without lighting.
const Calls kOverlayStart = Calls{"glDisable(GL_POLYGON_OFFSET_FILL)",
                                  "glColor3f(0.200000003, 0.200000003, 0.200000003)",
                                  "glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)", "glDisable(GL_LIGHTING)",
                                  "glDisable(GL_TEXTURE_2D)", "glColor3f(0.200000003, 0.200000003, 0.200000003)"} +
                            material(0.2f, 0.2f, 0.2f);
// Polygon mode outlives the draw, so without this call the next picture would be drawn as lines
// too.
const Calls kFillAgain = {"glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)"};

struct SequenceCase {
    const char* name;
    std::int32_t type;
    bool grey;
    bool unlit;
    Calls expected;
};

TEST(DrawScene, OneTriangleSendsTheExactCallSequenceOfEachType) {
    // Shared by types 0 and 1, which must send identical calls.
    const Calls lit = kWhiteStart + kLightingOn + triangle(Colours::own, Tex::normal3) + kBothOff + kBothOff;
    // A separate kTexture2dOff before the faces belongs to the unlit cases and to type 4. Types 7
    // and -1 stand for values outside 0 to 4, which are drawn like type 0 but without texture
    // coordinates.
    const SequenceCase cases[] = {
        {"type 0", 0, false, false, lit},
        {"type 1 like type 0", 1, false, false, lit},
        {"type 2 unlit with outline", 2, false, false,
         kWhiteStart + kLightingOff + triangle(Colours::own, Tex::normal3) + outline(0) + kBothOff + kBothOff},
        {"type 3 white material, planar texture coordinates", 3, false, false,
         kWhiteStart + kLightingOff + triangle(Colours::none, Tex::planar2) + kBothOff + kBothOff},
        {"type 4 filled with offset, then the overlay", 4, false, false,
         kPolygonOffsetOn + kWhiteStart + kLightingOn + kTexture2dOff + triangle(Colours::own, Tex::normal3) +
             kBothOff + kOverlayStart + kLightingOn + kTexture2dOff + triangle(Colours::none, Tex::normal3) +
             kBothOff + kFillAgain + kBothOff},
        {"type 7 like type 0 without texture coordinate", 7, false, false,
         kWhiteStart + kLightingOn + triangle(Colours::own, Tex::none) + kBothOff + kBothOff},
        {"type -1 like type 0 without texture coordinate", -1, false, false,
         kWhiteStart + kLightingOn + triangle(Colours::own, Tex::none) + kBothOff + kBothOff},
        {"type 0 unlit colours", 0, false, true,
         kWhiteStart + kLightingOff + kTexture2dOff + triangle(Colours::own, Tex::normal3) + kBothOff + kBothOff},
        {"type 2 unlit colours: no outline", 2, false, true,
         kWhiteStart + kLightingOff + kTexture2dOff + triangle(Colours::own, Tex::normal3) + kBothOff + kBothOff},
        {"type 3 unlit colours: vertex colours", 3, false, true,
         kWhiteStart + kLightingOff + kTexture2dOff + triangle(Colours::own, Tex::planar2) + kBothOff + kBothOff},
        {"type 4 unlit colours: colours in the overlay too", 4, false, true,
         kPolygonOffsetOn + kWhiteStart + kLightingOff + kTexture2dOff + triangle(Colours::own, Tex::normal3) +
             kBothOff + kOverlayStart + kLightingOff + kTexture2dOff + triangle(Colours::own, Tex::normal3) +
             kBothOff + kFillAgain + kBothOff},
        {"type 0 grey", 0, true, false,
         kWhiteStart + kLightingOn + triangle(Colours::grey, Tex::normal3) + kBothOff + kBothOff},
        {"type 2 grey: white outline", 2, true, false,
         kWhiteStart + kLightingOff + triangle(Colours::grey, Tex::normal3) + outline(1) + kBothOff + kBothOff},
        {"type 3 grey: nothing to grey", 3, true, false,
         kWhiteStart + kLightingOff + triangle(Colours::none, Tex::planar2) + kBothOff + kBothOff},
        {"type 4 grey: overlay keeps its dark grey", 4, true, false,
         kPolygonOffsetOn + kWhiteStart + kLightingOn + kTexture2dOff + triangle(Colours::grey, Tex::normal3) +
             kBothOff + kOverlayStart + kLightingOn + kTexture2dOff + triangle(Colours::none, Tex::normal3) +
             kBothOff + kFillAgain + kBothOff},
    };
    const DisplayMesh mesh = oneTriangle();
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGl gl;
        drawScene(mesh, c.grey, c.unlit, c.type, 0, 0, 0, 1);
        // Compares the whole list, so an extra, missing or reordered call fails.
        EXPECT_EQ(gl.calls(), c.expected);
    }
}

TEST(DrawScene, GreyTurnsPureRedIntoAThirdInAllThreeComponents) {
    RecordingGl gl;
    drawScene(oneTriangle(), true, false, 0, 0, 0, 0, 1);
    const Calls& calls = gl.calls();
    // Corner 0 (255, 0, 0) starts right after glBegin.
    ASSERT_GE(calls.size(), 17u);
    // Index 8 follows the seven calls of kWhiteStart and the one that enables lighting.
    ASSERT_EQ(calls[8], "glBegin(GL_TRIANGLES)");
    EXPECT_EQ(calls[9], "glMaterialfv(GL_FRONT, GL_AMBIENT, 0.333333343, 0.333333343, 0.333333343, 1)");
    EXPECT_EQ(calls[10], "glMaterialfv(GL_FRONT, GL_DIFFUSE, 0.333333343, 0.333333343, 0.333333343, 1)");
    // The five glMaterialfv calls take indices 9 to 13, which puts the colour at 14.
    EXPECT_EQ(calls[14], "glColor3f(0.333333343, 0.333333343, 0.333333343)");
}

TEST(DrawScene, WithoutVerticesMakesNoCallAtAll) {
    DisplayMesh empty;
    // Includes 7, a type outside 0 to 4, so the early return must come before the type is looked
    // at.
    for (std::int32_t type : {0, 1, 2, 3, 4, 7}) {
        for (bool grey : {false, true}) {
            for (bool unlit : {false, true}) {
                SCOPED_TRACE("type " + std::to_string(type) + (grey ? " grey" : "") + (unlit ? " unlit" : ""));
                RecordingGl gl;
                drawScene(empty, grey, unlit, type, 0, 0, 0, 1);
                EXPECT_TRUE(gl.calls().empty());
            }
        }
    }
}

TEST(DrawScene, RecordThatWouldBeReadOutsideItsArraysMakesNoCall) {
    // One way to damage the intact triangle, with the type and lighting under which it is drawn,
    // since these decide which arrays are read.
    struct Case {
        const char* name;
        std::function<void(DisplayMesh&)> change;
        std::int32_t type;
        bool unlit;
        // Expected outcome: true if the changed mesh still has everything that this type reads.
        bool drawn;
    };
    // Three positions allow the indices 0 to 2, so 3 is the first one outside. A missing array
    // matters where it is read: without red, type 3 still draws, but its unlit form needs the
    // colours and must refuse. Normals are needed even by type 3.
    const Case cases[] = {
        {"intact", [](DisplayMesh&) {}, 0, false, true},
        {"face names a vertex beyond positions", [](DisplayMesh& m) { m.triangles[0].c = 3; }, 0, false, false},
        {"negative face index", [](DisplayMesh& m) { m.triangles[0].a = -1; }, 0, false, false},
        {"quad corner beyond positions", [](DisplayMesh& m) { m.quads = {{0, 1, 2, 5}}; }, 0, false, false},
        {"no vertex normals", [](DisplayMesh& m) { m.vertexNormals.clear(); }, 3, false, false},
        {"no colours, lit colours read", [](DisplayMesh& m) { m.blue.clear(); }, 0, false, false},
        {"no colours, type 3 reads none", [](DisplayMesh& m) { m.red.clear(); }, 3, false, true},
        {"no colours, type 3 unlit reads them", [](DisplayMesh& m) { m.green.clear(); }, 3, true, false},
        {"no texCoords, type 3 reads them", [](DisplayMesh& m) { m.texCoords.clear(); }, 3, false, false},
        {"no texCoords, type 0 reads none", [](DisplayMesh& m) { m.texCoords.clear(); }, 0, false, true},
        {"short colour array", [](DisplayMesh& m) { m.red.pop_back(); }, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayMesh mesh = oneTriangle();
        c.change(mesh);
        RecordingGl gl;
        drawScene(mesh, false, c.unlit, c.type, 0, 0, 0, 1);
        // Expects no call at all for a bad mesh, so the check has to finish before the first call;
        // stopping halfway would leave state changed or a glBegin open.
        EXPECT_EQ(!gl.calls().empty(), c.drawn);
    }
}

// Keeps the calls that start with one of the prefixes, in recorded order. A call that matches two
// prefixes would be added twice, so prefixes must not overlap; glEnd does not match glEnable.
Calls filtered(const Calls& calls, const std::vector<std::string>& prefixes) {
    Calls out;
    for (const std::string& c : calls)
        for (const std::string& p : prefixes)
            if (c.rfind(p, 0) == 0) out.push_back(c);
    return out;
}

TEST(DrawScene, VerticesAreSentRelativeToTheCentreAndDividedBySize) {
    DisplayMesh mesh = oneTriangle();
    // With centre (1, 1, 1) and size 2 the first corner becomes ((3 - 1) / 2, 0, 0) = (1, 0, 0).
    // Scaling before shifting would give (0.5, -0.5, -0.5).
    mesh.positions = {{3, 1, 1}, {1, 3, 1}, {1, 1, 3}};
    RecordingGl gl;
    drawScene(mesh, false, false, 2, 1, 1, 1, 2);
    const Calls once = {"glVertex3f(1, 0, 0)", "glVertex3f(0, 1, 0)", "glVertex3f(0, 0, 1)"};
    // Type 2 goes through the corners twice, so this also covers the positions of the outline
    // pass.
    EXPECT_EQ(filtered(gl.calls(), {"glVertex3f"}), once + once) << "faces, then the outline";
}

TEST(DrawScene, TrianglesThenQuadsEachInTheirOwnBeginEnd) {
    //  3 --- 2      triangle (0, 1, 2) and quad (0, 1, 2, 3), corners in order
    //  |     |
    //  0 --- 1
    DisplayMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}};
    mesh.quads = {{0, 1, 2, 3}};
    // One entry for each of the four vertices; a shorter colour array would stop the draw
    // altogether.
    mesh.red = mesh.green = mesh.blue = {255, 255, 255, 255};
    mesh.vertexNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    RecordingGl gl;
    drawScene(mesh, false, false, 2, 0, 0, 0, 1);
    const Calls tri = {"glVertex3f(0, 0, 0)", "glVertex3f(1, 0, 0)", "glVertex3f(1, 1, 0)"};
    const Calls quad = tri + Calls{"glVertex3f(0, 1, 0)"};
    const Calls faces = Calls{"glBegin(GL_TRIANGLES)"} + tri + Calls{"glEnd()", "glBegin(GL_QUADS)"} + quad +
                        Calls{"glEnd()"};
    // The filter drops colours, normals and state changes, which leaves the order of primitives
    // and corners.
    EXPECT_EQ(filtered(gl.calls(), {"glBegin", "glEnd", "glVertex3f"}), faces + faces)
        << "filled faces, then the outline in one glBegin per kind";
}

TEST(DrawScene, LeavesLightingAndTexturingOffAndRestoresWhatItChanged) {
    DisplayMesh mesh = oneTriangle();
    // Vertex 0 is used twice so that the three-vertex mesh also has a quad, and the quad paths run
    // with valid indices.
    mesh.quads = {{0, 1, 2, 0}};
    for (std::int32_t type : {0, 1, 2, 3, 4, 7}) {
        for (bool grey : {false, true}) {
            for (bool unlit : {false, true}) {
                SCOPED_TRACE("type " + std::to_string(type) + (grey ? " grey" : "") + (unlit ? " unlit" : ""));
                RecordingGl gl;
                drawScene(mesh, grey, unlit, type, 0, 0, 0, 1);
                EXPECT_FALSE(gl.insideBegin());
                for (const std::string& c : gl.calls()) EXPECT_NE(c.rfind("!!", 0), 0u) << c;
                // Lighting and 2D texturing must have been switched off by the draw; for the
                // capabilities in the loop below it is enough that they are not on.
                EXPECT_EQ(gl.enabled(GL_LIGHTING), false);
                EXPECT_EQ(gl.enabled(GL_TEXTURE_2D), false);
                for (GLenum cap : {GL_POLYGON_OFFSET_FILL, GL_BLEND, GL_CULL_FACE, GL_LINE_SMOOTH, GL_TEXTURE_1D})
                    EXPECT_NE(gl.enabled(cap), true) << testing_support::glEnumName(cap);
                // Accepts fill mode as well as a mode that was not set, since most types do not
                // touch it.
                EXPECT_NE(gl.polygonMode(GL_FRONT), GLenum{GL_LINE});
                EXPECT_NE(gl.polygonMode(GL_BACK), GLenum{GL_LINE});
                // Grey plays no part here: a grey type 2 still gets its outline, in white.
                const bool outlined = type == 2 && !unlit;
                // A value is present once glDepthFunc has been called, so the other types must not
                // call it at all.
                EXPECT_EQ(gl.depthFunc().has_value(), outlined);
                if (outlined) {
                    // These are OpenGL's initial values, to which the outline pass must return
                    // after using GL_LEQUAL, GL_FRONT and width 3.
                    EXPECT_EQ(gl.depthFunc(), GLenum{GL_LESS});
                    EXPECT_EQ(gl.cullFace(), GLenum{GL_BACK});
                    EXPECT_EQ(gl.lineWidth(), 1.0f);
                }
            }
        }
    }
}

TEST(SetMaterial, InstallsTheColourOrItsGreyMeanOnTheFrontFace) {
    struct Case {
        const char* name;
        bool grey;
        Calls expected;
    };
    // The mean is (0.25 + 0.5 + 1) / 3 = 1.75 / 3, which prints as 0.583333313 once rounded to
    // float.
    const Case cases[] = {
        {"colour", false, material(0.25f, 0.5f, 1.0f)},
        {"grey mean", true, material(0.583333313f, 0.583333313f, 0.583333313f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGl gl;
        // Called directly, without drawScene, so the recording holds just the six calls of
        // material().
        setMaterial(0.25, 0.5, 1.0, c.grey);
        EXPECT_EQ(gl.calls(), c.expected);
    }
}

} // namespace
} // namespace orvenna
