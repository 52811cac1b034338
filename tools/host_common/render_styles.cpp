/*
 * Finds a render style by its exact name in a fixed table, and builds a checker texture in the
 * current OpenGL context.
 */
#include "render_styles.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace orvenna {

const RenderStyle* renderStyleNamed(const char* name) {
    for (const RenderStyle& style : kRenderStyles)
        if (std::strcmp(name, style.name) == 0) return &style;
    return nullptr;
}

unsigned int makeCheckerTexture() {
    constexpr int kSide = 64;
    std::vector<GLubyte> texels(kSide * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Integer division by 8 gives the square's column and row: texel (8, 0) sums to 1 and
            // is dark, (8, 8) sums to 2 and is light.
            const bool dark = ((x / 8) + (y / 8)) % 2 == 1;
            GLubyte* t = &texels[static_cast<std::size_t>((y * kSide + x) * 3)];
            t[0] = dark ? 60 : 235;
            t[1] = dark ? 90 : 225;
            t[2] = dark ? 150 : 200;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The default minifying filter needs mipmaps; with only level 0 uploaded, the texture would be
    // incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSide, kSide, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return texture;
}

} // namespace orvenna
