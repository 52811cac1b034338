/*
 * Orvenna Designer modelling core: the C interface a host program calls.
 *
 * The library keeps all of its state inside itself; loading it is enough, there is
 * no initialisation call. Call it from one thread at a time (CancelRunningCall and
 * GetCallProgress, at the end, are the exceptions). No call ever lets a failure
 * escape: a command that fails sets a sticky error flag, which the host reads (and
 * clears) with TakeErrorFlag, and leaves the scene as it was before the call (no
 * stroke half-added, no surface half-built). When the library could not build its
 * state while it was loaded (no memory), every command fails that way and answers 0,
 * false or nothing.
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

/* ---- Scene and groups ----------------------------------------------------------
 * A scene holds one or more groups (independent objects, 0-based indices); there is
 * always a current group. */

/* Back to one empty group, current, with scale 1 and offset (0, 0, 0). */
ORVENNA_API void ResetScene(void);
/* Appends an empty group and makes it current. */
ORVENNA_API void AddGroup(void);
/* Deletes the current group with all its strokes; the previous group becomes current.
 * Deleting the only group leaves one new empty group. */
ORVENNA_API void DeleteGroup(void);
/* Placement of the current group: vertices are drawn at p * scale + (x, y, z). */
ORVENNA_API void SetGroupTransform(float x, float y, float z, float scale);
/* Writes the current group's offset and scale to the four variables. */
ORVENNA_API void GetGroupTransform(float* x, float* y, float* z, float* scale);
ORVENNA_API int32_t GetGroupCount(void);
/* Makes group index current; an index outside 0 .. count - 1 is ignored. */
ORVENNA_API void SelectGroup(int32_t index);
ORVENNA_API int32_t GetCurrentGroup(void);
/* Number of strokes over all groups. */
ORVENNA_API int32_t GetTotalShapeCount(void);

/* ---- Stroke history of the current group ----------------------------------------
 * Each stroke is one history entry. The current entry is 1-based (0 = before the
 * first entry); a new stroke is inserted after it and becomes current. */

/* Adds a stroke: count points (xs[i], ys[i]) of a closed outline (xs and ys hold count
 * floats each, read during the call only) drawn under the view orientation quaternion
 * (w, x, y, z), which is made a unit quaternion (divided by its length unless it is
 * one to within 1e-5 squared); a zero or non-finite quaternion is refused with the
 * error flag. Fewer than 3 points, or an outline that gives no solid, change nothing.
 * A stroke whose surface would pass the work limit (SetWorkLimit) is not added and
 * sets the error flag. Can be stopped with CancelRunningCall. */
ORVENNA_API void AddStroke(int32_t count, const float* xs, const float* ys, float w, float x, float y,
                           float z);
/* Deletes the current stroke; the entry before it becomes current. */
ORVENNA_API void DeleteCurrentShape(void);
ORVENNA_API int32_t GetShapeCount(void);
/* Makes entry index (0 .. count) current; other values are ignored. */
ORVENNA_API void SelectShape(int32_t index);
/* The current entry, 1-based; 0 when there is none. */
ORVENNA_API int32_t GetCurrentShape(void);
/* How the current stroke joins what was drawn before it: 0 union, 1 intersection,
 * 2 the stroke carved out of the earlier object, 3 the earlier object carved out of
 * the stroke. Other modes are ignored. */
ORVENNA_API int32_t GetCombineMode(void);
ORVENNA_API void SetCombineMode(int32_t mode);
/* Lattice cells per unit length of the current group (40 by default). SetResolution
 * accepts 1 .. 1000; other values are ignored and set the error flag. */
ORVENNA_API int32_t GetResolution(void);
ORVENNA_API void SetResolution(int32_t cellsPerUnit);
/* Builds the final surfaces of every group (differences and intersections carved).
 * When any of them fails (no memory, a surface that would pass the work limit, a
 * stroke whose final surface vanishes although its preview did not, a cancel), the
 * error flag is set and every group stays as it was: IsBuilt stays false and the
 * previews are kept. Can be stopped with CancelRunningCall. */
ORVENNA_API void BuildAll(void);
ORVENNA_API bool IsBuilt(void);
/* Which stroke's boxes contain the point (x, y, z): writes a group index and a 0-based
 * history index, or -1 and -1. skipShape is passed over in group skipGroup; in group
 * firstGroup the search stops at stopShape when that entry contains the point. */
ORVENNA_API void FindShapeAt(float x, float y, float z, int32_t skipGroup, int32_t skipShape,
                             int32_t firstGroup, int32_t stopShape, int32_t* foundGroup,
                             int32_t* foundShape);

/* ---- Stroke points and skeleton spheres --------------------------------------------
 * Fetch copies into a buffer of the library; Copy writes it into caller arrays that
 * hold at least Get...Size/Count entries. */

ORVENNA_API void FetchStroke(void);
ORVENNA_API int32_t GetFetchedStrokeSize(void);
ORVENNA_API void CopyFetchedStroke(float* xs, float* ys);
ORVENNA_API void ClearFetchedStroke(void);
/* Replaces the current stroke's outline by count points (xs[i], ys[i]). Its surface is
 * rebuilt when it is next needed (drawing, export, BuildAll), where the work limit
 * applies; an outline whose relief raster would pass the limit is refused here, with
 * the error flag, and the stroke keeps its outline. Can be stopped with
 * CancelRunningCall. */
ORVENNA_API void SetStroke(int32_t count, const float* xs, const float* ys);
/* Collects the skeleton spheres of the current group (or of all groups), in each
 * group's own frame. */
ORVENNA_API void FetchSpheres(bool allGroups);
ORVENNA_API int32_t GetFetchedSphereCount(void);
/* xs, ys, zs and radii each receive GetFetchedSphereCount() floats. */
ORVENNA_API void CopyFetchedSpheres(float* xs, float* ys, float* zs, float* radii);
ORVENNA_API void ClearFetchedSpheres(void);

/* ---- Parameters of the current stroke ---------------------------------------------
 * Without a current stroke the getters answer their defaults and the setters do
 * nothing. */

/* The view orientation the stroke was drawn under, as the unit quaternion AddStroke
 * made of it (identity by default). */
ORVENNA_API void GetStrokeOrientation(float* w, float* x, float* y, float* z);
/* Colour as integers 0..255 (default 204, 204, 204). */
ORVENNA_API void GetShapeColour(int32_t* r, int32_t* g, int32_t* b);
ORVENNA_API void SetShapeColour(int32_t r, int32_t g, int32_t b);
/* Offset along the view axis (default 0). */
ORVENNA_API float GetDepthOffset(void);
ORVENNA_API void SetDepthOffset(float value);
/* Stretch along the view axis (default 1; 0 and non-finite values are refused). */
ORVENNA_API float GetDepthScale(void);
ORVENNA_API void SetDepthScale(float value);
/* Half-width of a flat band between the two halves (default 0, never negative). */
ORVENNA_API float GetThickness(void);
ORVENNA_API void SetThickness(float value);
/* Slope of the depth across the outline in x and y (default 0). */
ORVENNA_API float GetTiltX(void);
ORVENNA_API void SetTiltX(float value);
ORVENNA_API float GetTiltY(void);
ORVENNA_API void SetTiltY(float value);
/* The mirror twin of the stroke: on or off (default off), across the plane at
 * value / 2 on axis 0 (x), 1 (y) or 2 (z, the default). */
ORVENNA_API bool GetMirrorEnabled(void);
ORVENNA_API void SetMirrorEnabled(bool on);
ORVENNA_API float GetMirrorPlane(void);
ORVENNA_API void SetMirrorPlane(float value);
ORVENNA_API int32_t GetMirrorAxis(void);
ORVENNA_API void SetMirrorAxis(int32_t axis);
/* The painted relief raster of the stroke: width x height cells, row by row. It covers
 * the outline's bounding box grown by 10 % about its centre, row 0 at the smallest y:
 * cell (i, j) (index i + j * width) stands for the point
 * (min.x + (max.x - min.x) * i / width, min.y + (max.y - min.y) * j / height) of the
 * stroke's own plane. Redrawing the outline resizes it. */
ORVENNA_API int32_t GetReliefWidth(void);
ORVENNA_API int32_t GetReliefHeight(void);
/* cells receives width x height floats: the relief, the outline drawn as 2.0 where
 * nothing was painted on it. Without a current stroke nothing is written. */
ORVENNA_API void GetReliefImage(float* cells);
/* Paints the relief from width x height floats (count is not read). */
ORVENNA_API void SetReliefValues(int32_t count, const float* cells);
/* How far a relief value of 1 moves the front (z > 0) and back surface (default 0.025). */
ORVENNA_API float GetFrontRelief(void);
ORVENNA_API void SetFrontRelief(float value);
ORVENNA_API float GetBackRelief(void);
ORVENNA_API void SetBackRelief(float value);
ORVENNA_API bool HasRelief(void);

/* ---- Bounds ------------------------------------------------------------------------
 * Both write 1e9 to the minima and -1e9 to the maxima, then the box when there is one. */

/* The current stroke's surface box, in its group's own frame. */
ORVENNA_API void GetShapeBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ);
/* The box of the mesh gathered by the latest DrawScene, PickVertex, export or FetchMesh. */
ORVENNA_API void GetMeshBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ);

/* ---- Files ---------------------------------------------------------------------------
 * Each export gathers the mesh of all groups and writes it to path (a NUL-terminated
 * file name, opened as given). A file that cannot be written, or an invalid option,
 * sets the error flag and leaves any existing file untouched. Every format gets
 * positions, triangles and quads, per-vertex colours and vertex normals; z-up formats
 * receive the model turned from y-up, (x, y, z) -> (x, -z, y).
 *
 *   ExportMesh1(path, normals, colours, name)    Wavefront OBJ: flag1 writes vn and
 *                                                faces a//a, flag2 v x y z r g b (0..1),
 *                                                text the object name (o line; none
 *                                                when empty)
 *   ExportMesh2(path, binary, normals, comment)  PLY: binary little-endian or ASCII,
 *                                                uchar red/green/blue, optional normals,
 *                                                text a comment line
 *   ExportMesh3(path, binary)                    STL, z-up, facet normals, quads split
 *                                                (0, 1, 2), (0, 2, 3)
 *   ExportMesh4(path)                            OFF, triangles and quads
 *   ExportMesh5(path)                            VRML97: IndexedFaceSet with Color and
 *                                                Normal
 *   ExportMesh6(path)                            glTF 2.0 binary (.glb): POSITION with
 *                                                min/max, NORMAL, COLOR_0, 32-bit indices
 *   ExportMesh7(path, zUp, author)               COLLADA 1.4.1: flag Z_UP (model turned)
 *                                                else Y_UP; text the asset's author
 *   ExportMesh8(path)                            X3D 3.3, XML encoding
 *   ExportMesh9(path)                            DXF R12 ASCII, z-up, one 3DFACE per face
 *   ExportMesh10(path, colours, onPlate, unit)   3MF, z-up: flag1 a colour group with
 *                                                per-triangle colours, flag2 lowest point
 *                                                at z = 0 centred on x = y = 0, text the
 *                                                unit (micron, millimeter, centimeter,
 *                                                inch, foot, meter; empty = millimeter;
 *                                                anything else fails)
 *
 * ExportMesh7 (COLLADA) and ExportMesh10 (3MF) stamp the time of the export into the
 * file, or the time that the environment variable SOURCE_DATE_EPOCH holds (seconds
 * since 1970, decimal digits only), so that repeated exports give the same bytes. */

ORVENNA_API void ExportMesh1(const char* path, bool flag1, bool flag2, const char* text);
ORVENNA_API void ExportMesh2(const char* path, bool flag1, bool flag2, const char* text);
ORVENNA_API void ExportMesh3(const char* path, bool flag);
ORVENNA_API void ExportMesh4(const char* path);
ORVENNA_API void ExportMesh5(const char* path);
ORVENNA_API void ExportMesh6(const char* path);
ORVENNA_API void ExportMesh7(const char* path, bool flag, const char* text);
ORVENNA_API void ExportMesh8(const char* path);
ORVENNA_API void ExportMesh9(const char* path);
ORVENNA_API void ExportMesh10(const char* path, bool flag1, bool flag2, const char* text);
/* Writes the gathered triangles to the triangle dump file (su.txt in $TMPDIR or /tmp;
 * C:\Temp\su.txt on Windows); sets the error flag when it cannot be written. */
ORVENNA_API void DumpMeshDebug(void);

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
 * DrawScene, rotated by the orientation (w, x, y, z) (made a unit quaternion as in
 * AddStroke; a zero or non-finite one fails with the error flag) and mapped onto a
 * width x height viewport (-1..1 onto the first to last pixel, mouse origin at the
 * top left). Among the vertices within 24 pixels of (mouseX, mouseY), the one nearest
 * to (rx, ry, rz) in the rotated, normalised frame wins. Returns true and writes that vertex's
 * position in scene coordinates to *outX, *outY, *outZ; otherwise returns false and
 * writes 0 to all three. outX, outY and outZ each point to one float owned by the
 * caller (a null pointer is skipped). */
ORVENNA_API bool PickVertex(float cx, float cy, float cz, float size, float rx, float ry, float rz,
                            int32_t mouseX, int32_t mouseY, float w, float x, float y, float z, int32_t width,
                            int32_t height, bool allGroups, float* outX, float* outY, float* outZ);

/* ---- Extension: mesh access ------------------------------------------------------
 * The gathered display mesh in memory, in the pattern of the stroke and sphere
 * buffers: FetchMesh gathers the mesh and copies it into buffers of the library; the
 * Get...Count queries give its sizes; each Copy writes one buffer into an array that
 * the caller owns and sizes; ClearFetchedMesh empties the buffers. The buffers hold
 * the mesh as it was at the fetch: later commands (strokes, parameters, BuildAll,
 * ResetScene) change nothing in them until the next FetchMesh or ClearFetchedMesh.
 * The arrays are the ones the exporters write, number for number: vertex i has the
 * position, normal and colour of the i-th vertex of an OFF or PLY export of the same
 * mesh, and the faces name vertices by their 0-based index in that order. */

/* Gathers the display mesh of every group (allGroups true) or of the current group
 * only, as the scene stands: each group's surface at the highest level built so far
 * (the preview, or the final surface after BuildAll; FetchMesh builds no final
 * surface). Positions are in scene coordinates (each group's scale and offset
 * applied), as DrawScene and the exports have them; GetMeshBounds then gives the box
 * of this mesh. On failure the buffers are left empty and the error flag is set. */
ORVENNA_API void FetchMesh(bool allGroups);
/* The sizes of the fetched mesh (0 before the first fetch and after a clear). */
ORVENNA_API int32_t GetFetchedVertexCount(void);
ORVENNA_API int32_t GetFetchedTriangleCount(void);
ORVENNA_API int32_t GetFetchedQuadCount(void);
/* Each Copy writes the whole buffer and nothing else, read during the call only:
 *   CopyFetchedPositions  3 x GetFetchedVertexCount() floats, x y z per vertex;
 *   CopyFetchedNormals    3 x GetFetchedVertexCount() floats, the unit vertex normal
 *                         (0 0 0 where a vertex has none: no face, or only
 *                         degenerate ones);
 *   CopyFetchedColours    3 x GetFetchedVertexCount() integers 0..255, red green
 *                         blue per vertex;
 *   CopyFetchedTriangles  3 x GetFetchedTriangleCount() vertex indices;
 *   CopyFetchedQuads      4 x GetFetchedQuadCount() vertex indices, in order around
 *                         each quad.
 * An empty buffer writes nothing (a null array is then allowed). A null array for a
 * buffer that is not empty writes nothing and sets the error flag. */
ORVENNA_API void CopyFetchedPositions(float* xyz);
ORVENNA_API void CopyFetchedNormals(float* xyz);
ORVENNA_API void CopyFetchedColours(int32_t* rgb);
ORVENNA_API void CopyFetchedTriangles(int32_t* indices);
ORVENNA_API void CopyFetchedQuads(int32_t* indices);
/* Empties the buffers and releases their memory. */
ORVENNA_API void ClearFetchedMesh(void);

/* ---- Extension: limits, cancelling and progress ---- */

/* Any thread, at any time: asks the running AddStroke, SetStroke or BuildAll to stop.
 * It is the only command that may be called while another thread is inside the
 * library (GetCallProgress aside). The running call stops within about 50 ms, leaves
 * the scene exactly as it was before it and sets the error flag (on the calling
 * thread's next TakeErrorFlag). Without such a call running it does nothing, and no
 * later call is affected. Safe in a signal handler (lock-free, no memory). */
ORVENNA_API void CancelRunningCall(void);

/* Any thread, at any time: the fraction done, 0 .. 1, of the running AddStroke,
 * SetStroke or BuildAll; it never decreases while the call runs (an estimate: a
 * stage that cannot tell its length moves it on by halves). 1 once that call has
 * returned (until the next such call starts), 0 before the first one. */
ORVENNA_API float GetCallProgress(void);

/* The work limit, in millions of lattice nodes: no lattice that a surface is sampled
 * on, no lattice cache of a placed stroke and no relief raster (counted in pixels) may
 * have more. 32 at load, which leaves every example far below it (0.3 million at
 * most) and lets a stroke across the whole drawing area at the default resolution,
 * stretched to depth scale 3, in (2.5 million); a lattice at the limit takes some 15
 * seconds to sample. An AddStroke, a SetStroke, a BuildAll, or a drawing, pick, export
 * or query that has to rebuild a surface, that would pass it is refused before
 * anything is allocated, with the error flag, the scene as before. The limit covers a
 * whole AddStroke, SetStroke or BuildAll as well: the nodes of every lattice the call
 * samples are added up, and the call is refused in the same way when the sum would
 * pass it.
 * SetWorkLimit accepts 1 .. 2000; other values set the error flag and change
 * nothing. The limit holds until it is set again or the library is unloaded
 * (ResetScene keeps it). */
ORVENNA_API void SetWorkLimit(int32_t millionNodes);
ORVENNA_API int32_t GetWorkLimit(void);

/* The memory limit, in megabytes (MiB): the most memory the library may hold at the
 * peak of a command. 1024 at load (about 1 GB), which leaves every example far below it
 * (a few tens of MB). Before it allocates, an AddStroke, a SetStroke, a BuildAll, or a
 * drawing, pick, export or query that has to rebuild a surface estimates what it will
 * take (the stroke's points, the lattice caches, the surfaces it makes, a relief
 * raster, the gathered mesh) and adds it up over the whole command, starting from an
 * estimate of what the library holds already (the scene's surfaces and caches, the
 * display mesh, the fetched buffers); a command whose sum would pass the limit is
 * refused before that allocation, with the error flag, the scene as before, and a
 * message (GetLastErrorMessage) that names SetMemoryLimit and what the scene holds.
 * What was freed during the command is not taken off, so the sum bounds the command's
 * peak from above; a scene that grows stroke by stroke meets the limit too. A lattice
 * cache that would pass the limit is not made (the surface is sampled without it:
 * slower, the same result).
 * SetMemoryLimit accepts 1 .. 1048576; other values set the error flag and change
 * nothing. The limit holds until it is set again or the library is unloaded
 * (ResetScene keeps it). */
ORVENNA_API void SetMemoryLimit(int32_t megabytes);
ORVENNA_API int32_t GetMemoryLimit(void);

/* ---- Extension: the reason for a failure ---- */

/* The reason for the latest failure that set the error flag, one line of English
 * ("out of memory", "the resolution 0 lies outside 1 .. 1000", ...), as a
 * NUL-terminated string owned by the library: valid until the next command, which may
 * change or empty it; the caller neither changes nor frees it. While the flag is set
 * it names the latest failure that set it (a later failure replaces it); after a
 * TakeErrorFlag that answered true it still names that failure until the next command
 * starts (GetLastErrorMessage itself, CancelRunningCall, GetCallProgress and the
 * product queries do not count); otherwise it is the empty string, never null.
 * Reading it leaves the error flag unchanged, so a host may read it before or after
 * TakeErrorFlag. */
ORVENNA_API const char* GetLastErrorMessage(void);

/* ---- Extension: threads ---- */

/* How many threads a command may use for the work whose result does not depend on
 * their number (sampling a large lattice, welding a large surface): every result, to
 * the last bit, is the same for every count. 0 (at load) means the default, the
 * processor count but at most 8; 1 runs everything on the calling thread. Every
 * thread a command starts has ended before the command returns, so that no thread of
 * the library runs between commands (a host may fork, or unload the library). A child
 * forked from a process that runs other threads sets 1 before its first command:
 * threads started there may wait for ever on locks that the parent's other threads
 * held at the fork.
 * SetThreadCount accepts 0 .. 64; other values set the error flag and change nothing.
 * The setting holds until it is set again or the library is unloaded (ResetScene
 * keeps it). A build without threads (WebAssembly) accepts the same values and always
 * uses one thread. */
ORVENNA_API void SetThreadCount(int32_t threads);
/* The number of threads commands use now: the setting, 0 given as the default it
 * stands for; always 1 in a build without threads. */
ORVENNA_API int32_t GetThreadCount(void);

#endif /* ORVENNA_DESIGNER_H */
