/*
 * Checks the table of OpenGL function pointers that the renderer draws through: the system table
 * must point at the linked OpenGL functions, and an installed table must stay active until another
 * replaces it. Tables are told apart by address, since their contents may be equal.
 */
#include <gtest/gtest.h>

#include "render/gl_api.h"

namespace orvenna {
namespace {

// APIENTRY gives it the calling convention of glEnable, without which it could not be assigned to
// the table's pointer.
void APIENTRY doNothingEnable(GLenum) {}

TEST(GlApi, SystemTableHoldsTheSystemFunctions) {
    const GlApi& gl = systemGlApi();
    EXPECT_EQ(gl.glBegin, &::glBegin);
    EXPECT_EQ(gl.glEnd, &::glEnd);
    EXPECT_EQ(gl.glVertex3f, &::glVertex3f);
    EXPECT_EQ(gl.glNormal3f, &::glNormal3f);
    EXPECT_EQ(gl.glColor3f, &::glColor3f);
    EXPECT_EQ(gl.glTexCoord2f, &::glTexCoord2f);
    EXPECT_EQ(gl.glTexCoord3f, &::glTexCoord3f);
    EXPECT_EQ(gl.glMaterialfv, &::glMaterialfv);
    EXPECT_EQ(gl.glEnable, &::glEnable);
    EXPECT_EQ(gl.glDisable, &::glDisable);
    EXPECT_EQ(gl.glBlendFunc, &::glBlendFunc);
    EXPECT_EQ(gl.glPolygonMode, &::glPolygonMode);
    EXPECT_EQ(gl.glPolygonOffset, &::glPolygonOffset);
    EXPECT_EQ(gl.glLineWidth, &::glLineWidth);
    EXPECT_EQ(gl.glCullFace, &::glCullFace);
    EXPECT_EQ(gl.glDepthFunc, &::glDepthFunc);
}

TEST(GlApi, InstalledTableIsActiveUntilTheSystemTableIsRestored) {
    EXPECT_EQ(&activeGlApi(), &systemGlApi()) << "the system table is active by default";
    GlApi first = systemGlApi();
    first.glEnable = doNothingEnable;
    GlApi second = systemGlApi();

    // The return value is the table installed before, with nullptr standing for the system table.
    EXPECT_EQ(installGlApi(&first), nullptr);
    EXPECT_EQ(&activeGlApi(), &first);
    EXPECT_EQ(activeGlApi().glEnable, &doNothingEnable);
    EXPECT_EQ(installGlApi(&second), &first);
    EXPECT_EQ(&activeGlApi(), &second);
    // Also leaves the system table active for the tests that follow.
    EXPECT_EQ(installGlApi(nullptr), &second);
    EXPECT_EQ(&activeGlApi(), &systemGlApi());
}

} // namespace
} // namespace orvenna
