/*
 * Draws a mesh held in plain arrays through fixed-function OpenGL client arrays. Positions are
 * moved into the camera's frame and colours narrowed to bytes in local buffers; the render type
 * then decides the shading, the lighting and whether a second pass adds lines. The array, lighting
 * and depth-test switches are off again at the end.
 */
#include "mesh_snapshot_drawing.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "render_styles.h"

namespace orvenna {

void drawMeshSnapshot(const MeshSnapshot& mesh, const ViewCamera& camera, const ViewRect& rect,
                      int framebufferHeight, const ViewLook& look, double depth) {
    beginSceneView(camera, rect, framebufferHeight, depth);
    if (mesh.empty()) {
        glDisable(GL_DEPTH_TEST);
        return;
    }
    // Every vertex as the library sends it: (p - centre) / size.
    const std::size_t vertices = mesh.positions.size() / 3;
    std::vector<float> xyz(mesh.positions.size());
    const double k = 1.0 / camera.size;
    for (std::size_t i = 0; i < vertices; ++i)
        for (int a = 0; a < 3; ++a)
            xyz[3 * i + a] = static_cast<float>((mesh.positions[3 * i + a] - camera.centre[a]) * k);
    std::vector<std::uint8_t> rgb(mesh.colours.size());
    for (std::size_t i = 0; i < vertices; ++i) {
        const std::int32_t* c = &mesh.colours[3 * i];
        // Integer division drops the remainder: 10, 20 and 40 give 70 / 3 = 23.
        const std::int32_t mean = (c[0] + c[1] + c[2]) / 3;
        for (int a = 0; a < 3; ++a)
            rgb[3 * i + a] = static_cast<std::uint8_t>(look.grey ? mean : c[a]);
    }
    const int type = kRenderStyles[look.style].renderType;
    // Types 2 and 3 show their plain vertex colours even when the look allows light.
    const bool lit = !look.unlit && type != 2 && type != 3;
    glShadeModel(type == 1 ? GL_FLAT : GL_SMOOTH);
    if (lit) {
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glEnable(GL_LIGHTING);
        glMaterialfv(GL_FRONT, GL_SPECULAR, white);
        glMaterialfv(GL_FRONT, GL_EMISSION, black);
        glMaterialf(GL_FRONT, GL_SHININESS, 60.0f);
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_LIGHTING);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // OpenGL keeps only these addresses and reads the arrays when glDrawElements runs, so xyz, rgb
    // and mesh must stay alive and unresized until the last faces() call.
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    glColorPointer(3, GL_UNSIGNED_BYTE, 0, rgb.data());
    const auto faces = [&] {
        if (!mesh.triangles.empty())
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.triangles.size()), GL_UNSIGNED_INT,
                           mesh.triangles.data());
        if (!mesh.quads.empty())
            glDrawElements(GL_QUADS, static_cast<GLsizei>(mesh.quads.size()), GL_UNSIGNED_INT, mesh.quads.data());
    };
    if (type == 4) {
        // Pushes the filled faces slightly back in depth, so that the lines drawn later in the
        // same places are not hidden by them in patches.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
    }
    faces();
    if (type == 4) {
        // The dark wireframe over the faces.
        glDisable(GL_POLYGON_OFFSET_FILL);
        // With the colour array or lighting still on, the single glColor3f colour would not decide
        // how the lines look.
        glDisableClientState(GL_COLOR_ARRAY);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHTING);
        glColor3f(0.2f, 0.2f, 0.2f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        faces();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
}

} // namespace orvenna
