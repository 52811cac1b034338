/*
 * Draws the studio's view with fixed-function OpenGL: the scene and the ground grid in the
 * camera's view units, overlay lines and view copies in window pixels. The functions share nothing
 * but the current context's state and buffers. The scene comes first, since beginSceneView clears
 * the rectangle and the depth buffer that the grid is then tested against. Functions that draw
 * load their own viewport and matrices, so an overlay can follow the scene directly, and the
 * window's y-down rectangle is flipped to OpenGL's y-up rows wherever it is handed over.
 */
#include "view_drawing.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

#include "preview_clip.h"
#include "render_styles.h"
#include "view_guides.h"

namespace orvenna {

namespace {

// The view rectangle as OpenGL's viewport (origin at the bottom left).
void setViewport(const ViewRect& rect, int framebufferHeight) {
    // The rectangle's lower edge lies y + height below the window's top, and OpenGL counts from
    // the bottom: with 800 rows, y = 100 and height = 600 the viewport starts at row 100.
    glViewport(rect.x, framebufferHeight - rect.y - rect.height, rect.width, rect.height);
}

// An orthographic projection in the view's pixels, y down, for overlays.
void pixelProjection(const ViewRect& rect, int framebufferHeight) {
    setViewport(rect, framebufferHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped to make y run down. The range starts at rect.x and rect.y, so
    // overlay points are window pixels, not offsets within the rectangle.
    glOrtho(rect.x, rect.x + rect.width, rect.y + rect.height, rect.y, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}

} // namespace

void beginSceneView(const ViewCamera& camera, const ViewRect& rect, int framebufferHeight, double depth) {
    setViewport(rect, framebufferHeight);
    // glClear ignores the viewport but obeys the scissor box; without it the clear would wipe the
    // whole framebuffer, including what lies around the view.
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x, framebufferHeight - rect.y - rect.height, rect.width, rect.height);
    glClearColor(kViewBackground[0], kViewBackground[1], kViewBackground[2], 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const Vec2d half = camera.halfExtent(rect);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near is -depth, so points on the viewer's side of the centre are drawn too; anything further
    // than depth from the centre plane is clipped.
    glOrtho(-half[0], half[0], -half[1], half[1], -depth, depth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The light stays with the viewer: placed before the view's rotation.
    const GLfloat direction[4] = {-0.3f, 0.4f, 1.0f, 0.0f};
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The position is transformed by the modelview matrix current at this call, which is why the
    // identity is loaded above. Its fourth component 0 makes it a direction, the same for the
    // whole scene.
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glEnable(GL_LIGHT0);
    // Just the rotation matrix of the result is used. Moving by centre and dividing by size
    // happens in the vertices themselves, in the library's DrawScene and in drawGroundGrid's
    // vertex.
    const PictureView rotation = fitPictureView({}, camera.orientation, 1, 1, std::nullopt, std::nullopt);
    glLoadMatrixd(rotation.rotation.data());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

void drawSceneView(const DesignerApi& api, const ViewCamera& camera, const ViewRect& rect,
                   int framebufferHeight, const ViewLook& look, unsigned int checkerTexture, double depth) {
    // look.style indexes kRenderStyles without a check, so it must be a valid index. The depth
    // buffer filled here is what drawGroundGrid relies on afterwards.
    beginSceneView(camera, rect, framebufferHeight, depth);
    const RenderStyle& style = kRenderStyles[look.style];
    glShadeModel(style.renderType == 1 ? GL_FLAT : GL_SMOOTH);
    if (style.renderType == 3) {
        glBindTexture(GL_TEXTURE_2D, checkerTexture);
        glEnable(GL_TEXTURE_2D);
    }
    // In the preview a carving stroke's own surface (a traced hole's prism) would stand
    // out of the model: it is drawn only within the box of the strokes that add to it.
    beginPreviewClip(previewClipBox(api), camera.centre, camera.size);
    api.DrawScene(0, look.grey, look.unlit, style.renderType, static_cast<float>(camera.centre[0]),
                  static_cast<float>(camera.centre[1]), static_cast<float>(camera.centre[2]),
                  static_cast<float>(camera.size));
    endPreviewClip();
    // The modes used for the scene are put back so that the shading, texture and lighting of this
    // draw do not carry over into the grid or the overlays.
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

void drawGroundGrid(const ViewCamera& camera, const ViewRect& rect, int framebufferHeight, double depth) {
    setViewport(rect, framebufferHeight);
    const Vec2d half = camera.halfExtent(rect);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Camera, rectangle and depth must be those given to drawSceneView: depth values written under
    // another projection would not compare with the grid's.
    glOrtho(-half[0], half[0], -half[1], half[1], -depth, depth);
    glMatrixMode(GL_MODELVIEW);
    const PictureView rotation = fitPictureView({}, camera.orientation, 1, 1, std::nullopt, std::nullopt);
    glLoadMatrixd(rotation.rotation.data());
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    // A line at exactly the depth of a surface still passes, where GL_LESS would drop it.
    glDepthFunc(GL_LEQUAL);
    // The translucent lines test depth without writing it, so they blend where they cross and
    // leave the model's depths as they were.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.0f);
    // The library draws a point p at (p - centre) / size: the grid goes the same way.
    const auto vertex = [&](const Vec3d& p) {
        glVertex3d((p[0] - camera.centre[0]) / camera.size, (p[1] - camera.centre[1]) / camera.size,
                   (p[2] - camera.centre[2]) / camera.size);
    };
    glBegin(GL_LINES);
    for (const auto& line : groundGridLines()) {
        // The exact comparison holds because the middle line of groundGridLines has k = 0, which
        // gives a coordinate of exactly 0.0.
        const bool xAxis = line[0][2] == 0.0 && line[1][2] == 0.0; // along x through the origin
        const bool zAxis = line[0][0] == 0.0 && line[1][0] == 0.0;
        if (xAxis)
            glColor4f(0.85f, 0.2f, 0.2f, 0.7f);
        else if (zAxis)
            glColor4f(0.2f, 0.35f, 0.9f, 0.7f);
        else
            glColor4f(0.35f, 0.4f, 0.48f, 0.35f);
        vertex(line[0]);
        vertex(line[1]);
    }
    glEnd();
    // Depth writes must come back on: glClear obeys the mask too, and the next beginSceneView
    // could not clear the depth buffer without them.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

void drawPixelLine(const std::vector<double>& xy, bool closed, const ViewRect& rect, int framebufferHeight,
                   const float colour[3], float width) {
    // Fewer than four numbers are less than two points, so nothing is drawn and no state is
    // touched.
    if (xy.size() < 4) return;
    pixelProjection(rect, framebufferHeight);
    glLineWidth(width);
    glColor3f(colour[0], colour[1], colour[2]);
    glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    // Testing i + 1 leaves out an unpaired last number instead of reading past the end.
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        glVertex2d(xy[i], xy[i + 1]);
    glEnd();
    glLineWidth(1.0f);
}

void drawPixelCircle(double x, double y, double radius, const ViewRect& rect, int framebufferHeight,
                     const float colour[3]) {
    std::vector<double> xy;
    for (int k = 0; k < 48; ++k) {
        // The 48 points stop one step short of the full turn, as the closed line joins the last to
        // the first. With y down, k = 12 gives the point radius pixels below the centre.
        const double t = 2.0 * std::numbers::pi * k / 48;
        xy.push_back(x + radius * std::cos(t));
        xy.push_back(y + radius * std::sin(t));
    }
    drawPixelLine(xy, true, rect, framebufferHeight, colour, 1.5f);
}

unsigned int copyViewToTexture(const ViewRect& rect, int framebufferHeight, unsigned int texture) {
    GLuint name = texture;
    // A new texture belongs to the caller, who passes the returned name back in to reuse it;
    // nothing here deletes it.
    if (name == 0) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter needs mipmaps, and a texture without them would not be usable.
    // Nearest sampling also keeps the copied pixels unblended when drawn back at their own size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, rect.x, framebufferHeight - rect.y - rect.height, rect.width,
                     rect.height, 0);
    return name;
}

void drawViewTexture(unsigned int texture, const ViewRect& rect, int framebufferHeight) {
    pixelProjection(rect, framebufferHeight);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    // GL_REPLACE shows the copied colours as they are; the usual GL_MODULATE, restored below,
    // would tint them with the last glColor.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    // The copy's first row is the bottom of the view, so t = 1 belongs to the rectangle's top
    // edge.
    glTexCoord2f(0, 1);
    glVertex2d(rect.x, rect.y);
    glTexCoord2f(1, 1);
    glVertex2d(rect.x + rect.width, rect.y);
    glTexCoord2f(1, 0);
    glVertex2d(rect.x + rect.width, rect.y + rect.height);
    glTexCoord2f(0, 0);
    glVertex2d(rect.x, rect.y + rect.height);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
}

RgbaImage readPixels(const ViewRect& rect, int framebufferHeight) {
    RgbaImage image;
    image.width = rect.width;
    image.height = rect.height;
    // Widening the first factor makes the product a size_t computation, beyond the range of int.
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(rect.width) * rect.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(rect.x, framebufferHeight - rect.y - rect.height, rect.width, rect.height, GL_RGBA,
                 GL_UNSIGNED_BYTE, bottomUp.data());
    image.pixels.resize(bottomUp.size());
    // OpenGL delivers rows from the bottom and the image wants them from the top: with a height of
    // 3, row 0 of the image is read from row 2.
    const std::size_t row = static_cast<std::size_t>(rect.width) * 4;
    for (int y = 0; y < rect.height; ++y)
        std::copy_n(bottomUp.data() + (rect.height - 1 - y) * row, row, image.pixels.data() + y * row);
    return image;
}

} // namespace orvenna
