/*
 * Stands in for OpenGL in tests by writing down each call as text instead of drawing. While a
 * RecordingGl lives, its table of functions is installed in place of the previous one; each
 * function finds the live recorder through gRecorder, logs a line such as glEnable(GL_BLEND) and,
 * for some calls, remembers the last state set. Tests can then compare the log or ask for that
 * state. Only one recorder may exist at a time, and its destructor puts the previous table back.
 */
#include "support/recording_gl.h"

#include <cstdio>
#include <stdexcept>

namespace orvenna::testing_support {

namespace {

// The table holds plain functions without an object argument, so this pointer is how they reach
// the recorder. It does not own it, and is null while none is alive.
RecordingGl* gRecorder = nullptr;

std::string joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

// Needs a live recorder, as current() dereferences the pointer unchecked.
void record(const char* name, std::initializer_list<std::string> args) {
    RecordingGl::current().log(std::string(name) + "(" + joined(args) + ")");
}

void APIENTRY recBegin(GLenum mode) {
    RecordingGl& r = RecordingGl::current();
    // The "!!" line goes in just before the call it is about, and the call is still logged. The
    // state is a flag, not a depth, so one glEnd closes any number of nested glBegin calls.
    if (r.insideBegin_) r.log("!! glBegin inside glBegin");
    r.insideBegin_ = true;
    record("glBegin", {glEnumName(mode)});
}
void APIENTRY recEnd() {
    RecordingGl& r = RecordingGl::current();
    if (!r.insideBegin_) r.log("!! glEnd without glBegin");
    r.insideBegin_ = false;
    record("glEnd", {});
}
void APIENTRY recVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    record("glVertex3f", {glNumber(x), glNumber(y), glNumber(z)});
}
void APIENTRY recNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    record("glNormal3f", {glNumber(x), glNumber(y), glNumber(z)});
}
void APIENTRY recColor3f(GLfloat r, GLfloat g, GLfloat b) {
    record("glColor3f", {glNumber(r), glNumber(g), glNumber(b)});
}
void APIENTRY recTexCoord2f(GLfloat s, GLfloat t) { record("glTexCoord2f", {glNumber(s), glNumber(t)}); }
void APIENTRY recTexCoord3f(GLfloat s, GLfloat t, GLfloat r) {
    record("glTexCoord3f", {glNumber(s), glNumber(t), glNumber(r)});
}
void APIENTRY recMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
    // For GL_SHININESS the caller may pass a pointer to a single float, so reading four would run
    // past it. The other parameters are read as four components.
    if (pname == GL_SHININESS) {
        record("glMaterialfv", {glEnumName(face), glEnumName(pname), glNumber(params[0])});
    } else {
        record("glMaterialfv", {glEnumName(face), glEnumName(pname), glNumber(params[0]), glNumber(params[1]),
                                glNumber(params[2]), glNumber(params[3])});
    }
}
void APIENTRY recEnable(GLenum cap) {
    // Keeps only the last setting per capability; the order of the changes can be read from the
    // log.
    RecordingGl::current().enables_[cap] = true;
    record("glEnable", {glEnumName(cap)});
}
void APIENTRY recDisable(GLenum cap) {
    RecordingGl::current().enables_[cap] = false;
    record("glDisable", {glEnumName(cap)});
}
void APIENTRY recBlendFunc(GLenum s, GLenum d) { record("glBlendFunc", {glEnumName(s), glEnumName(d)}); }
void APIENTRY recPolygonMode(GLenum face, GLenum mode) {
    RecordingGl& r = RecordingGl::current();
    // GL_FRONT_AND_BACK is stored as two entries, one per side. A later call for GL_BACK alone
    // then changes that side and leaves the front as it was.
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) r.polygonModes_[GL_FRONT] = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) r.polygonModes_[GL_BACK] = mode;
    record("glPolygonMode", {glEnumName(face), glEnumName(mode)});
}
void APIENTRY recPolygonOffset(GLfloat factor, GLfloat units) {
    record("glPolygonOffset", {glNumber(factor), glNumber(units)});
}
void APIENTRY recLineWidth(GLfloat width) {
    RecordingGl::current().lineWidth_ = width;
    record("glLineWidth", {glNumber(width)});
}
void APIENTRY recCullFace(GLenum mode) {
    RecordingGl::current().cullFace_ = mode;
    record("glCullFace", {glEnumName(mode)});
}
void APIENTRY recDepthFunc(GLenum func) {
    RecordingGl::current().depthFunc_ = func;
    record("glDepthFunc", {glEnumName(func)});
}

// Designated initialisers have to follow the order in which GlApi declares its members. A function
// pointer left out here would be null, so a new member needs its own recording function.
const GlApi kRecordingApi = {
    .glBegin = recBegin,
    .glEnd = recEnd,
    .glVertex3f = recVertex3f,
    .glNormal3f = recNormal3f,
    .glColor3f = recColor3f,
    .glTexCoord2f = recTexCoord2f,
    .glTexCoord3f = recTexCoord3f,
    .glMaterialfv = recMaterialfv,
    .glEnable = recEnable,
    .glDisable = recDisable,
    .glBlendFunc = recBlendFunc,
    .glPolygonMode = recPolygonMode,
    .glPolygonOffset = recPolygonOffset,
    .glLineWidth = recLineWidth,
    .glCullFace = recCullFace,
    .glDepthFunc = recDepthFunc,
};

} // namespace

RecordingGl::RecordingGl() {
    // Checked before anything is changed: when this throws, the recorder already alive stays
    // installed and its destructor still restores the right table.
    if (gRecorder != nullptr) throw std::logic_error("only one RecordingGl at a time");
    gRecorder = this;
    previous_ = installGlApi(&kRecordingApi);
}

RecordingGl::~RecordingGl() {
    // The table goes back before the pointer is cleared, so that no recording function is left
    // installed without a recorder behind it.
    installGlApi(previous_);
    gRecorder = nullptr;
}

RecordingGl& RecordingGl::current() { return *gRecorder; }

// Forgets the remembered state along with the log, so the queries answer "not set" until the next
// call. When used between glBegin and glEnd, the glEnd that follows is logged as unmatched.
void RecordingGl::clear() {
    calls_.clear();
    enables_.clear();
    polygonModes_.clear();
    depthFunc_.reset();
    cullFace_.reset();
    lineWidth_.reset();
    insideBegin_ = false;
}

// Three answers are possible: true, false, or no value when the capability was neither enabled nor
// disabled since the start or the last clear. GL's own defaults are not filled in.
std::optional<bool> RecordingGl::enabled(GLenum cap) const {
    const auto it = enables_.find(cap);
    if (it == enables_.end()) return std::nullopt;
    return it->second;
}

// Ask for GL_FRONT or GL_BACK; GL_FRONT_AND_BACK is never a key, so it gives no value.
std::optional<GLenum> RecordingGl::polygonMode(GLenum face) const {
    const auto it = polygonModes_.find(face);
    if (it == polygonModes_.end()) return std::nullopt;
    return it->second;
}

std::string glNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

std::string glEnumName(GLenum value) {
    // GL reuses numbers across its enums: GL_LINES and GL_ONE are both 1. Two names with the same
    // value cannot both be cases here, so check the value before adding one.
    switch (value) {
    case GL_TRIANGLES: return "GL_TRIANGLES";
    case GL_QUADS: return "GL_QUADS";
    case GL_FRONT: return "GL_FRONT";
    case GL_BACK: return "GL_BACK";
    case GL_FRONT_AND_BACK: return "GL_FRONT_AND_BACK";
    case GL_AMBIENT: return "GL_AMBIENT";
    case GL_DIFFUSE: return "GL_DIFFUSE";
    case GL_SPECULAR: return "GL_SPECULAR";
    case GL_SHININESS: return "GL_SHININESS";
    case GL_EMISSION: return "GL_EMISSION";
    case GL_LIGHTING: return "GL_LIGHTING";
    case GL_TEXTURE_1D: return "GL_TEXTURE_1D";
    case GL_TEXTURE_2D: return "GL_TEXTURE_2D";
    case GL_LINE_SMOOTH: return "GL_LINE_SMOOTH";
    case GL_CULL_FACE: return "GL_CULL_FACE";
    case GL_BLEND: return "GL_BLEND";
    case GL_POLYGON_OFFSET_FILL: return "GL_POLYGON_OFFSET_FILL";
    case GL_SRC_ALPHA: return "GL_SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA: return "GL_ONE_MINUS_SRC_ALPHA";
    case GL_LINE: return "GL_LINE";
    case GL_FILL: return "GL_FILL";
    case GL_LESS: return "GL_LESS";
    case GL_LEQUAL: return "GL_LEQUAL";
    default: break;
    }
    // Values without a name come out as at least four hex digits, so 1 gives 0x0001. Even a full
    // 32-bit value takes only 10 characters and fits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

} // namespace orvenna::testing_support
