#pragma once

#include "scene_readout.h"
#include "view_camera.h"
#include "view_drawing.h"

namespace orvenna {

// Draws the studio's copy of the library's last mesh into the view rectangle, with
// the projection, light and clearing of drawSceneView, in the manner of the
// library's own drawing of the look's style: lit with the vertex colours and their
// material (flat shading for the flat style, a dark wireframe over the faces for the
// wireframe style, unlit colours for the cartoon and textured styles and the unlit
// switch, grey means for the grey switch). The window draws it while a worker is
// inside the library, which must then not be called; an empty snapshot leaves the
// cleared view.
void drawMeshSnapshot(const MeshSnapshot& mesh, const ViewCamera& camera, const ViewRect& rect,
                      int framebufferHeight, const ViewLook& look, double depth);

} // namespace orvenna
