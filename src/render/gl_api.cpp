#include "render/gl_api.h"

#include <stdexcept>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace orvenna {

namespace {

// nullptr stands for the system table, so that nothing depends on the order in which
// module-level objects are initialised.
const GlApi* gInstalled = nullptr;

} // namespace

#if defined(_WIN32)

// Windows: the DLL imports opengl32.dll's functions directly.
const GlApi& systemGlApi() {
    static const GlApi api = {
        .glBegin = ::glBegin,
        .glEnd = ::glEnd,
        .glVertex3f = ::glVertex3f,
        .glNormal3f = ::glNormal3f,
        .glColor3f = ::glColor3f,
        .glTexCoord2f = ::glTexCoord2f,
        .glTexCoord3f = ::glTexCoord3f,
        .glMaterialfv = ::glMaterialfv,
        .glEnable = ::glEnable,
        .glDisable = ::glDisable,
        .glBlendFunc = ::glBlendFunc,
        .glPolygonMode = ::glPolygonMode,
        .glPolygonOffset = ::glPolygonOffset,
        .glLineWidth = ::glLineWidth,
        .glCullFace = ::glCullFace,
        .glDepthFunc = ::glDepthFunc,
    };
    return api;
}

#else

namespace {

// The system OpenGL library, opened on the first drawing command (never at load, so
// that a host that only builds and exports needs no OpenGL installed) and closed
// when this library is unloaded.
class SystemGl {
  public:
    SystemGl() {
        // GLVND's OpenGL library first; the classic libGL of a system without GLVND
        // holds the same functions.
        for (const char* name : {"libOpenGL.so.0", "libGL.so.1"}) {
            handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle_ != nullptr && resolve()) return;
            if (handle_ != nullptr) dlclose(handle_);
            handle_ = nullptr;
        }
    }
    ~SystemGl() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    SystemGl(const SystemGl&) = delete;
    SystemGl& operator=(const SystemGl&) = delete;

    // The table, or nullptr when no OpenGL library could be opened.
    const GlApi* api() const { return handle_ != nullptr ? &api_ : nullptr; }

  private:
    template <typename Function>
    bool find(Function& entry, const char* name) {
        entry = reinterpret_cast<Function>(dlsym(handle_, name));
        return entry != nullptr;
    }
    bool resolve() {
        return find(api_.glBegin, "glBegin") && find(api_.glEnd, "glEnd") && find(api_.glVertex3f, "glVertex3f") &&
               find(api_.glNormal3f, "glNormal3f") && find(api_.glColor3f, "glColor3f") &&
               find(api_.glTexCoord2f, "glTexCoord2f") && find(api_.glTexCoord3f, "glTexCoord3f") &&
               find(api_.glMaterialfv, "glMaterialfv") && find(api_.glEnable, "glEnable") &&
               find(api_.glDisable, "glDisable") && find(api_.glBlendFunc, "glBlendFunc") &&
               find(api_.glPolygonMode, "glPolygonMode") && find(api_.glPolygonOffset, "glPolygonOffset") &&
               find(api_.glLineWidth, "glLineWidth") && find(api_.glCullFace, "glCullFace") &&
               find(api_.glDepthFunc, "glDepthFunc");
    }

    void* handle_ = nullptr;
    GlApi api_{};
};

} // namespace

const GlApi& systemGlApi() {
    static const SystemGl system;
    if (system.api() == nullptr)
        throw std::runtime_error("no OpenGL library (libOpenGL.so.0 or libGL.so.1) could be loaded");
    return *system.api();
}

#endif

const GlApi& activeGlApi() { return gInstalled != nullptr ? *gInstalled : systemGlApi(); }

const GlApi* installGlApi(const GlApi* api) {
    const GlApi* previous = gInstalled;
    gInstalled = api;
    return previous;
}

} // namespace orvenna
