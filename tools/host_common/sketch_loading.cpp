/*
 * Replays a parsed sketch into the designer library as a sequence of calls. buildSketch walks the
 * groups and hands each stroke to addSketchStroke, which adds the outline, sets the resolution
 * when one is passed and lets applyStrokeSettings send the optional settings. The setting calls
 * carry no stroke or group handle: they act on whatever the library holds as current, so their
 * order matters. Failures come back through one error flag, taken after each small batch of calls
 * so that the exception can name the place in the sketch.
 */
#include "sketch_loading.h"

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/float_chars.h"
#include "relief_paint.h"

namespace orvenna {

namespace {

// Fails with the library's error flag, if it is set, naming what was being done and
// the library's reason.
void checkErrorFlag(const DesignerApi& api, const std::string& where, const char* what) {
    // Taking the flag also clears it, so a failure is reported once, by the first check that
    // follows it.
    if (api.TakeErrorFlag())
        throw SketchLoadError(where + ": the library reported a failure while " + what + ": " +
                              libraryReason(api, {}));
}

void applyRelief(const DesignerApi& api, const SketchStroke& stroke, const SketchRelief& relief) {
    if (relief.front) api.SetFrontRelief(*relief.front);
    if (relief.back) api.SetBackRelief(*relief.back);
    // Checked before the raster is asked for, so that a rejected factor is not reported as a
    // painting failure.
    checkErrorFlag(api, stroke.where + ".relief", "setting the relief factors");
    if (relief.dabs.empty()) return;
    const int width = api.GetReliefWidth();
    const int height = api.GetReliefHeight();
    if (width <= 0 || height <= 0)
        throw SketchLoadError(stroke.where + ".relief: the library gives this stroke no relief raster");
    // SetReliefValues is told to expect width * height values, so the painted buffer must hold
    // that many, for the raster size just read.
    const std::vector<float> cells = paintReliefCells(stroke.xs, stroke.ys, width, height, relief.dabs);
    api.SetReliefValues(width * height, cells.data());
    checkErrorFlag(api, stroke.where + ".relief", "painting the relief");
}

} // namespace

void applyStrokeSettings(const DesignerApi& api, const SketchStroke& stroke) {
    api.SetCombineMode(static_cast<std::int32_t>(stroke.mode));
    checkErrorFlag(api, stroke.where + ".mode", "setting the combine mode");
    if (stroke.colour) {
        const auto& c = *stroke.colour;
        api.SetShapeColour(c[0], c[1], c[2]);
        checkErrorFlag(api, stroke.where + ".colour", "setting the colour");
    }
    // Offset and scale share one check, so the message names the stroke as a whole and not one of
    // the two fields.
    if (stroke.depthOffset) api.SetDepthOffset(*stroke.depthOffset);
    if (stroke.depthScale) api.SetDepthScale(*stroke.depthScale);
    checkErrorFlag(api, stroke.where, "setting the depth");
    if (stroke.tiltX) api.SetTiltX(*stroke.tiltX);
    if (stroke.tiltY) api.SetTiltY(*stroke.tiltY);
    checkErrorFlag(api, stroke.where + ".tilt", "setting the tilt");
    if (stroke.thickness) api.SetThickness(*stroke.thickness);
    checkErrorFlag(api, stroke.where + ".thickness", "setting the thickness");
    if (stroke.mirror) {
        api.SetMirrorAxis(stroke.mirror->axis);
        // The library's plane value puts the mirror plane at half of it.
        api.SetMirrorPlane(2.0f * stroke.mirror->plane);
        api.SetMirrorEnabled(stroke.mirror->enabled);
        checkErrorFlag(api, stroke.where + ".mirror", "setting the mirror");
    }
    if (stroke.relief) applyRelief(api, stroke, *stroke.relief);
}

// addSketchStroke looks for the words "work limit" in this text; reword them and its message loses
// the outline's size.
std::string workLimitRefusal(const DesignerApi& api, const std::string& causes) {
    return "it would need more than the library's work limit of " + std::to_string(api.GetWorkLimit()) +
           " million lattice nodes (" + causes + "), or more memory than there is";
}

void addSketchStroke(const DesignerApi& api, const SketchStroke& stroke,
                     std::optional<std::int32_t> resolution) {
    // Used twice below: a count that has not grown by one means no solid was made, and before + 1
    // numbers the stroke in the refusal message.
    const std::int32_t before = api.GetShapeCount();
    const auto& q = stroke.orientation;
    api.AddStroke(static_cast<std::int32_t>(stroke.xs.size()), stroke.xs.data(), stroke.ys.data(), q[0], q[1],
                  q[2], q[3]);
    // Tested before the shape count, so that a refusal with a reason is not reported as an
    // unusable outline.
    if (api.TakeErrorFlag()) {
        std::string reason = libraryReason(api, [&] {
            return workLimitRefusal(api, "the outline is too large for the resolution");
        });
        if (reason.find("work limit") != std::string::npos) {
            // Bounding box of the outline, started at the first point so that 0 is not wrongly
            // included: x values 2, 5 and 3 give a width of 3, not 5. An empty outline gives 0 by
            // 0.
            float lo[2] = {stroke.xs.empty() ? 0.0f : stroke.xs[0], stroke.ys.empty() ? 0.0f : stroke.ys[0]};
            float hi[2] = {lo[0], lo[1]};
            for (std::size_t i = 0; i < stroke.xs.size() && i < stroke.ys.size(); ++i) {
                lo[0] = std::min(lo[0], stroke.xs[i]);
                hi[0] = std::max(hi[0], stroke.xs[i]);
                lo[1] = std::min(lo[1], stroke.ys[i]);
                hi[1] = std::max(hi[1], stroke.ys[i]);
            }
            reason += "; stroke " + std::to_string(before + 1) + " of group " +
                      std::to_string(api.GetCurrentGroup()) + ": its outline, " + fixedText(hi[0] - lo[0], 2) +
                      " x " + fixedText(hi[1] - lo[1], 2) + ", is too large for the resolution " +
                      std::to_string(resolution ? *resolution : api.GetResolution());
        }
        throw SketchLoadError(stroke.where + ": the library refused the stroke: " + reason);
    }
    if (api.GetShapeCount() != before + 1)
        throw SketchLoadError(stroke.where +
                              ": the library made no solid of this outline (it needs at least 3 "
                              "points about 0.0316 or more apart that enclose an area)");
    // The place in the message is plain "resolution" because the value belongs to the whole
    // sketch, not to this stroke.
    if (resolution) {
        api.SetResolution(*resolution);
        checkErrorFlag(api, "resolution", "setting the resolution");
    }
    applyStrokeSettings(api, stroke);
}

void buildSketch(
    const DesignerApi& api, const Sketch& sketch,
    const std::function<void(std::size_t done, std::size_t total, const SketchStroke& next)>& beforeStroke) {
    const std::size_t total = strokeCount(sketch);
    api.TakeErrorFlag(); // start from a clear flag
    api.ResetScene();
    std::size_t done = 0;
    for (std::size_t g = 0; g < sketch.groups.size(); ++g) {
        const SketchGroup& group = sketch.groups[g];
        // Group 0 uses the group that is current after ResetScene, so three sketch groups take two
        // AddGroup calls.
        if (g > 0) api.AddGroup();
        api.SetGroupTransform(group.offset[0], group.offset[1], group.offset[2], group.scale);
        // Also catches a flag raised by ResetScene or AddGroup, since nothing takes it in between.
        checkErrorFlag(api, "groups[" + std::to_string(g) + "]", "setting the group's offset and scale");
        for (std::size_t s = 0; s < group.strokes.size(); ++s) {
            // done runs on across groups: with groups of 2 and 3 strokes, the second group's first
            // stroke is announced with 2 done of 5.
            if (beforeStroke) beforeStroke(done, total, group.strokes[s]);
            addSketchStroke(api, group.strokes[s], s == 0 ? sketch.resolution : std::nullopt);
            ++done;
        }
    }
    api.SelectGroup(0);
}

} // namespace orvenna
