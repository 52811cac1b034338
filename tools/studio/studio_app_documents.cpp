// StudioApp: documents (new, open, save) and the mesh export.
#include "studio_app.h"

#include <filesystem>

#include "export_formats.h"
#include "scene_editor.h"
#include "sketch_loading.h"
#include "sketch_writer.h"
#include "studio_app_helpers.h"

namespace orvenna {

// Replaces, saves and exports the studio's document, keeping the library in step with it. A new
// document reloads the library on the calling thread, while opening does so in a worker job whose
// follow-up installs the result in state_. Saving writes a copy of the sketch and never calls the
// library. An export that asks for the final surfaces first is parked in pendingExport_, and the
// build's follow-up passes it back to the same method.
void StudioApp::loadLibraryAfresh() {
    // The library's solids depend on every stroke made since it was loaded: a new
    // document starts from a library in the state of a fresh load.
    library_.reset();
    // The old instance is gone before this one is made, so the two never coexist. If the
    // constructor throws, library_ stays null.
    library_ = std::make_unique<DesignerLibrary>(options_.libraryPath);
}

// Runs at once on the calling thread, so the worker must be idle: a job in progress would lose the
// library it is using.
void StudioApp::newDocument() {
    loadLibraryAfresh();
    state_.doc = StudioDocument();
    state_.history.clear();
    state_.camera = ViewCamera();
    state_.lastStrokeSeconds.reset();
    state_.lastBuildSeconds.reset();
    state_.libraryState = "no failure";
    sceneChanged();
    // Makes the next frame read the empty scene back; until then the automatic build is held off
    // too.
    derivedDirty_ = true;
    state_.doc.modified = false;
}

// The file is read before any work starts, so one that cannot be read leaves document, history and
// library untouched.
void StudioApp::openDocument(const std::string& path) {
    Sketch sketch;
    try {
        sketch = readSketchFile(path);
    } catch (const SketchError& e) {
        message(std::string("Cannot open the sketch: ") + e.what());
        return;
    }
    // On the worker: the library loaded afresh, the sketch built in it and read back.
    // The window meanwhile shows the scene it had, without its library.
    struct OpenWork {
        StudioDocument doc;
        SceneReadout readout;
        std::string failure; // why the library made nothing of the sketch
    };
    // Shared by the job, which fills it, and the follow-up, which empties it; the follow-up runs
    // only after the job has been finished.
    auto work = std::make_shared<OpenWork>();
    startWork(
        WorkKind::Open, "opening the sketch",
        [this, work, sketch, path] {
            loadLibraryAfresh();
            try {
                buildSketch(api(), sketch, nullptr);
                adoptLoadedSketch(api(), work->doc, sketch);
            } catch (const SketchLoadError& e) {
                work->failure = path + ": " + e.what() + ". The sketch was not opened.";
                // The failed attempt may have left strokes in the library. Reloading it and
                // emptying the document makes the two agree again, and the follow-up then installs
                // that empty document in place of the previous one.
                loadLibraryAfresh();
                work->doc = StudioDocument();
            }
            work->readout = readScene(api(), library_->optional(), work->doc.currentStroke() != nullptr);
        },
        [this, work, sketch, path] {
            // The recorded edits refer to groups and strokes of the document being replaced.
            state_.history.clear();
            state_.doc = std::move(work->doc);
            state_.camera = ViewCamera();
            state_.lastStrokeSeconds.reset();
            state_.lastBuildSeconds.reset();
            state_.libraryState = "no failure";
            // Has to come before the camera is fitted below, which uses the bounds in readout_.
            adoptReadout(std::move(work->readout));
            sceneChanged();
            if (!work->failure.empty()) {
                message(work->failure);
                state_.doc.modified = false;
                return;
            }
            state_.doc.path = path;
            state_.camera.orientation = unitQuaternionOf(sketch.view.orientation);
            // A sketch with only one of centre and size is treated as having neither, and the view
            // is fitted to the scene.
            if (sketch.view.centre && sketch.view.size) {
                state_.camera.centre = *sketch.view.centre;
                state_.camera.size = *sketch.view.size;
            } else {
                state_.camera.fit(readout_.bounds, viewRect());
            }
            state_.doc.modified = false;
            rememberFile(state_.config, path);
            saveConfig();
        });
}

void StudioApp::saveDocument(const std::string& path) {
    Sketch sketch = state_.doc.sketch;
    sketch.view.orientation = state_.camera.orientation;
    sketch.view.centre = state_.camera.centre;
    sketch.view.size = state_.camera.size;
    // Emptied in the copy only; the open document keeps its values.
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
    // Only a JSON true counts, and a scene that is already built is exported straight away.
    if (value.is_object() && value.contains("buildFirst") && value["buildFirst"] == true &&
        !api().IsBuilt()) {
        // The final surfaces first: finishBuild exports when the build is done.
        nlohmann::json later = value;
        // Without this the second call could put the export off again, should the library still
        // not report the scene as built.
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
    // Drops a flag left by an earlier call, so that the test after the exporter speaks of this
    // export alone.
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
