#pragma once

// The OpenGL 1.1 functions the renderer calls, as a table of function pointers, so
// that the drawing can go to the system OpenGL or to a table that a test installs.

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h> // APIENTRY and WINGDIAPI, which GL/gl.h expects on Windows
#endif
#include <GL/gl.h>

namespace orvenna {

// One entry per OpenGL call of the renderer, named after it, with the GL calling
// convention. Every entry of a table handed to the renderer must be set.
struct GlApi {
    void(APIENTRY* glBegin)(GLenum mode);
    void(APIENTRY* glEnd)();
    void(APIENTRY* glVertex3f)(GLfloat x, GLfloat y, GLfloat z);
    void(APIENTRY* glNormal3f)(GLfloat nx, GLfloat ny, GLfloat nz);
    void(APIENTRY* glColor3f)(GLfloat red, GLfloat green, GLfloat blue);
    void(APIENTRY* glTexCoord2f)(GLfloat s, GLfloat t);
    void(APIENTRY* glTexCoord3f)(GLfloat s, GLfloat t, GLfloat r);
    void(APIENTRY* glMaterialfv)(GLenum face, GLenum pname, const GLfloat* params);
    void(APIENTRY* glEnable)(GLenum cap);
    void(APIENTRY* glDisable)(GLenum cap);
    void(APIENTRY* glBlendFunc)(GLenum sfactor, GLenum dfactor);
    void(APIENTRY* glPolygonMode)(GLenum face, GLenum mode);
    void(APIENTRY* glPolygonOffset)(GLfloat factor, GLfloat units);
    void(APIENTRY* glLineWidth)(GLfloat width);
    void(APIENTRY* glCullFace)(GLenum mode);
    void(APIENTRY* glDepthFunc)(GLenum func);
};

// The table of the system OpenGL library's own functions (GLVND's libOpenGL on Linux,
// opengl32.dll on Windows). They draw into whatever context is current. On Linux the
// library is opened with dlopen on the first call (libOpenGL.so.0, else libGL.so.1);
// when neither can be opened this throws std::runtime_error (the drawing command
// then fails and sets the error flag), and so does every later call.
const GlApi& systemGlApi();

// The table the renderer calls: the one last installed, or the system table (which
// may throw, as above).
const GlApi& activeGlApi();

// Makes *api the active table; nullptr makes the system table active again. The
// table is borrowed, not copied: the caller keeps it alive while it is installed.
// Returns the table installed before (nullptr when that was the system table).
const GlApi* installGlApi(const GlApi* api);

} // namespace orvenna
