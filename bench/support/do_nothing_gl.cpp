/*
 * Fills one constant GlApi table with empty functions chosen by parameter list, so entries with
 * the same signature share a function, and hands out a reference that stays valid until the
 * program ends.
 */
#include "support/do_nothing_gl.h"

#include <benchmark/benchmark.h>

namespace orvenna::bench {

namespace {

void APIENTRY ignoreEnum(GLenum) {}
void APIENTRY ignoreNothing() {}
void APIENTRY ignoreFloat3(GLfloat, GLfloat, GLfloat) {}
void APIENTRY ignoreFloat2(GLfloat, GLfloat) {}
void APIENTRY ignoreFloat1(GLfloat) {}
void APIENTRY ignoreMaterial(GLenum, GLenum, const GLfloat* params) { benchmark::DoNotOptimize(params); }
void APIENTRY ignoreEnum2(GLenum, GLenum) {}

// C++ requires designated initialisers in declaration order, so reordering GlApi's members means
// reordering these lines too.
const GlApi kDoNothingApi = {
    .glBegin = ignoreEnum,
    .glEnd = ignoreNothing,
    .glVertex3f = ignoreFloat3,
    .glNormal3f = ignoreFloat3,
    .glColor3f = ignoreFloat3,
    .glTexCoord2f = ignoreFloat2,
    .glTexCoord3f = ignoreFloat3,
    .glMaterialfv = ignoreMaterial,
    .glEnable = ignoreEnum,
    .glDisable = ignoreEnum,
    .glBlendFunc = ignoreEnum2,
    .glPolygonMode = ignoreEnum2,
    .glPolygonOffset = ignoreFloat2,
    .glLineWidth = ignoreFloat1,
    .glCullFace = ignoreEnum,
    .glDepthFunc = ignoreEnum,
};

} // namespace

const GlApi& doNothingGlApi() { return kDoNothingApi; }

} // namespace orvenna::bench
