#pragma once

#include <cstdint>

namespace orvenna {

// The background the hosts draw behind the model: a light grey-blue that white
// shapes stand out on.
inline constexpr float kViewBackground[3] = {0.84f, 0.87f, 0.91f};

// The five ways the hosts draw the model with the library's render types. The
// library draws types 0 and 1 alike; "flat" is type 1 with the host's shading model
// set to flat, "textured" draws with a checker texture bound (makeCheckerTexture).
struct RenderStyle {
    const char* name;
    std::int32_t renderType;
};
inline constexpr RenderStyle kRenderStyles[] = {
    {"lit", 0}, {"flat", 1}, {"cartoon", 2}, {"textured", 3}, {"wireframe", 4}};

// The style of that name, or null.
const RenderStyle* renderStyleNamed(const char* name);

// Creates a checker texture of 8 x 8 squares over the texture square (which the
// library's texture coordinates map onto -1..1 of each group's x and y) in the
// current OpenGL context, bound to GL_TEXTURE_2D with modulation, and returns its
// name (to be deleted with glDeleteTextures).
unsigned int makeCheckerTexture();

} // namespace orvenna
