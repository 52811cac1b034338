#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvenna {

// An 8-bit RGBA picture, rows from top to bottom, four bytes per pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // The four bytes of the pixel in column x, row y (row 0 at the top).
    const std::uint8_t* at(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
    }
};

// A desktop OpenGL context (compatibility profile, so OpenGL 1.1 immediate mode works)
// without any window or display: EGL on Mesa's surfaceless platform with a pbuffer of
// RGBA 8 bits and a 24-bit depth buffer. Software rendering (llvmpipe) is chosen
// unless the environment already says otherwise (LIBGL_ALWAYS_SOFTWARE).
//
// The view it sets up stands in for a host's: viewport over the whole pbuffer, an
// orthographic projection of -1..1 in x and y (z from -2 to 2, the viewer on +z, so
// larger z is nearer), an identity model view, the depth test with GL_LESS, and one
// white directional light GL_LIGHT0 from the upper left front (-0.3, 0.4, 1).
// Lighting itself stays off: the renderer switches it per pass.
class OffscreenGl {
public:
    // Creates the context of width x height pixels, makes it current on the calling
    // thread and sets up the view. Throws std::runtime_error naming the EGL step that
    // failed; whatever was created before that step is released.
    OffscreenGl(int width, int height);
    // Releases the context and its pbuffer (made not current first if it is current).
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // GL_RENDERER of the context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    std::string renderer() const;

    // Makes this context current on the calling thread again.
    void makeCurrent();
    // Fills the colour buffer with (r, g, b, 1) and the depth buffer with the far value.
    void clear(float r, float g, float b);
    // Waits for the drawing to finish and reads the colour buffer back.
    RgbaImage readRgba() const;

private:
    int width_ = 0;
    int height_ = 0;
    void* surface_ = nullptr; // EGLSurface
    void* context_ = nullptr; // EGLContext
};

// Writes image as a PNG file at path (the folder must exist). Returns false when the
// image is empty or inconsistent, or the file cannot be written.
bool writePng(const std::string& path, const RgbaImage& image);

} // namespace orvenna
