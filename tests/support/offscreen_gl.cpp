/*
 * Gives tests an OpenGL context that needs no window, and hands its colour buffer back as an
 * image. The constructor takes the shared display, picks a config, creates the pbuffer and then
 * the context, makes them current and sets the fixed view; a step that fails throws. Drawing calls
 * and the members that call GL act on whichever context is current on the thread, so with several
 * objects alive makeCurrent has to come before clear, drawing and readRgba. The display is shared
 * by all the objects, while each one owns its own surface and context.
 */
#include "support/offscreen_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace orvenna {

namespace {

[[noreturn]] void fail(const char* step) {
    char text[96];
    std::snprintf(text, sizeof text, "offscreen OpenGL: %s failed (EGL error 0x%04X)", step,
                  static_cast<unsigned>(eglGetError()));
    throw std::runtime_error(text);
}

// The surfaceless display, initialised on first use and kept for the life of the
// process: contexts come and go, the driver stays loaded. (Terminating the display
// would unload Mesa's driver, and the leak checker would then report the driver's
// own leftovers without any name to tell them apart from ours.)
EGLDisplay surfacelessDisplay() {
    // The initialiser runs once, on the first call. If it throws, the static stays uninitialised
    // and the next call tries again.
    static EGLDisplay display = [] {
        // The last argument 0 keeps a value that is already in the environment. This has to
        // precede eglInitialize, because Mesa reads the variable while it picks its driver.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY) fail("eglGetPlatformDisplay (Mesa surfaceless)");
        EGLint major = 0;
        EGLint minor = 0;
        if (eglInitialize(d, &major, &minor) != EGL_TRUE) fail("eglInitialize");
        return d;
    }();
    return display;
}

// Works on the current context, so it can only run after eglMakeCurrent has succeeded.
void setUpView(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With near -2 and far 2, eye z = 2 gets depth 0, z = 0 gets 0.5 and z = -2 gets 1, which is
    // why GL_LESS keeps the larger z.
    glOrtho(-1.0, 1.0, -1.0, 1.0, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_LIGHTING);
    // The fourth component 0 makes this a direction instead of a place. GL transforms it by the
    // model view in force at the glLightfv call, so the identity must be loaded first.
    const GLfloat direction[4] = {-0.3f, 0.4f, 1.0f, 0.0f};
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glEnable(GL_LIGHT0);
}

} // namespace

OffscreenGl::OffscreenGl(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw std::runtime_error("offscreen OpenGL: the size must be positive");
    EGLDisplay display = surfacelessDisplay();

    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                       EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                       EGL_DEPTH_SIZE,   24,              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // eglChooseConfig also returns EGL_TRUE when no config matches, so the count has to be checked
    // as well.
    if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE || configCount < 1)
        fail("eglChooseConfig (RGBA 8, depth 24, pbuffer, desktop OpenGL)");
    // EGL's default API is OpenGL ES; without this call eglCreateContext would not make a desktop
    // context.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) fail("eglBindAPI (desktop OpenGL)");

    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) fail("eglCreatePbufferSurface");

    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        eglDestroySurface(display, surface);
        fail("eglCreateContext (compatibility profile)");
    }
    if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
        eglDestroyContext(display, context);
        eglDestroySurface(display, surface);
        fail("eglMakeCurrent");
    }
    // The members are set only once every EGL step has succeeded. The destructor does not run for
    // a constructor that throws, so the failure branches above release their handles themselves.
    surface_ = surface;
    context_ = context;
    setUpView(width, height);
}

OffscreenGl::~OffscreenGl() {
    EGLDisplay display = surfacelessDisplay();
    // EGL puts off destroying a context that is still current, so it is let go first. Another
    // object's current context is left alone.
    if (eglGetCurrentContext() == static_cast<EGLContext>(context_))
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(context_));
    eglDestroySurface(display, static_cast<EGLSurface>(surface_));
}

std::string OffscreenGl::renderer() const {
    const GLubyte* name = glGetString(GL_RENDERER);
    // glGetString returns null without a current context, and a std::string must not be built from
    // null.
    return name != nullptr ? reinterpret_cast<const char*>(name) : std::string();
}

void OffscreenGl::makeCurrent() {
    EGLSurface surface = static_cast<EGLSurface>(surface_);
    if (eglMakeCurrent(surfacelessDisplay(), surface, surface, static_cast<EGLContext>(context_)) != EGL_TRUE)
        fail("eglMakeCurrent");
}

void OffscreenGl::clear(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

RgbaImage OffscreenGl::readRgba() const {
    RgbaImage image;
    image.width = width_;
    image.height = height_;
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height_));
    glFinish();
    // Rows are packed tightly whatever alignment was set before: at width 3 a row has 12 bytes,
    // which an alignment of 8 would pad to 16 and so overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // OpenGL's first row is the bottom one.
    image.pixels.resize(bottomUp.size());
    for (int y = 0; y < height_; ++y) {
        // With height 4, output row 0 comes from source row 3 and output row 3 from source row 0.
        const std::uint8_t* from = bottomUp.data() + static_cast<std::size_t>(height_ - 1 - y) * rowBytes;
        std::copy(from, from + rowBytes, image.pixels.data() + static_cast<std::size_t>(y) * rowBytes);
    }
    return image;
}

} // namespace orvenna
