/* Built as strict C99 against the tracer's C header and linked with
 * libOrvennaTracer.so: proves the header is valid C and the library usable from C.
 * Traces a ring drawn here (outer radius 12 pixels, inner 5, in 32 x 32), holes
 * kept, and a blank picture. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvenna_tracer.h"

static int fail(const char* what) {
    fprintf(stderr, "%s\n", what);
    return 1;
}

int main(void) {
    uint8_t pixels[32 * 32];
    OrvennaTraceOptions options;
    OrvennaTrace* trace;
    int32_t regions = 0, holes = 0, i, n;
    double* xy;
    double area = 0.0;
    for (i = 0; i < 32 * 32; ++i) {
        const double dx = i % 32 + 0.5 - 16.0, dy = i / 32 + 0.5 - 16.0, d = sqrt(dx * dx + dy * dy);
        pixels[i] = d < 12.0 && d > 5.0 ? 20 : 230;
    }
    OrvennaTraceDefaults(&options);
    options.holes = 1;
    trace = OrvennaTracePixels(32, 32, 1, pixels, &options, "ring");
    if (trace == NULL || OrvennaTraceErrorKind(trace) != ORVENNA_TRACE_OK)
        return fail(OrvennaTraceErrorMessage(trace));
    OrvennaTraceSummary(trace, NULL, NULL, NULL, NULL, NULL, &regions, &holes);
    if (regions != 1 || holes != 1 || OrvennaTraceOutlineCount(trace) != 2)
        return fail("not one region, one hole");
    if (OrvennaTraceOutlineKind(trace, 0) != 0 || OrvennaTraceOutlineKind(trace, 1) != 1)
        return fail("kinds");
    n = OrvennaTraceOutlineSize(trace, 0);
    xy = malloc(sizeof(double) * 2 * (size_t)n);
    if (xy == NULL) return fail("no memory");
    OrvennaTraceCopyOutline(trace, 0, xy);
    for (i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        area += 0.5 * (xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1]);
    }
    free(xy);
    /* A disc of radius 12/16 = 0.75 drawing units, counter-clockwise. */
    if (fabs(area - 3.14159265 * 0.75 * 0.75) > 0.05) return fail("the outline's area is wrong");
    OrvennaTraceFree(trace);

    memset(pixels, 200, sizeof pixels);
    trace = OrvennaTracePixels(32, 32, 1, pixels, NULL, "blank");
    if (OrvennaTraceErrorKind(trace) != ORVENNA_TRACE_NO_REGION) return fail("a blank picture traced");
    if (strncmp(OrvennaTraceErrorMessage(trace), "blank: no region found", 22) != 0) return fail("message");
    if (OrvennaTraceOutlineCount(trace) != 0 || OrvennaTraceOutlineSize(trace, 0) != 0)
        return fail("outlines");
    OrvennaTraceFree(trace);
    OrvennaTraceFree(NULL);
    return 0;
}
