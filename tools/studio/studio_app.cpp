#include "studio_app.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "export_formats.h"
#include "fetched_crossings.h"
#include "mesh_counts.h"
#include "outline_sampling.h"
#include "render_styles.h"
#include "scene_editor.h"
#include "sketch_loading.h"
#include "sketch_writer.h"

namespace orvenna {

namespace {

using Clock = std::chrono::steady_clock;

const float kOutlineColour[3] = {0.75f, 0.1f, 0.1f};
const float kMarkerColour[3] = {0.95f, 0.55f, 0.05f};
const float kBrushColour[3] = {0.1f, 0.35f, 0.8f};
const float kTracedRegionColour[3] = {0.05f, 0.6f, 0.2f};
const float kTracedHoleColour[3] = {0.8f, 0.2f, 0.85f};
constexpr double kPickRadius = 5.0; // pixels of the hover marker

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string textOf(const nlohmann::json& value, const char* field) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object() && value.contains(field) && value[field].is_string())
        return value[field].get<std::string>();
    return {};
}

bool confirmedIn(const nlohmann::json& value) { return value.is_object() && value.value("confirmed", false); }

float numberOf(const nlohmann::json& value, float fallback) {
    return value.is_number() ? value.get<float>() : fallback;
}

// Counts the gathered mesh's faces through an OFF export into a private temporary
// file, for a library without the mesh commands.
std::optional<MeshCounts> countThroughOffExport(const DesignerApi& api) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/orvenna-studio-count-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return std::nullopt;
    ::close(fd);
    api.ExportMesh4(pattern.c_str());
    std::optional<MeshCounts> counts;
    if (!api.TakeErrorFlag()) {
        std::ifstream in(pattern);
        try {
            counts = readOffCounts(in);
        } catch (const std::exception&) {
        }
    }
    std::remove(pattern.c_str());
    return counts;
}

} // namespace

StudioApp::StudioApp(GLFWwindow* window, StudioOptions options)
    : window_(window), options_(std::move(options)) {
    state_.libraryPath = options_.libraryPath;
    state_.replaying = options_.replaying;
    state_.config = readStudioConfig(studioConfigFolder());
    library_ = std::make_unique<DesignerLibrary>(options_.libraryPath);
    if (api().DrawScene == nullptr || api().PickVertex == nullptr)
        throw LibraryError("the library " + options_.libraryPath +
                           " has no DrawScene or PickVertex: it was built without its renderer");
    checkerTexture_ = makeCheckerTexture();
    lastEdit_ = Clock::now();
    if (!options_.sketchPath.empty()) {
        std::error_code ignored;
        if (std::filesystem::exists(options_.sketchPath, ignored))
            openDocument(options_.sketchPath);
        else
            state_.doc.path = options_.sketchPath; // a new sketch, saved there
    }
}

StudioApp::~StudioApp() {
    if (build_.running()) build_.finish();
    if (frozenPicture_ != 0) glDeleteTextures(1, &frozenPicture_);
    if (checkerTexture_ != 0) glDeleteTextures(1, &checkerTexture_);
}

ViewRect StudioApp::viewRect() const {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    return StudioPanels::viewRectFor(width, height);
}

bool StudioApp::busy() const {
    return build_.running() || buildPending_ || !pendingDabs_.empty() || derivedDirty_ || hoverDirty_ ||
           strokeReleased_.has_value() || !screenshots_.empty() || (state_.config.autoBuild && !state_.built);
}

bool StudioApp::overAWindow() const {
    // A window of the panels over the view (the picture tracing's) takes the live mouse.
    return !state_.replaying && ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureMouse;
}

void StudioApp::message(const std::string& text) {
    std::cerr << "orvenna-studio: " << text << "\n";
    if (!state_.replaying) state_.messages.push_back(text);
}

void StudioApp::saveConfig() { writeStudioConfig(studioConfigFolder(), state_.config); }

// ---- Documents ------------------------------------------------------------------

void StudioApp::loadLibraryAfresh() {
    // The library's solids depend on every stroke made since it was loaded: a new
    // document starts from a library in the state of a fresh load.
    library_.reset();
    library_ = std::make_unique<DesignerLibrary>(options_.libraryPath);
}

void StudioApp::newDocument() {
    loadLibraryAfresh();
    state_.doc = StudioDocument();
    state_.history.clear();
    state_.camera = ViewCamera();
    state_.lastStrokeSeconds.reset();
    state_.lastBuildSeconds.reset();
    state_.libraryState = "no failure";
    sceneChanged();
    state_.doc.modified = false;
}

void StudioApp::openDocument(const std::string& path) {
    Sketch sketch;
    try {
        sketch = readSketchFile(path);
    } catch (const SketchError& e) {
        message(std::string("Cannot open the sketch: ") + e.what());
        return;
    }
    loadLibraryAfresh();
    try {
        buildSketch(api(), sketch, nullptr);
    } catch (const SketchLoadError& e) {
        message(path + ": " + e.what() + ". The sketch was not opened.");
        newDocument();
        return;
    }
    state_.history.clear();
    state_.doc = StudioDocument();
    adoptLoadedSketch(api(), state_.doc, sketch);
    state_.doc.path = path;
    state_.camera = ViewCamera();
    state_.camera.orientation = unitQuaternionOf(sketch.view.orientation);
    sceneChanged();
    refreshDerivedState();
    if (sketch.view.centre && sketch.view.size) {
        state_.camera.centre = *sketch.view.centre;
        state_.camera.size = *sketch.view.size;
    } else {
        // Picking gathers the mesh, which gives the bounds to fit.
        float ignored[3];
        api().PickVertex(0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, true, &ignored[0], &ignored[1],
                         &ignored[2]);
        float b[6];
        api().GetMeshBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        BoundsBox box;
        box.valid = b[0] <= b[3];
        box.min = {b[0], b[1], b[2]};
        box.max = {b[3], b[4], b[5]};
        state_.camera.fit(box, viewRect());
    }
    state_.doc.modified = false;
    rememberFile(state_.config, path);
    saveConfig();
}

void StudioApp::saveDocument(const std::string& path) {
    Sketch sketch = state_.doc.sketch;
    sketch.view.orientation = state_.camera.orientation;
    sketch.view.centre = state_.camera.centre;
    sketch.view.size = state_.camera.size;
    for (SketchGroup& g : sketch.groups)
        for (SketchStroke& s : g.strokes)
            s.where.clear();
    try {
        writeSketchFile(path, sketch);
    } catch (const SketchError& e) {
        message(std::string("Cannot save the sketch: ") + e.what());
        return;
    }
    state_.doc.path = path;
    state_.doc.modified = false;
    rememberFile(state_.config, path);
    saveConfig();
}

void StudioApp::exportMesh(const nlohmann::json& value) {
    const std::string path = textOf(value, "path");
    const ExportFormat* format = exportFormatFor(lowerExtension(path));
    if (path.empty() || format == nullptr) {
        message("Cannot export to \"" + path +
                "\": the file name must end in .obj .ply .stl .off .wrl .glb .dae .x3d .dxf or .3mf");
        return;
    }
    ExportOptions o;
    if (value.is_object()) {
        o.normals = value.value("normals", false);
        o.colours = value.value("colours", false);
        o.binary = value.value("binary", false);
        o.zUp = value.value("zUp", false);
        o.onPlate = value.value("onPlate", false);
        o.name = value.value("name", std::string());
        o.comment = value.value("comment", std::string());
        o.author = value.value("author", std::string());
        o.unit = value.value("unit", std::string());
    }
    api().TakeErrorFlag();
    runExporter(api(), *format, o, path.c_str());
    if (api().TakeErrorFlag()) {
        message("Cannot export to " + path +
                ": the library's exporter reported a failure (is the folder writable?)");
        state_.libraryState = "the last export failed";
        return;
    }
    std::error_code ignored;
    state_.config.lastFolder = std::filesystem::absolute(path, ignored).parent_path().string();
    saveConfig();
}

// ---- Traced pictures -----------------------------------------------------------

void StudioApp::tracePicture(const std::string& path) {
    PictureTrace trace;
    trace.path = path;
    retracePicture(trace);
    if (failedForTheFile(trace)) {
        message("Cannot trace the picture: " + trace.failure);
        return;
    }
    state_.trace = std::move(trace);
    std::error_code ignored;
    state_.config.lastFolder = std::filesystem::absolute(path, ignored).parent_path().string();
    saveConfig();
}

void StudioApp::changeTraceSettings(const nlohmann::json& value) {
    if (!state_.trace || !value.is_object()) return;
    PictureTrace& trace = *state_.trace;
    if (const auto t = value.find("threshold"); t != value.end()) {
        if (t->is_null())
            trace.threshold.reset();
        else if (t->is_number())
            trace.threshold = std::clamp(t->get<double>(), 0.0, 255.0);
    }
    if (const auto i = value.find("invert"); i != value.end() && i->is_boolean())
        trace.invert = i->get<bool>();
    if (const auto h = value.find("holes"); h != value.end() && h->is_boolean()) trace.holes = h->get<bool>();
    retracePicture(trace);
}

void StudioApp::addTracedPicture() {
    if (!state_.trace) return;
    // Like a stroke drawn now: the settings of a new stroke, under the view's orientation.
    SketchStroke like = newStrokeSettings(state_.doc.currentStroke());
    like.orientation = orientationForSketch(state_.camera.orientation);
    const std::vector<SketchStroke> strokes = tracedPictureStrokes(*state_.trace, like);
    if (strokes.empty()) {
        message("The picture gives no outlines to add: " + state_.trace->failure);
        return;
    }
    const std::size_t before = state_.doc.currentGroup().strokes.size();
    perform(AddStrokesEdit{state_.doc.group, state_.doc.stroke, strokes}, false);
    if (state_.doc.currentGroup().strokes.size() > before) state_.trace.reset();
}

void StudioApp::drawTracedOutlines(const ViewRect& rect, int framebufferHeight) const {
    if (!state_.trace) return;
    const ViewCamera& c = state_.camera;
    const SketchGroup& group = state_.doc.currentGroup();
    const std::array<float, 4> orientation = orientationForSketch(c.orientation);
    for (const TracedOutline& outline : state_.trace->result.outlines) {
        std::vector<double> xy;
        for (const Point2& p : outline.points) {
            const Vec3d v = c.viewOf(scenePointOfStroke({p.x, p.y}, orientation, group.offset, group.scale));
            const Vec2d pixel = c.pixelOf({v[0], v[1]}, rect);
            xy.push_back(pixel[0]);
            xy.push_back(pixel[1]);
        }
        drawPixelLine(xy, true, rect, framebufferHeight,
                      outline.kind == OutlineKind::Hole ? kTracedHoleColour : kTracedRegionColour, 2.0f);
    }
}

// ---- Edits ----------------------------------------------------------------------

void StudioApp::perform(const Edit& edit, bool mergeWithLast) {
    const EditResult result = applyEdit(api(), state_.doc, edit);
    if (!result.failure.empty()) message(result.failure);
    state_.libraryState = result.failure.empty() ? "no failure" : "the last change failed";
    if (!result.changed) return;
    state_.history.done(edit, mergeWithLast);
    sceneChanged();
}

void StudioApp::undo() {
    if (!state_.history.canUndo()) return;
    const EditResult result = applyEdit(api(), state_.doc, inverseOf(state_.history.nextUndo()));
    if (!result.failure.empty()) message(result.failure);
    state_.libraryState = result.failure.empty() ? "no failure" : "the last undo failed";
    state_.history.undone();
    sceneChanged();
}

void StudioApp::redo() {
    if (!state_.history.canRedo()) return;
    const EditResult result = applyEdit(api(), state_.doc, state_.history.nextRedo());
    if (!result.failure.empty()) message(result.failure);
    state_.libraryState = result.failure.empty() ? "no failure" : "the last redo failed";
    state_.history.redone();
    sceneChanged();
}

void StudioApp::sceneChanged() {
    derivedDirty_ = true;
    hoverDirty_ = true;
    state_.built = false;
    lastEdit_ = Clock::now();
}

void StudioApp::refreshDerivedState() {
    derivedDirty_ = false;
    const OptionalDesignerApi& optional = library_->optional();
    state_.triangles.reset();
    state_.quads.reset();
    state_.crossingPairs.reset();
    if (optional.hasMeshCounts()) {
        optional.FetchMesh(true);
        state_.triangles = optional.GetFetchedTriangleCount();
        state_.quads = optional.GetFetchedQuadCount();
        state_.crossingPairs = api().IsBuilt() ? countFetchedCrossings(optional) : std::nullopt;
        optional.ClearFetchedMesh();
    } else if (auto counts = countThroughOffExport(api())) {
        state_.triangles = counts->triangles;
        state_.quads = counts->quads;
    }
    state_.built = api().IsBuilt();
    state_.reliefImage.clear();
    state_.reliefWidth = state_.reliefHeight = 0;
    if (state_.doc.currentStroke() != nullptr) {
        state_.reliefWidth = api().GetReliefWidth();
        state_.reliefHeight = api().GetReliefHeight();
        if (state_.reliefWidth > 0 && state_.reliefHeight > 0) {
            state_.reliefImage.resize(static_cast<std::size_t>(state_.reliefWidth) * state_.reliefHeight);
            api().GetReliefImage(state_.reliefImage.data());
        }
    }
    ++state_.reliefVersion;
    if (api().TakeErrorFlag()) state_.libraryState = "failed while reading the scene";
}

void StudioApp::changeCurrentStroke(const PanelEvent& e) {
    const SketchStroke* current = state_.doc.currentStroke();
    if (current == nullptr) {
        message("There is no current stroke to change: draw one, or pick one in the history.");
        return;
    }
    SketchStroke after = *current;
    const std::string& a = e.action;
    const nlohmann::json& v = e.value;
    if (a == "stroke.mode") {
        const std::string name = v.is_string() ? v.get<std::string>() : "";
        bool known = false;
        for (CombineMode m : {CombineMode::Union, CombineMode::Intersection, CombineMode::Subtract,
                              CombineMode::SubtractFrom})
            if (name == combineModeName(m)) after.mode = m, known = true;
        if (!known) return;
    } else if (a == "stroke.colour") {
        if (!v.is_array() || v.size() != 3) return;
        after.colour = std::array<std::int32_t, 3>{std::clamp(v[0].get<int>(), 0, 255),
                                                   std::clamp(v[1].get<int>(), 0, 255),
                                                   std::clamp(v[2].get<int>(), 0, 255)};
    } else if (a == "stroke.depthOffset") {
        after.depthOffset = numberOf(v, *after.depthOffset);
    } else if (a == "stroke.depthScale") {
        const float s = numberOf(v, *after.depthScale);
        if (s == 0.0f) return;
        after.depthScale = s;
    } else if (a == "stroke.tiltX") {
        after.tiltX = numberOf(v, *after.tiltX);
    } else if (a == "stroke.tiltY") {
        after.tiltY = numberOf(v, *after.tiltY);
    } else if (a == "stroke.thickness") {
        after.thickness = std::max(0.0f, numberOf(v, *after.thickness));
    } else if (a == "stroke.mirror") {
        after.mirror->enabled = v.is_boolean() && v.get<bool>();
    } else if (a == "stroke.mirrorAxis") {
        const std::string axis = v.is_string() ? v.get<std::string>() : "";
        if (axis != "x" && axis != "y" && axis != "z") return;
        after.mirror->axis = axis == "x" ? 0 : axis == "y" ? 1 : 2;
    } else if (a == "stroke.mirrorPlane") {
        after.mirror->plane = numberOf(v, after.mirror->plane);
    } else if (a == "relief.front") {
        after.relief->front = numberOf(v, *after.relief->front);
    } else if (a == "relief.back") {
        after.relief->back = numberOf(v, *after.relief->back);
    } else {
        return;
    }
    perform(ChangeStrokeEdit{state_.doc.group, state_.doc.stroke - 1, *current, after}, e.continues);
}

// ---- Panel actions ----------------------------------------------------------------

bool StudioApp::confirmedOrAsk(const PanelEvent& e) {
    if (!state_.doc.modified || state_.replaying || confirmedIn(e.value)) return true;
    panels_.askToDiscard(e);
    return false;
}

void StudioApp::handlePanel(const PanelEvent& e) {
    const std::string& a = e.action;
    const nlohmann::json& v = e.value;
    if (a == "message.dismiss") {
        if (!state_.messages.empty()) state_.messages.erase(state_.messages.begin());
        return;
    }
    if (a == "quit") {
        if (confirmedOrAsk(e)) quitting_ = true;
        return;
    }
    if (build_.running()) {
        if (a == "build.cancel") build_.cancel();
        return; // no other library call until the build returns
    }
    if (a == "file.new") {
        if (confirmedOrAsk(e)) newDocument();
    } else if (a == "file.open") {
        if (textOf(v, "path").empty())
            panels_.chooseFile(FilePurpose::Open, state_);
        else if (confirmedOrAsk(e))
            openDocument(textOf(v, "path"));
    } else if (a == "file.save" || a == "file.saveAs") {
        const std::string path =
            a == "file.save" && textOf(v, "path").empty() ? state_.doc.path : textOf(v, "path");
        if (path.empty())
            panels_.chooseFile(FilePurpose::SaveAs, state_);
        else
            saveDocument(path);
    } else if (a == "file.export") {
        exportMesh(v);
    } else if (a == "file.picture") {
        const std::string path = textOf(v, "path");
        if (!path.empty()) screenshots_.push_back({path, true});
    } else if (a == "trace.picture") {
        if (textOf(v, "path").empty())
            panels_.chooseFile(FilePurpose::Trace, state_);
        else
            tracePicture(textOf(v, "path"));
    } else if (a == "trace.settings") {
        changeTraceSettings(v);
    } else if (a == "trace.accept") {
        addTracedPicture();
    } else if (a == "trace.cancel") {
        state_.trace.reset();
    } else if (a == "edit.undo") {
        undo();
    } else if (a == "edit.redo") {
        redo();
    } else if (a == "edit.delete") {
        if (const SketchStroke* s = state_.doc.currentStroke())
            perform(DeleteStrokeEdit{state_.doc.group, state_.doc.stroke - 1, *s}, false);
    } else if (a == "view.named") {
        if (!state_.camera.lookFrom(textOf(v, "name").c_str()))
            message("Unknown view \"" + textOf(v, "name") + "\".");
        hoverDirty_ = true;
    } else if (a == "view.fit") {
        float b[6];
        api().GetMeshBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        BoundsBox box;
        box.valid = b[0] <= b[3];
        box.min = {b[0], b[1], b[2]};
        box.max = {b[3], b[4], b[5]};
        state_.camera.fit(box, viewRect());
    } else if (a == "view.style") {
        if (v.is_number_integer() && v.get<int>() >= 1 && v.get<int>() <= 5)
            state_.look.style = v.get<int>() - 1;
    } else if (a == "view.grey") {
        state_.look.grey = v.is_boolean() && v.get<bool>();
    } else if (a == "view.unlit") {
        state_.look.unlit = v.is_boolean() && v.get<bool>();
    } else if (a == "tool") {
        state_.tool = textOf(v, "tool") == "relief" ? Tool::PaintRelief : Tool::Draw;
    } else if (a == "brush.profile") {
        state_.brush.flat = textOf(v, "profile") == "flat";
    } else if (a == "brush.radius") {
        state_.brush.radius = std::clamp(static_cast<double>(numberOf(v, 0.1f)), 0.005, 2.0);
    } else if (a == "brush.value") {
        state_.brush.value = numberOf(v, state_.brush.value);
    } else if (a == "brush.erase") {
        state_.brush.erase = v.is_boolean() && v.get<bool>();
    } else if (a.rfind("stroke.", 0) == 0 || a.rfind("relief.", 0) == 0) {
        changeCurrentStroke(e);
    } else if (a == "history.select") {
        if (v.is_number_integer()) selectStroke(api(), state_.doc, state_.doc.group, v.get<int>());
        derivedDirty_ = true;
    } else if (a == "group.add") {
        const auto n = static_cast<std::int32_t>(state_.doc.sketch.groups.size());
        perform(AddGroupEdit{n, SketchGroup{}, false}, false);
    } else if (a == "group.select") {
        if (v.is_number_integer()) selectGroup(api(), state_.doc, v.get<int>());
        derivedDirty_ = true;
    } else if (a == "group.delete") {
        perform(DeleteGroupEdit{state_.doc.group, state_.doc.currentGroup(),
                                state_.doc.sketch.groups.size() == 1},
                false);
    } else if (a == "group.offset" || a == "group.scale") {
        const SketchGroup& g = state_.doc.currentGroup();
        GroupTransformEdit edit{state_.doc.group, g.offset, g.offset, g.scale, g.scale};
        if (a == "group.offset" && v.is_array() && v.size() == 3)
            edit.offsetAfter = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        if (a == "group.scale" && numberOf(v, 0.0f) > 0.0f) edit.scaleAfter = numberOf(v, 1.0f);
        perform(edit, e.continues);
    } else if (a == "build.start") {
        buildPending_ = true;
    } else if (a == "build.auto") {
        state_.config.autoBuild = v.is_boolean() && v.get<bool>();
        saveConfig();
    } else if (a == "build.delay") {
        state_.config.autoBuildDelay = std::clamp(static_cast<double>(numberOf(v, 2.0f)), 0.1, 60.0);
        saveConfig();
    } else if (a == "build.resolution") {
        if (!v.is_number_integer() || v.get<int>() < 1 || v.get<int>() > 1000) return;
        const std::optional<std::int32_t> after = v.get<int>() == 40 && !state_.doc.sketch.resolution
                                                      ? std::nullopt
                                                      : std::optional<std::int32_t>(v.get<int>());
        if (after != state_.doc.sketch.resolution)
            perform(ResolutionEdit{state_.doc.sketch.resolution, after}, false);
    } else {
        message("Unknown action \"" + a + "\".");
    }
}

// ---- Keys and mouse ---------------------------------------------------------------

void StudioApp::handleKey(int key, int mods) {
    const bool ctrl = (mods & GLFW_MOD_CONTROL) != 0;
    const bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    const auto act = [&](const char* action, const nlohmann::json& value = nullptr) {
        handlePanel(PanelEvent{action, value, false});
    };
    if (key == GLFW_KEY_ESCAPE) {
        if (drag_ == Drag::Drawing) drawn_.clear(), drag_ = Drag::None;
        return;
    }
    if (key == GLFW_KEY_F12) {
        if (options_.screenshotDir.empty()) {
            message("Screenshots need a folder: start the studio with --screenshot-dir DIR.");
            return;
        }
        char name[64];
        std::snprintf(name, sizeof name, "screenshot-%03d.png", ++screenshotCount_);
        screenshots_.push_back({(std::filesystem::path(options_.screenshotDir) / name).string(), false});
        return;
    }
    if (ctrl) {
        switch (key) {
        case GLFW_KEY_Z:
            return act(shift ? "edit.redo" : "edit.undo");
        case GLFW_KEY_Y:
            return act("edit.redo");
        case GLFW_KEY_N:
            return act("file.new");
        case GLFW_KEY_O:
            if (!build_.running()) panels_.chooseFile(FilePurpose::Open, state_);
            return;
        case GLFW_KEY_S:
            if (shift) {
                if (!build_.running()) panels_.chooseFile(FilePurpose::SaveAs, state_);
                return;
            }
            return act("file.save");
        case GLFW_KEY_E:
            if (!build_.running()) panels_.openExport(state_);
            return;
        case GLFW_KEY_Q:
            return act("quit");
        }
        return;
    }
    if (key == GLFW_KEY_DELETE) return act("edit.delete");
    if (key >= GLFW_KEY_1 && key <= GLFW_KEY_5) return act("view.style", key - GLFW_KEY_1 + 1);
    if (key == GLFW_KEY_F) return act("view.fit");
}

std::optional<Vec2d> StudioApp::strokePointUnder(double x, double y, const SketchStroke& stroke) {
    const ViewRect rect = viewRect();
    const ViewCamera& c = state_.camera;
    const SketchGroup& group = state_.doc.currentGroup();
    Vec3d p = c.scenePoint(c.viewPoint(x, y, rect), 0.0);
    const std::array<float, 4> view = orientationForSketch(c.orientation);
    if (view != stroke.orientation) {
        // Seen from another side than it was drawn: the surface point under the mouse.
        const Vec2d v = c.viewPoint(x, y, rect);
        const int side = std::min(rect.width, rect.height);
        float out[3];
        if (!api().PickVertex(static_cast<float>(c.centre[0]), static_cast<float>(c.centre[1]),
                              static_cast<float>(c.centre[2]), static_cast<float>(c.size),
                              static_cast<float>(v[0]), static_cast<float>(v[1]), 10.0f,
                              static_cast<std::int32_t>(std::lround(x - rect.x - (rect.width - side) * 0.5)),
                              static_cast<std::int32_t>(std::lround(y - rect.y - (rect.height - side) * 0.5)),
                              static_cast<float>(c.orientation[0]), static_cast<float>(c.orientation[1]),
                              static_cast<float>(c.orientation[2]), static_cast<float>(c.orientation[3]),
                              side, side, false, &out[0], &out[1], &out[2]))
            return std::nullopt;
        p = {out[0], out[1], out[2]};
    }
    return strokePointOf(p, stroke.orientation, group.offset, group.scale);
}

void StudioApp::handleMouseButton(const InputEvent& e) {
    mouseX_ = e.x;
    mouseY_ = e.y;
    if (!e.press) {
        if (drag_ == Drag::Drawing && e.button == GLFW_MOUSE_BUTTON_LEFT) finishDrawnStroke();
        if (drag_ == Drag::Painting && e.button == GLFW_MOUSE_BUTTON_LEFT) {
            flushPaint();
            brushStroke_.reset();
            paintBefore_.reset();
        }
        drag_ = Drag::None;
        hoverDirty_ = true;
        return;
    }
    if (drag_ != Drag::None || build_.running() || !viewRect().contains(e.x, e.y)) return;
    if (!state_.replaying && (ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId) ||
                              ImGui::IsAnyItemActive() || !state_.messages.empty() || overAWindow()))
        return;
    if (e.button == GLFW_MOUSE_BUTTON_LEFT) {
        if (state_.tool == Tool::Draw) {
            drag_ = Drag::Drawing;
            drawn_ = {e.x, e.y};
        } else if (const SketchStroke* s = state_.doc.currentStroke()) {
            drag_ = Drag::Painting;
            brushStroke_.emplace(state_.brush);
            paintBefore_ = *s;
            paintContinues_ = false;
            paintAt(e.x, e.y);
        } else {
            message("Pick the stroke to paint in the history first.");
        }
    } else if (e.button == GLFW_MOUSE_BUTTON_RIGHT) {
        drag_ = (e.mods & GLFW_MOD_SHIFT) ? Drag::Panning : Drag::Orbiting;
    } else if (e.button == GLFW_MOUSE_BUTTON_MIDDLE) {
        drag_ = Drag::Panning;
    }
}

void StudioApp::handleMouseMove(double x, double y) {
    const double dx = x - mouseX_, dy = y - mouseY_;
    const ViewRect rect = viewRect();
    switch (drag_) {
    case Drag::Drawing:
        if (std::hypot(x - drawn_[drawn_.size() - 2], y - drawn_.back()) >= 1.5) {
            drawn_.push_back(x);
            drawn_.push_back(y);
        }
        break;
    case Drag::Orbiting:
        state_.camera.orbit({mouseX_, mouseY_}, {x, y}, rect);
        break;
    case Drag::Panning:
        state_.camera.pan(dx, dy, rect);
        break;
    case Drag::Painting:
        paintAt(x, y);
        break;
    case Drag::None:
        hoverDirty_ = true;
        break;
    }
    mouseX_ = x;
    mouseY_ = y;
}

void StudioApp::finishDrawnStroke() {
    drag_ = Drag::None;
    const ViewRect rect = viewRect();
    const ViewCamera& c = state_.camera;
    const std::array<float, 4> orientation = orientationForSketch(c.orientation);
    const SketchGroup& group = state_.doc.currentGroup();
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i + 1 < drawn_.size(); i += 2) {
        const Vec2d s = strokePointOf(c.scenePoint(c.viewPoint(drawn_[i], drawn_[i + 1], rect), 0.0),
                                      orientation, group.offset, group.scale);
        xs.push_back(s[0]);
        ys.push_back(s[1]);
    }
    drawn_.clear();
    const Outline outline = resampleClosedOutline(xs, ys);
    if (const std::string problem = outlineProblem(outline); !problem.empty()) {
        message(problem);
        return;
    }
    SketchStroke stroke = newStrokeSettings(state_.doc.currentStroke());
    stroke.xs = outline.xs;
    stroke.ys = outline.ys;
    stroke.orientation = orientation;
    const auto released = Clock::now();
    const std::size_t before = state_.doc.currentGroup().strokes.size();
    perform(AddStrokeEdit{state_.doc.group, state_.doc.stroke, stroke}, false);
    if (state_.doc.currentGroup().strokes.size() > before) strokeReleased_ = released;
}

void StudioApp::paintAt(double x, double y) {
    if (!brushStroke_ || !paintBefore_) return;
    const std::optional<Vec2d> p = strokePointUnder(x, y, *paintBefore_);
    if (!p) return;
    if (auto dab = brushStroke_->paintAt(*p)) pendingDabs_.push_back(*dab);
}

void StudioApp::flushPaint() {
    if (pendingDabs_.empty() || !paintBefore_) return;
    const SketchStroke* current = state_.doc.currentStroke();
    if (current == nullptr) return;
    SketchStroke after = *current;
    for (const ReliefDab& dab : pendingDabs_)
        after.relief->dabs.push_back(dab);
    pendingDabs_.clear();
    // One relief stroke is one step of the history: from the stroke before it.
    perform(ChangeStrokeEdit{state_.doc.group, state_.doc.stroke - 1, *paintBefore_, after}, paintContinues_);
    paintContinues_ = true;
}

void StudioApp::updateHover() {
    hoverDirty_ = false;
    state_.hoverVertex.reset();
    const ViewRect rect = viewRect();
    if (drag_ != Drag::None || !rect.contains(mouseX_, mouseY_)) return;
    const ViewCamera& c = state_.camera;
    const Vec2d v = c.viewPoint(mouseX_, mouseY_, rect);
    // PickVertex maps -1..1 onto the whole width and height it is given: give it the
    // square of the view's shorter side, centred, with the mouse moved into it.
    const int side = std::min(rect.width, rect.height);
    float out[3];
    const bool found = api().PickVertex(
        static_cast<float>(c.centre[0]), static_cast<float>(c.centre[1]), static_cast<float>(c.centre[2]),
        static_cast<float>(c.size), static_cast<float>(v[0]), static_cast<float>(v[1]), 10.0f,
        static_cast<std::int32_t>(std::lround(mouseX_ - rect.x - (rect.width - side) * 0.5)),
        static_cast<std::int32_t>(std::lround(mouseY_ - rect.y - (rect.height - side) * 0.5)),
        static_cast<float>(c.orientation[0]), static_cast<float>(c.orientation[1]),
        static_cast<float>(c.orientation[2]), static_cast<float>(c.orientation[3]), side, side, true, &out[0],
        &out[1], &out[2]);
    if (found) state_.hoverVertex = Vec3d{out[0], out[1], out[2]};
    if (api().TakeErrorFlag()) state_.libraryState = "failed while picking";
}

void StudioApp::handle(const InputEvent& e) {
    if (!options_.recordPath.empty() && e.kind != InputEvent::Kind::Screenshot)
        recorded_.push_back(replayEventJson(e));
    switch (e.kind) {
    case InputEvent::Kind::MouseButton:
        handleMouseButton(e);
        break;
    case InputEvent::Kind::MouseMove:
        handleMouseMove(e.x, e.y);
        break;
    case InputEvent::Kind::Scroll:
        if (!build_.running() && viewRect().contains(e.x, e.y) && !overAWindow()) {
            state_.camera.zoom(e.scroll, e.x, e.y, viewRect());
            hoverDirty_ = true;
        }
        break;
    case InputEvent::Kind::Key:
        handleKey(e.key, e.mods);
        break;
    case InputEvent::Kind::Panel:
        handlePanel(e.panel);
        break;
    case InputEvent::Kind::Screenshot:
        if (options_.screenshotDir.empty()) {
            message("The replay asks for a screenshot, but no --screenshot-dir was given.");
            break;
        }
        screenshots_.push_back(
            {(std::filesystem::path(options_.screenshotDir) / (e.name + ".png")).string(), e.viewOnly});
        break;
    }
}

void StudioApp::requestQuit() { handlePanel(PanelEvent{"quit", nullptr, false}); }

// ---- The final build --------------------------------------------------------------

void StudioApp::startBuild() {
    buildPending_ = false;
    build_.start(api(), library_->optional());
    state_.build.running = true;
    state_.build.canCancel = build_.canCancel();
    state_.build.cancelRequested = false;
}

void StudioApp::finishBuild() {
    const double took = build_.finish();
    state_.build = BuildState{};
    state_.lastBuildSeconds = took;
    const bool failed = api().TakeErrorFlag();
    if (failed && build_.cancelRequested()) {
        message("The final build was cancelled; the scene is as it was before it.");
        state_.libraryState = "the build was cancelled";
    } else if (failed) {
        message("The library reported a failure while building the final surfaces.");
        state_.libraryState = "the final build failed";
    } else {
        state_.libraryState = "no failure";
    }
    derivedDirty_ = true;
    hoverDirty_ = true;
    lastEdit_ = Clock::now();
}

// ---- A frame ----------------------------------------------------------------------

void StudioApp::writeScreenshots() {
    if (screenshots_.empty()) return;
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    const ViewRect whole{0, 0, width, height};
    for (const Screenshot& shot : screenshots_) {
        const RgbaImage image = readPixels(shot.viewOnly ? viewRect() : whole, height);
        if (!writePng(shot.path, image)) message("Cannot write the picture " + shot.path + ".");
    }
    screenshots_.clear();
}

void StudioApp::frame() {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    const ViewRect rect = StudioPanels::viewRectFor(width, height);
    state_.viewRect = rect;

    if (build_.running() && build_.hasReturned()) finishBuild();
    if (build_.running()) {
        state_.build.progress = build_.progress();
        state_.build.elapsed = build_.elapsed();
        state_.build.cancelRequested = build_.cancelRequested();
    } else {
        flushPaint();
        if (state_.config.autoBuild && !state_.built && !derivedDirty_ && drag_ == Drag::None &&
            state_.doc.sketch.groups.size() > 0 &&
            seconds(Clock::now() - lastEdit_) >= state_.config.autoBuildDelay)
            buildPending_ = buildPending_ || !api().IsBuilt();
        if (derivedDirty_) refreshDerivedState();
        if (hoverDirty_) updateHover();
    }

    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    std::vector<PanelEvent> events;
    panels_.draw(state_, events);
    ImGui::Render();

    glViewport(0, 0, width, height);
    glClearColor(0.18f, 0.19f, 0.21f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool showsNewStroke = strokeReleased_.has_value();
    if (build_.running() && frozenPicture_ != 0) {
        drawViewTexture(frozenPicture_, rect, height);
    } else {
        float b[6];
        api().GetMeshBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        BoundsBox box;
        box.valid = b[0] <= b[3];
        box.min = {b[0], b[1], b[2]};
        box.max = {b[3], b[4], b[5]};
        drawSceneView(api(), state_.camera, rect, height, state_.look, checkerTexture_,
                      state_.camera.depthFor(box));
        if (api().TakeErrorFlag()) state_.libraryState = "failed while drawing";
        if (buildPending_) {
            // The picture the window keeps showing while the build runs.
            frozenPicture_ = copyViewToTexture(rect, height, frozenPicture_);
            startBuild();
        }
        if (drag_ == Drag::Drawing) drawPixelLine(drawn_, false, rect, height, kOutlineColour, 2.0f);
        if (state_.hoverVertex) {
            const Vec3d v = state_.camera.viewOf(*state_.hoverVertex);
            const Vec2d p = state_.camera.pixelOf({v[0], v[1]}, rect);
            drawPixelCircle(p[0], p[1], kPickRadius, rect, height, kMarkerColour);
        }
        if (state_.tool == Tool::PaintRelief && rect.contains(mouseX_, mouseY_)) {
            const SketchGroup& g = state_.doc.currentGroup();
            const double pixels =
                state_.brush.radius * g.scale / state_.camera.size * 0.5 * std::min(rect.width, rect.height);
            drawPixelCircle(mouseX_, mouseY_, pixels, rect, height, kBrushColour);
        }
    }
    drawTracedOutlines(rect, height);
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    writeScreenshots();
    glfwSwapBuffers(window_);
    if (showsNewStroke) {
        glFinish();
        state_.lastStrokeSeconds = seconds(Clock::now() - *strokeReleased_);
        strokeReleased_.reset();
    }
    for (const PanelEvent& e : events)
        handle(InputEvent{InputEvent::Kind::Panel, 0, 0, false, 0, false, 0, 0.0, 0, e, {}, false});
}

void StudioApp::writeRecording() const {
    if (options_.recordPath.empty()) return;
    std::ofstream out(options_.recordPath);
    out << nlohmann::json{{"events", recorded_}}.dump(1) << "\n";
    if (!out) std::cerr << "orvenna-studio: cannot write the recording " << options_.recordPath << "\n";
}

} // namespace orvenna
