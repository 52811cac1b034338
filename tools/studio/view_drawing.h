#pragma once

#include <vector>

#include "designer_library.h"
#include "support/offscreen_gl.h"
#include "view_camera.h"

namespace orvenna {

// How the studio draws the view: one of the render styles (kRenderStyles, 0-based)
// and the library's grey and unlit switches.
struct ViewLook {
    int style = 0;
    bool grey = false;
    bool unlit = false;
};

// Draws the scene with the library's DrawScene into the view rectangle of the
// current OpenGL context (framebufferHeight pixels high): the background, the
// orthographic projection of the camera reaching depth (view units), one white light
// from the viewer's upper left, flat shading for the flat style and the checker
// texture for the textured one.
void drawSceneView(const DesignerApi& api, const ViewCamera& camera, const ViewRect& rect,
                   int framebufferHeight, const ViewLook& look, unsigned int checkerTexture, double depth);

// What drawSceneView does before the library draws: clears the view rectangle to the
// background, sets the orthographic projection of the camera reaching depth, the
// viewer's light and the view's rotation, and enables the depth test.
void beginSceneView(const ViewCamera& camera, const ViewRect& rect, int framebufferHeight, double depth);

// Draws the ground grid (groundGridLines) seen by the camera, after drawSceneView:
// the model in front of a line hides it (the depth buffer is kept). Faint lines, the
// x axis red and the z axis blue.
void drawGroundGrid(const ViewCamera& camera, const ViewRect& rect, int framebufferHeight, double depth);

// Draws a line through the pixels (x0, y0, x1, y1, ...) of the view, on top of the
// scene, closed back to the first point when closed.
void drawPixelLine(const std::vector<double>& xy, bool closed, const ViewRect& rect, int framebufferHeight,
                   const float colour[3], float width);

// Draws a circle of radius pixels about the pixel (x, y) of the view.
void drawPixelCircle(double x, double y, double radius, const ViewRect& rect, int framebufferHeight,
                     const float colour[3]);

// Copies the view rectangle of the colour buffer into texture (made when 0; returned).
unsigned int copyViewToTexture(const ViewRect& rect, int framebufferHeight, unsigned int texture);

// Draws texture (copied by copyViewToTexture from the same rectangle) over the view.
void drawViewTexture(unsigned int texture, const ViewRect& rect, int framebufferHeight);

// Reads the rectangle of the colour buffer (rows from the top).
RgbaImage readPixels(const ViewRect& rect, int framebufferHeight);

} // namespace orvenna
