// StudioApp: documents (new, open, save) and the mesh export.
#include "studio_app.h"

#include <filesystem>

#include "export_formats.h"
#include "scene_editor.h"
#include "sketch_loading.h"
#include "sketch_writer.h"
#include "studio_app_helpers.h"

namespace orvenna {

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
    notice("Saved the sketch " + path);
}

void StudioApp::exportMesh(const nlohmann::json& value) {
    const std::string path = textOf(value, "path");
    const ExportFormat* format = exportFormatFor(lowerExtension(path));
    if (path.empty() || format == nullptr) {
        message("Cannot export to \"" + path + "\": the file name must end in " + exportExtensionsText());
        return;
    }
    if (value.is_object() && value.contains("buildFirst") && value["buildFirst"] == true &&
        !api().IsBuilt()) {
        // The final surfaces first: finishBuild exports when the build is done.
        nlohmann::json later = value;
        later.erase("buildFirst");
        pendingExport_ = later;
        buildPending_ = true;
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
        message("Cannot export to " + path + ": " + libraryReason(api(), [] {
                    return std::string("the library's exporter reported a failure (is the folder writable?)");
                }));
        state_.libraryState = "the last export failed";
        return;
    }
    std::error_code ignored;
    state_.config.lastFolder = std::filesystem::absolute(path, ignored).parent_path().string();
    saveConfig();
    notice("Exported " + path + (api().IsBuilt() ? "" : " (the previews: no final build)"));
}

} // namespace orvenna
