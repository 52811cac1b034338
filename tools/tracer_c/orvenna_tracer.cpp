// The C face of the tracer: each call catches everything, a failure is kept in the
// trace it returns.
#include "orvenna_tracer.h"

#include <new>
#include <string>

#include "image_trace.h"

// Puts the C++ tracer behind an opaque handle that C callers query and free. OrvennaTraceFile and
// OrvennaTracePixels each pass a lambda to run, which converts the options, calls the tracer and
// stores either its result or a kind and message. The outline getters look their outline up
// through outlineAt and answer with a neutral value when it finds none. A failed trace keeps an
// empty result, so its outline count is 0 and those getters need no test of their own for failure.
// The handle owns all it gives out by pointer, until OrvennaTraceFree.
struct OrvennaTrace {
    int32_t kind = ORVENNA_TRACE_OK;
    std::string message;
    orvenna::TraceResult result;
};

namespace {

using namespace orvenna;

int32_t kindCode(TraceError::Kind kind) {
    switch (kind) {
    case TraceError::Kind::Unreadable:
        return ORVENNA_TRACE_UNREADABLE;
    case TraceError::Kind::BadPicture:
        return ORVENNA_TRACE_BAD_PICTURE;
    case TraceError::Kind::BadOptions:
        return ORVENNA_TRACE_BAD_OPTIONS;
    case TraceError::Kind::NoRegion:
        return ORVENNA_TRACE_NO_REGION;
    case TraceError::Kind::RegionTooSmall:
        return ORVENNA_TRACE_REGION_TOO_SMALL;
    }
    // Reached only by a value outside the enumerators; without it the function would run off its
    // end, which is undefined.
    return ORVENNA_TRACE_BAD_OPTIONS;
}

// The C options as the tracer's; an unknown channel is refused by the caller.
TraceOptions traceOptions(const OrvennaTraceOptions* o) {
    // Starts from the tracer's own defaults, which are the whole answer for null options.
    TraceOptions t;
    if (o == nullptr) return t;
    t.channel = o->channel == 1   ? MaskChannel::Brightness
                : o->channel == 2 ? MaskChannel::Alpha
                                  : MaskChannel::Automatic;
    t.invert = o->invert != 0;
    t.holes = o->holes != 0;
    // A negative number leaves the default in place. NaN fails >= 0.0 too, so the comparison with
    // itself is what hands it on to the tracer rather than letting it count as automatic.
    if (o->threshold >= 0.0 || o->threshold != o->threshold) t.threshold = o->threshold; // NaN is refused
    if (o->minArea >= 0.0 || o->minArea != o->minArea) t.minArea = o->minArea;
    // From here on the values are copied as they are, with no number standing for the default: a
    // zeroed struct asks for scale 0 and spacing 0, so callers should start from
    // OrvennaTraceDefaults.
    t.scale = o->scale;
    t.offset = {o->offsetX, o->offsetY};
    t.spacing = o->spacing;
    return t;
}

// Runs trace into a new result, keeping any failure in it.
template <typename Trace>
OrvennaTrace* run(const OrvennaTraceOptions* options, const std::string& name, Trace trace) {
    // Does not throw, so a failed allocation reaches the caller as a null trace, which the error
    // getters report as out of memory.
    OrvennaTrace* out = new (std::nothrow) OrvennaTrace;
    if (out == nullptr) return nullptr;
    // The handlers run from the specific to the general: std::exception is a base of the other two
    // and, placed first, would turn every failure into a bad picture.
    try {
        // Checked before the conversion, because traceOptions would quietly take a channel of 3
        // for Automatic.
        if (options != nullptr && (options->channel < 0 || options->channel > 2))
            throw TraceError(TraceError::Kind::BadOptions,
                             name + ": the channel is 0 (automatic), 1 (brightness) or 2 (alpha), not " +
                                 std::to_string(options->channel));
        out->result = trace(traceOptions(options));
    } catch (const TraceError& e) {
        out->kind = kindCode(e.kind());
        out->message = e.what();
        out->result = TraceResult{};
    } catch (const std::bad_alloc&) {
        out->kind = ORVENNA_TRACE_OUT_OF_MEMORY;
        out->message = name + ": out of memory";
        out->result = TraceResult{};
    } catch (const std::exception& e) {
        // The C kinds have no general failure, so any other standard exception is reported under
        // this one, with its own text kept in the message.
        out->kind = ORVENNA_TRACE_BAD_PICTURE;
        out->message = name + ": " + e.what();
        out->result = TraceResult{};
    }
    return out;
}

// The pointer leads into the trace's own vector and is good only while the trace lives. A negative
// index is refused before the cast to an unsigned type.
const TracedOutline* outlineAt(const OrvennaTrace* trace, int32_t index) {
    if (trace == nullptr || index < 0 || static_cast<std::size_t>(index) >= trace->result.outlines.size())
        return nullptr;
    return &trace->result.outlines[static_cast<std::size_t>(index)];
}

} // namespace

extern "C" {

void OrvennaTraceDefaults(OrvennaTraceOptions* options) {
    if (options == nullptr) return;
    // Scale, offset and spacing come from TraceOptions, so both interfaces share their defaults.
    // The two -1.0 are the threshold and the smallest area, which traceOptions then leaves unset.
    // The values are given by position and must follow the field order in the header.
    const TraceOptions d;
    *options = OrvennaTraceOptions{0, 0, 0, 0, -1.0, -1.0, d.scale, d.offset.x, d.offset.y, d.spacing};
}

OrvennaTrace* OrvennaTraceFile(const char* path, const OrvennaTraceOptions* options) {
    // Building a std::string from a null pointer is undefined, hence the substitute.
    const std::string name = path != nullptr ? path : "(no path)";
    return run(options, name, [&](const TraceOptions& o) {
        // Thrown inside the lambda so that run records it like any other failure; a bad channel is
        // reported ahead of it.
        if (path == nullptr) throw TraceError(TraceError::Kind::Unreadable, "no file given");
        return traceImageFile(path, o);
    });
}

OrvennaTrace* OrvennaTracePixels(int32_t width, int32_t height, int32_t channels, const uint8_t* pixels,
                                 const OrvennaTraceOptions* options, const char* name) {
    const std::string label = name != nullptr ? name : "the picture";
    return run(options, label, [&](const TraceOptions& o) {
        return traceImage({width, height, channels, pixels}, o, label);
    });
}

int32_t OrvennaTraceErrorKind(const OrvennaTrace* trace) {
    return trace == nullptr ? ORVENNA_TRACE_OUT_OF_MEMORY : trace->kind;
}

const char* OrvennaTraceErrorMessage(const OrvennaTrace* trace) {
    // The pointer is into the trace's string, except for a null trace, which gets a literal.
    return trace == nullptr ? "out of memory" : trace->message.c_str();
}

void OrvennaTraceSummary(const OrvennaTrace* trace, int32_t* width, int32_t* height, int32_t* channel,
                         double* threshold, double* pixelSize, int32_t* regions, int32_t* holes) {
    // Stands in for a null or failed trace, so that the outputs below need no separate branch.
    static const TraceResult kNothing;
    const bool done = trace != nullptr && trace->kind == ORVENNA_TRACE_OK;
    const TraceResult& r = done ? trace->result : kNothing;
    if (width != nullptr) *width = r.width;
    if (height != nullptr) *height = r.height;
    // The one output that has to test done: an empty result's channel would otherwise be reported
    // as 1 or 2, though nothing was traced.
    if (channel != nullptr) *channel = !done ? 0 : r.channel == MaskChannel::Alpha ? 2 : 1;
    if (threshold != nullptr) *threshold = r.threshold;
    if (pixelSize != nullptr) *pixelSize = r.pixelSize;
    if (regions != nullptr) *regions = r.regions;
    if (holes != nullptr) *holes = r.holes;
}

int32_t OrvennaTraceOutlineCount(const OrvennaTrace* trace) {
    return trace == nullptr ? 0 : static_cast<int32_t>(trace->result.outlines.size());
}

int32_t OrvennaTraceOutlineSize(const OrvennaTrace* trace, int32_t index) {
    const TracedOutline* o = outlineAt(trace, index);
    return o == nullptr ? 0 : static_cast<int32_t>(o->points.size());
}

// An index out of range gives -1 because 0 already means a region.
int32_t OrvennaTraceOutlineKind(const OrvennaTrace* trace, int32_t index) {
    const TracedOutline* o = outlineAt(trace, index);
    return o == nullptr ? -1 : o->kind == OutlineKind::Hole ? 1 : 0;
}

int32_t OrvennaTraceOutlineRegion(const OrvennaTrace* trace, int32_t index) {
    const TracedOutline* o = outlineAt(trace, index);
    return o == nullptr ? -1 : o->region;
}

int32_t OrvennaTraceOutlineHole(const OrvennaTrace* trace, int32_t index) {
    const TracedOutline* o = outlineAt(trace, index);
    return o == nullptr ? -1 : o->hole;
}

double OrvennaTraceOutlineInradius(const OrvennaTrace* trace, int32_t index) {
    const TracedOutline* o = outlineAt(trace, index);
    return o == nullptr ? 0.0 : o->inradius;
}

double OrvennaTraceOutlineCutDepth(const OrvennaTrace* trace, int32_t index) {
    const TracedOutline* o = outlineAt(trace, index);
    return o == nullptr ? 0.0 : o->cutDepth;
}

// Writes zeros for an index out of range, so the caller's variables never keep old values.
void OrvennaTraceOutlineCutShift(const OrvennaTrace* trace, int32_t index, double* x, double* y) {
    const TracedOutline* o = outlineAt(trace, index);
    if (x != nullptr) *x = o == nullptr ? 0.0 : o->cutShift.x;
    if (y != nullptr) *y = o == nullptr ? 0.0 : o->cutShift.y;
}

// Needs no trace: the caller passes the hole's cut depth and shift, as read from the getters
// above, and holeThickness does the sum for C and C++ hosts alike.
double OrvennaTraceHoleThickness(double cutDepth, double shiftX, double shiftY, double depthScale,
                                 double thickness, double tiltX, double tiltY) {
    return holeThickness(cutDepth, {shiftX, shiftY}, depthScale, thickness, tiltX, tiltY);
}

// The size of xy cannot be checked here, so the caller must take it from OrvennaTraceOutlineSize
// for the same index. Point i goes to places 2i and 2i + 1: three points fill xy[0] to xy[5].
void OrvennaTraceCopyOutline(const OrvennaTrace* trace, int32_t index, double* xy) {
    const TracedOutline* o = outlineAt(trace, index);
    if (o == nullptr || xy == nullptr) return;
    for (std::size_t i = 0; i < o->points.size(); ++i) {
        xy[2 * i] = o->points[i].x;
        xy[2 * i + 1] = o->points[i].y;
    }
}

// The trace was made with new, so C callers must release it here and not with free(). Message
// pointers taken from it end with it.
void OrvennaTraceFree(OrvennaTrace* trace) { delete trace; }

} // extern "C"
