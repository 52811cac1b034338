/*
 * Orvenna Designer modelling core: the C interface a host program calls.
 *
 * The library keeps all of its state inside itself; loading it is enough, there is
 * no initialisation call. Call it from one thread at a time. No call ever lets a
 * failure escape: a command that fails sets a sticky error flag, which the host
 * reads (and clears) with TakeErrorFlag.
 *
 * Valid C99 and C++.
 */
#ifndef ORVENNA_DESIGNER_H
#define ORVENNA_DESIGNER_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#define ORVENNA_EXTERN_C extern "C"
#else
#define ORVENNA_EXTERN_C extern
#endif

#if defined(_WIN32)
#if defined(ORVENNA_BUILDING)
#define ORVENNA_EXPORT_IMPORT __declspec(dllexport)
#else
#define ORVENNA_EXPORT_IMPORT __declspec(dllimport)
#endif
#if defined(__GNUC__)
#define ORVENNA_CDECL __attribute__((cdecl))
#else
#define ORVENNA_CDECL /* the default calling convention of C on Windows is cdecl */
#endif
#define ORVENNA_API ORVENNA_EXTERN_C ORVENNA_EXPORT_IMPORT ORVENNA_CDECL
#else
#define ORVENNA_API ORVENNA_EXTERN_C __attribute__((visibility("default")))
#endif

/* ---- Errors ------------------------------------------------------------------ */

/* True when a command failed since the previous call; the flag is cleared by the call. */
ORVENNA_API bool TakeErrorFlag(void);

/* ---- Product information ------------------------------------------------------
 * Each returns a NUL-terminated constant string owned by the library for as long as
 * it is loaded; the caller neither changes nor frees it. */

ORVENNA_API const char* GetProductName(void);    /* "Orvenna Designer" */
ORVENNA_API const char* GetCompanyName(void);    /* "Orvenna Company" */
ORVENNA_API const char* GetContactAddress(void); /* the maker's e-mail address */
ORVENNA_API const char* GetWebAddress(void);     /* the maker's web address */

/* ---- Drawing and picking -------------------------------------------------------
 * Both gather the scene's display mesh first (every group for DrawScene; every group
 * or the current one for PickVertex), and it stays the mesh they read until the next
 * gathering. Neither reports a failure other than through TakeErrorFlag. */

/* Draws the scene into the caller's current OpenGL context with OpenGL 1.1 immediate
 * mode, every vertex sent as (p - (cx, cy, cz)) / size. renderType: 0 or 1 lit with
 * vertex colours, 2 unlit with a dark cartoon outline, 3 unlit in the current colour
 * with the texture coordinates of the mesh, 4 lit with a dark wireframe overlay.
 * grey draws every vertex colour as its grey mean (and the outline white);
 * unlitColours draws vertex colours without lighting or 2D texturing in every type.
 * reserved is not used. Leaves lighting and 2D texturing disabled; sets no camera,
 * light or texture. A scene without vertices makes no OpenGL call at all. */
ORVENNA_API void DrawScene(int32_t reserved, bool grey, bool unlitColours, int32_t renderType, float cx,
                           float cy, float cz, float size);

/* Picks the mesh vertex under the mouse, in software: each vertex is normalised as by
 * DrawScene, rotated by the orientation (w, x, y, z) and mapped onto a width x height
 * viewport (-1..1 onto the first to last pixel, mouse origin at the top left). Among
 * the vertices within 24 pixels of (mouseX, mouseY), the one nearest to (rx, ry, rz)
 * in the rotated, normalised frame wins. Returns true and writes that vertex's
 * position in scene coordinates to *outX, *outY, *outZ; otherwise returns false and
 * writes 0 to all three. outX, outY and outZ each point to one float owned by the
 * caller (a null pointer is skipped). */
ORVENNA_API bool PickVertex(float cx, float cy, float cz, float size, float rx, float ry, float rz,
                            int32_t mouseX, int32_t mouseY, float w, float x, float y, float z, int32_t width,
                            int32_t height, bool allGroups, float* outX, float* outY, float* outZ);

#endif /* ORVENNA_DESIGNER_H */
