#pragma once

#include <cstdint>

#include "mesh/display_mesh.h"

namespace orvenna {

// Render types: 0 and 1 lit with per-vertex colours, 2 unlit with a cartoon outline,
// 3 unlit in the colour set before the call with texCoords as texture coordinates,
// 4 lit with a dark wireframe overlay. Any other value draws like 0 without texture
// coordinates.
inline constexpr std::int32_t kRenderCartoon = 2;
inline constexpr std::int32_t kRenderTextured = 3;
inline constexpr std::int32_t kRenderWireframe = 4;

// Installs the front-face material for the colour (r, g, b), each 0..1, or for their
// mean (r + g + b) / 3 in all three components when grey: ambient and diffuse
// (R, G, B, 1), specular (1, 1, 1, 1), shininess 60, emission (0, 0, 0, 1), then
// glColor3f(R, G, B). Calls go through the active GlApi.
void setMaterial(double r, double g, double b, bool grey);

// One pass over mesh: switches lighting and 2D texturing for the type, then sends
// every triangle, then every quad, each in its own glBegin/glEnd, with per-vertex
// colour materials (when the type or unlitColours asks for them and this is not the
// overlay pass), normal, texture coordinate and (position - centre) / size; with type
// 2 (not overlay, not unlitColours) it adds the outline pass. Ends with lighting and
// 2D texturing disabled. The caller makes sure that every array the pass reads covers
// every index the faces name (drawScene checks this).
void drawMesh(const DisplayMesh& mesh, bool overlay, bool grey, bool unlitColours, std::int32_t renderType,
              float cx, float cy, float cz, float size);

// Draws mesh into the current OpenGL context through the active GlApi: a white
// material, the filled pass and, for type 4, the wireframe overlay; leaves lighting
// and 2D texturing disabled. Makes no OpenGL call at all when the mesh has no vertex,
// or when a face names a vertex beyond positions or beyond an attribute array that
// this type reads (colours unless type 3 without unlitColours; vertexNormals;
// texCoords for type 3).
void drawScene(const DisplayMesh& mesh, bool grey, bool unlitColours, std::int32_t renderType, float cx,
               float cy, float cz, float size);

} // namespace orvenna
