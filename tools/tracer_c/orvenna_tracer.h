/* The picture tracer as a C library (libOrvennaTracer.so), for hosts that are not
 * written in C++ (the Python package loads it with ctypes): a PNG or JPEG file, or
 * pixels in memory, becomes closed outlines in the modelling library's normalised
 * drawing coordinates, ready for AddStroke. Valid C99 and C++. Linux only, like the
 * other hosts' pieces.
 *
 * A trace is an opaque result that the caller frees with OrvennaTraceFree; every
 * other function only reads it. No function keeps a pointer it was given, and none
 * throws or prints. */
#ifndef ORVENNA_TRACER_H
#define ORVENNA_TRACER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVENNA_TRACER_API __attribute__((visibility("default")))

/* How to trace. OrvennaTraceDefaults fills in the defaults. */
typedef struct OrvennaTraceOptions {
    int32_t channel;  /* 0 automatic (alpha where transparency varies, else brightness),
                         1 brightness (dark is inside), 2 alpha (opaque is inside) */
    int32_t invert;   /* non-zero: swap inside and outside */
    int32_t holes;    /* non-zero: trace each region's holes too (else they are filled) */
    int32_t reserved; /* 0 */
    double threshold; /* level 0..255 between inside and outside; negative: Otsu's method */
    double minArea;   /* pixels: smaller specks dropped, smaller holes filled; negative:
                         a disc of radius 0.04 in drawing units */
    double scale;     /* > 0; 1: the picture's longer side spans -1..1 */
    double offsetX;   /* where the picture's centre goes */
    double offsetY;
    double spacing; /* between outline points, 0.035..1 (default 0.05) */
} OrvennaTraceOptions;

typedef struct OrvennaTrace OrvennaTrace;

/* Kinds of failure (OrvennaTraceErrorKind). */
enum {
    ORVENNA_TRACE_OK = 0,
    ORVENNA_TRACE_UNREADABLE = 1,       /* the file cannot be read or is no PNG or JPEG */
    ORVENNA_TRACE_BAD_PICTURE = 2,      /* the size or layout of the pixels is not taken */
    ORVENNA_TRACE_BAD_OPTIONS = 3,      /* an option is out of its range */
    ORVENNA_TRACE_NO_REGION = 4,        /* nothing inside the threshold, or only specks */
    ORVENNA_TRACE_REGION_TOO_SMALL = 5, /* a region or hole too small or thin for a solid */
    ORVENNA_TRACE_OUT_OF_MEMORY = 6
};

/* Fills options with the defaults. options must not be NULL. */
ORVENNA_TRACER_API void OrvennaTraceDefaults(OrvennaTraceOptions* options);

/* Traces the PNG or JPEG file at path (UTF-8 bytes as the file system takes them).
 * options NULL means the defaults. Returns a trace to free with OrvennaTraceFree; it
 * holds either the outlines or an error (OrvennaTraceErrorKind); NULL only when not
 * even the error can be allocated. */
ORVENNA_TRACER_API OrvennaTrace* OrvennaTraceFile(const char* path, const OrvennaTraceOptions* options);

/* Traces width x height pixels of channels bytes each (1 grey, 2 grey and alpha, 3 RGB,
 * 4 RGBA), rows from the top, packed: pixels holds width * height * channels bytes,
 * read during the call only. name (may be NULL: "the picture") starts every message.
 * Returns as OrvennaTraceFile does. */
ORVENNA_TRACER_API OrvennaTrace* OrvennaTracePixels(int32_t width, int32_t height, int32_t channels,
                                                    const uint8_t* pixels, const OrvennaTraceOptions* options,
                                                    const char* name);

/* ORVENNA_TRACE_OK, or the kind of failure; for NULL, ORVENNA_TRACE_OUT_OF_MEMORY. */
ORVENNA_TRACER_API int32_t OrvennaTraceErrorKind(const OrvennaTrace* trace);

/* The failure's message (naming the picture and what went wrong), "" when the trace
 * succeeded. Owned by the trace: valid until OrvennaTraceFree. */
ORVENNA_TRACER_API const char* OrvennaTraceErrorMessage(const OrvennaTrace* trace);

/* What was traced; any pointer may be NULL. All 0 for a failed trace. threshold: the
 * level used; channel: 1 brightness or 2 alpha; pixelSize: drawing units per pixel. */
ORVENNA_TRACER_API void OrvennaTraceSummary(const OrvennaTrace* trace, int32_t* width, int32_t* height,
                                            int32_t* channel, double* threshold, double* pixelSize,
                                            int32_t* regions, int32_t* holes);

/* The number of outlines, in the order to draw them: each region, then its holes
 * (to carve, mode subtract), then the regions within those holes. 0 for a failed trace. */
ORVENNA_TRACER_API int32_t OrvennaTraceOutlineCount(const OrvennaTrace* trace);

/* Outline index (0 .. count - 1): its number of points (0 for an index out of range),
 * its kind (0 region, 1 hole; -1 out of range), the region it belongs to, the number of
 * the hole (-1 for a region's outline), the radius of the largest disc within it, and
 * a hole's cut depth (the half-depth its region's solid reaches over it, inflated at
 * depth scale 1 with no band) and cut shift (x, y: the region outline's box centre
 * less the hole's; any pointer may be NULL), 0 for a region. */
ORVENNA_TRACER_API int32_t OrvennaTraceOutlineSize(const OrvennaTrace* trace, int32_t index);
ORVENNA_TRACER_API int32_t OrvennaTraceOutlineKind(const OrvennaTrace* trace, int32_t index);
ORVENNA_TRACER_API int32_t OrvennaTraceOutlineRegion(const OrvennaTrace* trace, int32_t index);
ORVENNA_TRACER_API int32_t OrvennaTraceOutlineHole(const OrvennaTrace* trace, int32_t index);
ORVENNA_TRACER_API double OrvennaTraceOutlineInradius(const OrvennaTrace* trace, int32_t index);
ORVENNA_TRACER_API double OrvennaTraceOutlineCutDepth(const OrvennaTrace* trace, int32_t index);
ORVENNA_TRACER_API void OrvennaTraceOutlineCutShift(const OrvennaTrace* trace, int32_t index, double* x,
                                                    double* y);

/* The band (thickness) a hole's stroke needs to cut through its region when the
 * region's stroke has the given depth scale, band thickness and tilt (the hole's
 * stroke keeps all three, its band widened): thickness + |depthScale| x (cutDepth +
 * |tiltX x shiftX + tiltY x shiftY|), from the hole's cut depth and shift. */
ORVENNA_TRACER_API double OrvennaTraceHoleThickness(double cutDepth, double shiftX, double shiftY,
                                                   double depthScale, double thickness, double tiltX,
                                                   double tiltY);

/* Copies the points of outline index into xy as x0, y0, x1, y1, ...: the caller
 * provides 2 * OrvennaTraceOutlineSize(trace, index) doubles. The outline is closed
 * (its first point not repeated), simple and counter-clockwise, x to the right and y
 * up. Writes nothing for an index out of range or a NULL xy. */
ORVENNA_TRACER_API void OrvennaTraceCopyOutline(const OrvennaTrace* trace, int32_t index, double* xy);

/* Frees the trace and everything it holds; NULL is ignored. */
ORVENNA_TRACER_API void OrvennaTraceFree(OrvennaTrace* trace);

#ifdef __cplusplus
}
#endif

#endif
