// The pieces of the WebAssembly module that the C interface does not have: sketch
// files (the hosts' own reader and writer, pictures traced by the tracer compiled
// alongside), the relief each stroke was painted with (which the library cannot give
// back, and a sketch file needs), and progress told to JavaScript while a build runs on
// the one thread there is. The library itself is reached through its C interface only
// (a DesignerApi of the statically linked entry points), as every host reaches it.
//
// Every function here returns a status and leaves its text (a message, or the sketch)
// in one buffer that OrvennaWebText reads; none lets an exception escape.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "control/call_control.h"
#include "orvenna/designer.h"
#include "outline_shapes.h"
#include "sketch.h"
#include "sketch_loading.h"
#include "sketch_writer.h"

namespace orvenna {

namespace {

// Statuses, as the JavaScript side maps them to its error classes.
enum WebStatus : std::int32_t {
    kOk = 0,
    kBadSketch = 1,     // the text is not a sketch (SketchError)
    kLibraryFailed = 2, // the library refused a stroke or a setting (SketchLoadError)
    kNotSaveable = 3,   // the scene holds what a sketch file cannot
    kOutOfMemory = 4,
    kFailed = 5,
};

std::string gText;

DesignerApi linkedApi() {
    DesignerApi api;
    // Every entry point but the renderer's, which the module is built without.
#define ORVENNA_WEB_ENTRY_required(name) api.name = &::name;
#define ORVENNA_WEB_ENTRY_optional(name) api.name = &::name;
#define ORVENNA_WEB_ENTRY_drawing(name)
#define ORVENNA_ENTRY(name, use, ...) ORVENNA_WEB_ENTRY_##use(name)
#include "designer_entries.inc"
#undef ORVENNA_ENTRY
#undef ORVENNA_WEB_ENTRY_drawing
#undef ORVENNA_WEB_ENTRY_optional
#undef ORVENNA_WEB_ENTRY_required
    return api;
}

const DesignerApi& api() {
    static const DesignerApi linked = linkedApi();
    return linked;
}

// What is known of each stroke's relief, group by group in history order: the sketch
// relief it was given (factors and dabs), or nothing when it has none that a sketch
// file can hold (painted from cells, or resampled onto a redrawn outline). A stroke
// added here starts with an empty relief (no dabs: the library's default factors).
struct KnownRelief {
    bool known = true;
    std::optional<SketchRelief> relief;
};
std::vector<std::vector<KnownRelief>> gRelief{{}};

void resetRelief() { gRelief.assign(1, {}); }

std::vector<KnownRelief>& currentGroupRelief() {
    const std::int32_t g = api().GetCurrentGroup();
    if (g < 0) return gRelief.front();
    if (static_cast<std::size_t>(g) >= gRelief.size()) gRelief.resize(static_cast<std::size_t>(g) + 1);
    return gRelief[static_cast<std::size_t>(g)];
}

template <class Body>
std::int32_t guarded(Body&& body) {
    try {
        return body();
    } catch (const SketchError& e) {
        gText = e.what();
        return kBadSketch;
    } catch (const SketchLoadError& e) {
        gText = e.what();
        return kLibraryFailed;
    } catch (const std::bad_alloc&) {
        gText = "out of memory";
        return kOutOfMemory;
    } catch (const std::exception& e) {
        gText = e.what();
        return kFailed;
    } catch (...) {
        gText = "unknown failure";
        return kFailed;
    }
}

float roundedHalf(float v) { return v / 2.0f; }

Sketch sketchOfLibrary() {
    const DesignerApi& lib = api();
    Sketch sketch;
    const std::int32_t groups = lib.GetGroupCount();
    const std::int32_t currentGroup = lib.GetCurrentGroup();
    std::optional<std::int32_t> resolution;
    for (std::int32_t g = 0; g < groups; ++g) {
        lib.SelectGroup(g);
        SketchGroup group;
        lib.GetGroupTransform(&group.offset[0], &group.offset[1], &group.offset[2], &group.scale);
        const std::int32_t strokes = lib.GetShapeCount();
        const std::int32_t current = lib.GetCurrentShape();
        if (strokes > 0) {
            const std::int32_t r = lib.GetResolution();
            if (resolution && *resolution != r)
                throw std::invalid_argument("the groups have different resolutions (" + std::to_string(*resolution) +
                                            " and " + std::to_string(r) + "), which a sketch file cannot hold");
            resolution = r;
        }
        const std::vector<KnownRelief>& known =
            static_cast<std::size_t>(g) < gRelief.size() ? gRelief[static_cast<std::size_t>(g)] : std::vector<KnownRelief>{};
        for (std::int32_t s = 1; s <= strokes; ++s) {
            lib.SelectShape(s);
            SketchStroke stroke;
            stroke.where = "groups[" + std::to_string(g) + "].strokes[" + std::to_string(s - 1) + "]";
            FetchStroke();
            const std::int32_t n = GetFetchedStrokeSize();
            stroke.xs.resize(static_cast<std::size_t>(n));
            stroke.ys.resize(static_cast<std::size_t>(n));
            if (n > 0) CopyFetchedStroke(stroke.xs.data(), stroke.ys.data());
            ClearFetchedStroke();
            auto& q = stroke.orientation;
            lib.GetStrokeOrientation(&q[0], &q[1], &q[2], &q[3]);
            stroke.mode = static_cast<CombineMode>(lib.GetCombineMode());
            std::array<std::int32_t, 3> colour{};
            lib.GetShapeColour(&colour[0], &colour[1], &colour[2]);
            stroke.colour = colour;
            stroke.depthOffset = lib.GetDepthOffset();
            stroke.depthScale = lib.GetDepthScale();
            stroke.tiltX = lib.GetTiltX();
            stroke.tiltY = lib.GetTiltY();
            stroke.thickness = lib.GetThickness();
            stroke.mirror = SketchMirror{lib.GetMirrorEnabled(), lib.GetMirrorAxis(), roundedHalf(lib.GetMirrorPlane())};
            const std::size_t at = static_cast<std::size_t>(s - 1);
            const bool known_ = at < known.size() ? known[at].known : !lib.HasRelief();
            if (!known_)
                throw std::invalid_argument(stroke.where +
                                            ": its relief was painted from cells (or resampled onto a redrawn "
                                            "outline), which a sketch file cannot hold");
            SketchRelief relief;
            if (at < known.size() && known[at].relief) relief.dabs = known[at].relief->dabs;
            relief.front = lib.GetFrontRelief();
            relief.back = lib.GetBackRelief();
            stroke.relief = relief;
            group.strokes.push_back(std::move(stroke));
        }
        lib.SelectShape(current);
        sketch.groups.push_back(std::move(group));
    }
    lib.SelectGroup(currentGroup);
    sketch.resolution = resolution;
    if (lib.TakeErrorFlag()) throw std::runtime_error("the library reported a failure while the scene was read");
    return sketch;
}

// Tells JavaScript of the build's progress, at most every 20 ms (and at the start).
double gLastProgressTime = -1.0;

EM_JS(void, orvennaTellProgress, (float progress), {
    if (Module["orvennaProgress"]) Module["orvennaProgress"](progress);
});

void observeProgress(float progress) noexcept {
    const double now = emscripten_get_now();
    if (gLastProgressTime >= 0.0 && now - gLastProgressTime < 20.0 && progress < 1.0f) return;
    gLastProgressTime = now;
    orvennaTellProgress(progress);
}

} // namespace

} // namespace orvenna

using namespace orvenna;

extern "C" {

// The text the last call left: a message, or the saved sketch. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* OrvennaWebText(void) { return gText.c_str(); }

// Replaces the scene by the sketch text, as `orvenna` builds it. Pictures of image strokes
// are read from folder (the module's own file system). A text that is not a sketch
// changes nothing (kBadSketch); a stroke the library refuses leaves the scene empty
// (kLibraryFailed), never half loaded.
EMSCRIPTEN_KEEPALIVE std::int32_t OrvennaWebLoadSketch(const char* text, const char* folder) {
    return guarded([&] {
        const Sketch sketch = parseSketch(text, folder);
        try {
            buildSketch(api(), sketch, {});
        } catch (...) {
            api().ResetScene();
            api().TakeErrorFlag();
            resetRelief();
            throw;
        }
        gRelief.clear();
        for (const SketchGroup& group : sketch.groups) {
            gRelief.emplace_back();
            for (const SketchStroke& stroke : group.strokes) gRelief.back().push_back({true, stroke.relief});
        }
        gText.clear();
        return kOk;
    });
}

// The scene as the text of a sketch file (left in the text buffer).
EMSCRIPTEN_KEEPALIVE std::int32_t OrvennaWebSaveSketch(void) {
    return guarded([&] {
        try {
            gText = formatSketch(sketchOfLibrary());
        } catch (const std::invalid_argument& e) {
            gText = e.what();
            return kNotSaveable;
        }
        return kOk;
    });
}

// The commands that change the history, with the relief known of each stroke kept in
// step. They behave exactly as the C interface's commands of the same name.
EMSCRIPTEN_KEEPALIVE void OrvennaWebAddStroke(std::int32_t count, const float* xs, const float* ys, float w,
                                              float x, float y, float z) {
    const std::int32_t before = GetShapeCount();
    const std::int32_t at = GetCurrentShape();
    AddStroke(count, xs, ys, w, x, y, z);
    if (GetShapeCount() != before + 1) return;
    try {
        auto& group = currentGroupRelief();
        const std::size_t position = static_cast<std::size_t>(at) < group.size() ? static_cast<std::size_t>(at) : group.size();
        group.insert(group.begin() + static_cast<std::ptrdiff_t>(position), KnownRelief{});
    } catch (...) {
    }
}

EMSCRIPTEN_KEEPALIVE void OrvennaWebDeleteCurrentShape(void) {
    const std::int32_t before = GetShapeCount();
    const std::int32_t at = GetCurrentShape();
    DeleteCurrentShape();
    if (GetShapeCount() != before - 1 || at < 1) return;
    auto& group = currentGroupRelief();
    if (static_cast<std::size_t>(at) <= group.size()) group.erase(group.begin() + (at - 1));
}

EMSCRIPTEN_KEEPALIVE void OrvennaWebAddGroup(void) {
    const std::int32_t before = GetGroupCount();
    AddGroup();
    if (GetGroupCount() == before + 1) {
        try {
            gRelief.resize(static_cast<std::size_t>(before) + 1);
        } catch (...) {
        }
    }
}

EMSCRIPTEN_KEEPALIVE void OrvennaWebDeleteGroup(void) {
    const std::int32_t g = GetCurrentGroup();
    const std::int32_t before = GetGroupCount();
    DeleteGroup();
    if (before == 1) {
        resetRelief();
    } else if (GetGroupCount() == before - 1 && g >= 0 && static_cast<std::size_t>(g) < gRelief.size()) {
        gRelief.erase(gRelief.begin() + g);
    }
}

EMSCRIPTEN_KEEPALIVE void OrvennaWebResetScene(void) {
    ResetScene();
    resetRelief();
}

// A redrawn outline or relief set from cells: the stroke's relief is no longer one a
// sketch file can hold, when it had any.
EMSCRIPTEN_KEEPALIVE void OrvennaWebSetStroke(std::int32_t count, const float* xs, const float* ys) {
    const bool had = HasRelief();
    SetStroke(count, xs, ys);
    const std::int32_t at = GetCurrentShape();
    auto& group = currentGroupRelief();
    if (had && at >= 1 && static_cast<std::size_t>(at) <= group.size()) group[static_cast<std::size_t>(at - 1)].known = false;
}

EMSCRIPTEN_KEEPALIVE void OrvennaWebSetReliefValues(std::int32_t count, const float* cells) {
    SetReliefValues(count, cells);
    const std::int32_t at = GetCurrentShape();
    auto& group = currentGroupRelief();
    if (at >= 1 && static_cast<std::size_t>(at) <= group.size()) group[static_cast<std::size_t>(at - 1)].known = false;
}

// Whether the module tells JavaScript (Module.orvennaProgress) of the progress of the
// running AddStroke, SetStroke or BuildAll.
EMSCRIPTEN_KEEPALIVE void OrvennaWebWatchProgress(bool on) {
    gLastProgressTime = -1.0;
    setProgressObserver(on ? &observeProgress : nullptr);
}

} // extern "C"

#include "export_formats.h"

extern "C" {

// The library's export formats as JSON text, in the text buffer:
// [{"extension": "obj", "description": "...", "options": ["normals", ...]}, ...],
// option names without their leading dashes ("z-up" as "zUp", "on-plate" as "onPlate").
EMSCRIPTEN_KEEPALIVE std::int32_t OrvennaWebExportFormats(void) {
    return guarded([&] {
        std::string json = "[";
        for (const ExportFormat& format : exportFormats()) {
            if (json.size() > 1) json += ',';
            json += std::string("{\"extension\":\"") + format.extension + "\",\"description\":\"" +
                    format.description + "\",\"options\":[";
            bool first = true;
            for (const char* option : format.options) {
                std::string name = std::string(option).substr(2);
                if (name == "z-up") name = "zUp";
                if (name == "on-plate") name = "onPlate";
                json += (first ? "\"" : ",\"") + name + "\"";
                first = false;
            }
            json += "]}";
        }
        gText = json + "]";
        return kOk;
    });
}

// Runs the exporter of extension (lower case, no dot) on the scene as it stands,
// writing path; flags: 1 normals, 2 colours, 4 binary, 8 z up, 16 on plate. kFailed for
// an unknown extension; the library's own failures set its error flag.
EMSCRIPTEN_KEEPALIVE std::int32_t OrvennaWebExport(const char* extension, std::int32_t flags, const char* name,
                                                   const char* comment, const char* author, const char* unit,
                                                   const char* path) {
    return guarded([&] {
        const ExportFormat* format = exportFormatFor(extension);
        if (format == nullptr) {
            gText = std::string("unknown export format \"") + extension + "\"";
            return kFailed;
        }
        ExportOptions options;
        options.normals = (flags & 1) != 0;
        options.colours = (flags & 2) != 0;
        options.binary = (flags & 4) != 0;
        options.zUp = (flags & 8) != 0;
        options.onPlate = (flags & 16) != 0;
        options.name = name;
        options.comment = comment;
        options.author = author;
        options.unit = unit;
        runExporter(api(), *format, options, path);
        return kOk;
    });
}

} // extern "C"
