/*
 * Draws a DisplayMesh with immediate-mode OpenGL calls sent through a GlApi table. drawScene
 * checks the face indices, then runs drawPass once for the filled faces and, for the wireframe
 * type, a second time as lines. drawPass turns the render type into a CornerStyle, which
 * sendCorner reads for each corner and drawOutline reuses for its centre and scale. Material,
 * colour, lighting and polygon mode are OpenGL state shared by these steps, so a pass that sends
 * no per-vertex colours draws in whatever was installed before it.
 */
#include "render/renderer.h"

#include <cstddef>

#include "render/gl_api.h"

namespace orvenna {

namespace {

// OpenGL accepts glMaterialfv and glColor3f between glBegin and glEnd, which lets sendCorner call
// this for each vertex. With grey, (0.9, 0.3, 0.0) becomes 0.4 in all three components.
void installMaterial(const GlApi& gl, double r, double g, double b, bool grey) {
    if (grey) {
        const double mean = (r + g + b) / 3.0;
        r = mean;
        g = mean;
        b = mean;
    }
    const auto red = static_cast<GLfloat>(r);
    const auto green = static_cast<GLfloat>(g);
    const auto blue = static_cast<GLfloat>(b);
    const GLfloat colour[4] = {red, green, blue, 1.0f};
    const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat shininess[1] = {60.0f};
    const GLfloat emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    gl.glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    gl.glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    gl.glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    gl.glMaterialfv(GL_FRONT, GL_SHININESS, shininess);
    gl.glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    // With lighting disabled OpenGL ignores the material and uses the current colour, so unlit
    // passes depend on this call.
    gl.glColor3f(red, green, blue);
}

// How the corners of a pass are sent.
struct CornerStyle {
    bool colours = false;        // per-vertex colour material
    std::int32_t texCoord = 0;   // 3: the vertex normal, 2: texCoords x and y, 0: none
    bool grey = false;
    double cx = 0.0, cy = 0.0, cz = 0.0;
    double k = 1.0;              // 1 / size
};

// Centres and scales in double and narrows to float last: x = 3 with cx = 1 and size 4 gives 0.5.
// The filled pass and the outline both use it, so a vertex gets the same coordinates in each.
void sendPosition(const GlApi& gl, const Vec3& p, const CornerStyle& style) {
    gl.glVertex3f(static_cast<GLfloat>((p.x - style.cx) * style.k), static_cast<GLfloat>((p.y - style.cy) * style.k),
                  static_cast<GLfloat>((p.z - style.cz) * style.k));
}

void sendCorner(const GlApi& gl, const DisplayMesh& mesh, std::int32_t i, const CornerStyle& style) {
    const auto v = static_cast<std::size_t>(i);
    // A stored 51 becomes 0.2, and 255 becomes 1.0.
    if (style.colours)
        installMaterial(gl, mesh.red[v] / 255.0, mesh.green[v] / 255.0, mesh.blue[v] / 255.0, style.grey);
    const Vec3& n = mesh.vertexNormals[v];
    gl.glNormal3f(static_cast<GLfloat>(n.x), static_cast<GLfloat>(n.y), static_cast<GLfloat>(n.z));
    if (style.texCoord == 3) {
        gl.glTexCoord3f(static_cast<GLfloat>(n.x), static_cast<GLfloat>(n.y), static_cast<GLfloat>(n.z));
    } else if (style.texCoord == 2) {
        const Vec3& t = mesh.texCoords[v];
        gl.glTexCoord2f(static_cast<GLfloat>(t.x), static_cast<GLfloat>(t.y));
    }
    // The position goes last because glVertex3f emits the vertex with the normal, colour and
    // texture coordinate current at that moment.
    sendPosition(gl, mesh.positions[v], style);
}

// Back faces as thick lines with front faces culled: only the silhouette and creases
// show around the model. Restores the state it changed.
void drawOutline(const GlApi& gl, const DisplayMesh& mesh, bool grey, const CornerStyle& style) {
    gl.glEnable(GL_LINE_SMOOTH);
    gl.glDisable(GL_TEXTURE_2D);
    gl.glEnable(GL_CULL_FACE);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glPolygonMode(GL_BACK, GL_LINE);
    gl.glLineWidth(3.0f);
    gl.glCullFace(GL_FRONT);
    // GL_LEQUAL also lets through line fragments whose depth equals that already stored by the
    // filled faces.
    gl.glDepthFunc(GL_LEQUAL);
    gl.glDisable(GL_LIGHTING);

    // The outline is white in grey mode and black otherwise.
    const GLfloat c = grey ? 1.0f : 0.0f;
    gl.glColor3f(c, c, c);

    gl.glBegin(GL_TRIANGLES);
    for (const Triangle& t : mesh.triangles) {
        sendPosition(gl, mesh.positions[static_cast<std::size_t>(t.a)], style);
        sendPosition(gl, mesh.positions[static_cast<std::size_t>(t.b)], style);
        sendPosition(gl, mesh.positions[static_cast<std::size_t>(t.c)], style);
    }
    gl.glEnd();
    gl.glBegin(GL_QUADS);
    for (const Quad& q : mesh.quads)
        for (int k = 0; k < 4; ++k) sendPosition(gl, mesh.positions[static_cast<std::size_t>(q[k])], style);
    gl.glEnd();

    gl.glDepthFunc(GL_LESS);
    gl.glCullFace(GL_BACK);
    gl.glPolygonMode(GL_BACK, GL_FILL);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_TEXTURE_2D);
    gl.glDisable(GL_TEXTURE_1D);
    gl.glDisable(GL_LINE_SMOOTH);
    gl.glDisable(GL_CULL_FACE);
    gl.glLineWidth(1.0f);
}

void drawPass(const GlApi& gl, const DisplayMesh& mesh, bool overlay, bool grey, bool unlitColours,
              std::int32_t renderType, float cx, float cy, float cz, float size) {
    if (renderType == kRenderCartoon || renderType == kRenderTextured || unlitColours)
        gl.glDisable(GL_LIGHTING);
    else
        gl.glEnable(GL_LIGHTING);
    // Texturing is only ever switched off here; for the other types it stays as the caller left
    // it.
    if (unlitColours || renderType == kRenderWireframe) gl.glDisable(GL_TEXTURE_2D);

    CornerStyle style;
    // unlitColours takes precedence: it sends per-vertex colours even for the textured type and in
    // the overlay.
    style.colours = (renderType != kRenderTextured && !overlay) || unlitColours;
    switch (renderType) {
    case 0:
    case 1:
    case kRenderCartoon:
    case kRenderWireframe:
        style.texCoord = 3;
        break;
    case kRenderTextured:
        style.texCoord = 2;
        break;
    default:
        style.texCoord = 0;
        break;
    }
    style.grey = grey;
    style.cx = cx;
    style.cy = cy;
    style.cz = cz;
    // size must not be zero, or k is infinite and the coordinates sent are no longer finite.
    style.k = 1.0 / static_cast<double>(size);

    for (const Triangle& t : mesh.triangles) {
        gl.glBegin(GL_TRIANGLES);
        sendCorner(gl, mesh, t.a, style);
        sendCorner(gl, mesh, t.b, style);
        sendCorner(gl, mesh, t.c, style);
        gl.glEnd();
    }
    for (const Quad& q : mesh.quads) {
        gl.glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) sendCorner(gl, mesh, q[k], style);
        gl.glEnd();
    }

    // Drawn after the filled faces so that, with depth testing on, their stored depths hide the
    // lines behind them.
    if (renderType == kRenderCartoon && !overlay && !unlitColours) drawOutline(gl, mesh, grey, style);

    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_TEXTURE_2D);
}

// The sign is tested before the cast, since a negative index would turn into a huge size_t.
bool indexBelow(std::int32_t i, std::size_t limit) { return i >= 0 && static_cast<std::size_t>(i) < limit; }

// Whether every face index is below the length of every array the draw reads.
bool facesReadable(const DisplayMesh& mesh, bool unlitColours, std::int32_t renderType) {
    // limit shrinks to the shortest array read, so one comparison per corner covers them all: 10
    // positions and 8 red values give 8, and index 8 is refused.
    std::size_t limit = mesh.positions.size();
    auto narrow = [&limit](std::size_t size) { limit = size < limit ? size : limit; };
    narrow(mesh.vertexNormals.size());
    // This condition has to stay in step with style.colours in drawPass; a textured mesh without
    // unlitColours may have empty colour arrays.
    if (renderType != kRenderTextured || unlitColours) {
        narrow(mesh.red.size());
        narrow(mesh.green.size());
        narrow(mesh.blue.size());
    }
    if (renderType == kRenderTextured) narrow(mesh.texCoords.size());
    for (const Triangle& t : mesh.triangles)
        if (!indexBelow(t.a, limit) || !indexBelow(t.b, limit) || !indexBelow(t.c, limit)) return false;
    for (const Quad& q : mesh.quads)
        for (int k = 0; k < 4; ++k)
            if (!indexBelow(q[k], limit)) return false;
    return true;
}

} // namespace

void setMaterial(double r, double g, double b, bool grey) { installMaterial(activeGlApi(), r, g, b, grey); }

void drawMesh(const DisplayMesh& mesh, bool overlay, bool grey, bool unlitColours, std::int32_t renderType,
              float cx, float cy, float cz, float size) {
    drawPass(activeGlApi(), mesh, overlay, grey, unlitColours, renderType, cx, cy, cz, size);
}

void drawScene(const DisplayMesh& mesh, bool grey, bool unlitColours, std::int32_t renderType, float cx,
               float cy, float cz, float size) {
    if (mesh.positions.empty()) return;
    // A record whose faces point past an array would make the passes read outside it.
    if (!facesReadable(mesh, unlitColours, renderType)) return;
    const GlApi& gl = activeGlApi();

    // The offset pushes the filled faces slightly back in depth, so that the overlay lines on the
    // same vertices are not lost in them.
    if (renderType == kRenderWireframe) {
        gl.glEnable(GL_POLYGON_OFFSET_FILL);
        gl.glPolygonOffset(1.0f, 1.0f);
    }
    gl.glColor3f(1.0f, 1.0f, 1.0f);
    // This white is what the textured type is drawn in when unlitColours is off, as it installs no
    // material per vertex.
    installMaterial(gl, 1.0, 1.0, 1.0, false);
    drawPass(gl, mesh, false, grey, unlitColours, renderType, cx, cy, cz, size);

    if (renderType == kRenderWireframe) {
        gl.glDisable(GL_POLYGON_OFFSET_FILL);
        gl.glColor3f(0.2f, 0.2f, 0.2f);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.glDisable(GL_LIGHTING);
        gl.glDisable(GL_TEXTURE_2D);
        gl.glColor3f(0.2f, 0.2f, 0.2f);
        // drawPass enables lighting again for this type unless unlitColours is set, so the dark
        // colour must be in the material as well as in glColor3f.
        installMaterial(gl, 0.2, 0.2, 0.2, false);
        // The overlay reads no array that facesReadable has not already checked for this type.
        drawPass(gl, mesh, true, grey, unlitColours, kRenderWireframe, cx, cy, cz, size);
        // Polygon mode outlives the call, so without this later drawing would come out as lines.
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_TEXTURE_2D);
}

} // namespace orvenna
