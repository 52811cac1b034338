#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document.h"
#include "picture_tracing.h"
#include "relief_brush.h"
#include "studio_config.h"
#include "view_camera.h"
#include "view_drawing.h"

namespace orvenna {

// What a left drag over the view does.
enum class Tool { Draw, PaintRelief };

// The final build as the panels show it.
struct BuildState {
    bool running = false;
    std::optional<float> progress; // when the library reports it
    bool canCancel = false;        // when the library can stop it
    bool cancelRequested = false;
    double elapsed = 0.0;
};

// The work a thread beside the window does in the library, as the status line shows it.
struct WorkState {
    bool running = false;
    std::string what;              // "adding the stroke", "opening the sketch", ...
    double elapsed = 0.0;          // seconds since it started
    std::optional<float> progress; // when the library reports it
    std::size_t waiting = 0;       // changes queued behind it, applied in order when it is done
};

// Everything the panels show, kept by the studio and read by the panels each frame.
struct StudioState {
    StudioDocument doc;
    EditHistory history;
    ViewCamera camera;
    ViewLook look;
    Tool tool = Tool::Draw;
    ReliefBrush brush;
    BuildState build;
    WorkState work;
    StudioConfig config;
    bool built = false;                    // every group's final surface is built (IsBuilt)
    std::optional<std::int64_t> triangles; // of the gathered mesh, when known
    std::optional<std::int64_t> quads;
    std::optional<std::int64_t> crossingPairs; // faces that cross, counted after a final build
    std::optional<double> lastStrokeSeconds; // mouse release to the first frame showing it
    std::optional<double> lastBuildSeconds;
    std::string libraryState = "no failure"; // the library's error flag, in words
    std::optional<Vec3d> hoverVertex;        // the vertex under the mouse
    std::vector<float> reliefImage;          // the current stroke's relief raster (GetReliefImage)
    std::int32_t reliefWidth = 0;
    std::int32_t reliefHeight = 0;
    int reliefVersion = 0;             // grows whenever reliefImage changes
    std::vector<std::string> messages; // waiting to be read, oldest first
    std::optional<PictureTrace> trace; // a picture traced, its outlines shown over the view until added
    ViewRect viewRect;
    std::string libraryPath;
    bool replaying = false;
    bool helpShown = false; // the window of mouse and key bindings
    std::string notice;     // what the last save, export or picture did, shown in the status line for a while
};

} // namespace orvenna
