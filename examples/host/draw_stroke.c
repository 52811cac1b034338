/*
 * A small host of the Orvenna Designer library, linked against it (not loaded with
 * dlopen): it draws one stroke, an ellipse of 40 points seen from the front, fetches
 * the mesh the library made of it and prints its counts and box.
 *
 *   vertices 1379 triangles 2754 quads 0
 *   bounds -0.40 -0.30 -0.33 0.40 0.30 0.33
 *
 * Exit status 0 when the library made a mesh of the stroke, 1 otherwise.
 */
#include <orvenna/designer.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    enum { kPoints = 40 };
    float xs[kPoints], ys[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        const double angle = 2.0 * 3.14159265358979323846 * i / kPoints;
        xs[i] = (float)(0.4 * cos(angle));
        ys[i] = (float)(0.3 * sin(angle));
    }
    AddStroke(kPoints, xs, ys, 1.0f, 0.0f, 0.0f, 0.0f); /* drawn under the identity view */
    SetShapeColour(200, 120, 60);

    FetchMesh(true);
    const int32_t vertices = GetFetchedVertexCount();
    const int32_t triangles = GetFetchedTriangleCount();
    const int32_t quads = GetFetchedQuadCount();
    if (TakeErrorFlag() || vertices == 0) {
        fprintf(stderr, "the library made no mesh of the stroke\n");
        return 1;
    }
    printf("vertices %d triangles %d quads %d\n", (int)vertices, (int)triangles, (int)quads);

    /* The positions: x, y, z of every vertex, in arrays the host owns. */
    float* positions = malloc(sizeof(float) * 3 * (size_t)vertices);
    if (positions == NULL) return 1;
    CopyFetchedPositions(positions);
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (int32_t v = 0; v < vertices; ++v) {
        for (int k = 0; k < 3; ++k) {
            const float p = positions[3 * v + k];
            if (p < low[k]) low[k] = p;
            if (p > high[k]) high[k] = p;
        }
    }
    printf("bounds %.2f %.2f %.2f %.2f %.2f %.2f\n", low[0], low[1], low[2], high[0], high[1], high[2]);
    free(positions);
    ClearFetchedMesh();
    return 0;
}
