#pragma once

// A table of OpenGL functions that do nothing, for timing the renderer's own work
// (walking the mesh, computing what it sends) without any driver behind it.

#include "render/gl_api.h"

namespace orvenna::bench {

// Every entry set; glMaterialfv's array is handed to benchmark::DoNotOptimize so
// that the material the renderer builds is not optimised away.
const GlApi& doNothingGlApi();

} // namespace orvenna::bench
