#include "render/gl_api.h"

namespace orvenna {

namespace {

// nullptr stands for the system table, so that nothing depends on the order in which
// module-level objects are initialised.
const GlApi* gInstalled = nullptr;

} // namespace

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

const GlApi& activeGlApi() { return gInstalled != nullptr ? *gInstalled : systemGlApi(); }

const GlApi* installGlApi(const GlApi* api) {
    const GlApi* previous = gInstalled;
    gInstalled = api;
    return previous;
}

} // namespace orvenna
