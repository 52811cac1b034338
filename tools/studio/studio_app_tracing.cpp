// StudioApp: a picture traced into outlines, shown over the view, added as strokes.
#include "studio_app.h"

#include <filesystem>

#include "sketch_writer.h"
#include "studio_app_helpers.h"
#include "view_drawing.h"

namespace orvenna {

namespace {

const float kTracedRegionColour[3] = {0.05f, 0.6f, 0.2f};
const float kTracedHoleColour[3] = {0.8f, 0.2f, 0.85f};

} // namespace

// Traces into a local PictureTrace first, so a picture that fails for the file only shows a
// message and leaves the trace already in state_ as it was.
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
    // With an error code, absolute() reports a failure by returning an empty path instead of
    // throwing, and lastFolder then becomes empty.
    state_.config.lastFolder = std::filesystem::absolute(path, ignored).parent_path().string();
    saveConfig();
}

// A null threshold clears the set value, while a number is clamped, so 300 becomes 255. Fields
// that are missing or of another type keep their setting, but the retrace runs either way.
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
    // drawTracedOutlines takes its orientation from the camera in the same way, so the strokes
    // keep the orientation the outlines are shown in.
    like.orientation = orientationForSketch(state_.camera.orientation);
    const std::vector<SketchStroke> strokes = tracedPictureStrokes(*state_.trace, like);
    if (strokes.empty()) {
        message("The picture gives no outlines to add: " + state_.trace->failure);
        return;
    }
    // The trace is dropped only once the edit reports that the strokes were added. Otherwise the
    // outlines stay, and the user can try again.
    perform(AddStrokesEdit{state_.doc.group, state_.doc.stroke, strokes}, false, [this](bool added) {
        if (added) state_.trace.reset();
    });
}

void StudioApp::drawTracedOutlines(const ViewRect& rect, int framebufferHeight) const {
    if (!state_.trace) return;
    const ViewCamera& c = state_.camera;
    const SketchGroup& group = state_.doc.currentGroup();
    const std::array<float, 4> orientation = orientationForSketch(c.orientation);
    for (const TracedOutline& outline : state_.trace->result.outlines) {
        std::vector<double> xy;
        for (const Point2& p : outline.points) {
            // A traced point goes the way of a stroke point: through the current group's offset
            // and scale into the scene, then into view coordinates and last to pixels.
            const Vec3d v = c.viewOf(scenePointOfStroke({p.x, p.y}, orientation, group.offset, group.scale));
            const Vec2d pixel = c.pixelOf({v[0], v[1]}, rect);
            xy.push_back(pixel[0]);
            xy.push_back(pixel[1]);
        }
        drawPixelLine(xy, true, rect, framebufferHeight,
                      outline.kind == OutlineKind::Hole ? kTracedHoleColour : kTracedRegionColour, 2.0f);
    }
}

} // namespace orvenna
