#include "work_limit_note.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "trimmed_number.h"

namespace orvenna {

namespace {

struct StrokeLattice {
    std::int32_t group = 0;
    std::int32_t stroke = 0;
    bool built = true;     // false: its own surface could not be built
    bool deepened = false; // it made the model's box deep
    double extent[3] = {}; // its bounds
    double nodes[3] = {};  // lattice nodes along each axis of the model's box with it
    float depthScale = 1.0f;
    float thickness = 0.0f;
};

std::string shortNumber(double v) { return trimmedNumber(v, 3); }

// A carving or joining stroke is polygonised over the box of the model up to it
// together with its own: the stroke that makes the largest such lattice (the first
// stroke whose own surface cannot be built, when one cannot), where a later stroke
// counts only when it grows the box it joins by more than a quarter.
std::optional<StrokeLattice> largestStroke(const DesignerApi& api) {
    const std::int32_t currentGroup = api.GetCurrentGroup();
    std::optional<StrokeLattice> largest;
    double largestCount = -1.0;
    const std::int32_t groups = api.GetGroupCount();
    for (std::int32_t g = 0; g < groups && !(largest && !largest->built); ++g) {
        api.SelectGroup(g);
        const std::int32_t current = api.GetCurrentShape();
        const double resolution = api.GetResolution();
        double modelLo[3] = {INFINITY, INFINITY, INFINITY}, modelHi[3] = {-INFINITY, -INFINITY, -INFINITY};
        double modelCount = 0.0;
        for (std::int32_t s = 1, n = api.GetShapeCount(); s <= n; ++s) {
            api.SelectShape(s);
            StrokeLattice l;
            l.group = g;
            l.stroke = s;
            l.depthScale = api.GetDepthScale();
            l.thickness = api.GetThickness();
            float lo[3], hi[3];
            api.GetShapeBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
            l.built = !api.TakeErrorFlag() && lo[0] <= hi[0];
            if (!l.built) {
                largest = l;
                break;
            }
            double count = 1.0;
            for (int a = 0; a < 3; ++a) {
                l.extent[a] = static_cast<double>(hi[a]) - lo[a];
                // The first stroke makes the box deep when it is deeper than wide; a later
                // one when it reaches past the box's depth.
                if (a == 2)
                    l.deepened = s == 1 ? l.extent[2] > std::max(l.extent[0], l.extent[1])
                                        : lo[a] < modelLo[a] || hi[a] > modelHi[a];
                modelLo[a] = std::min(modelLo[a], static_cast<double>(lo[a]));
                modelHi[a] = std::max(modelHi[a], static_cast<double>(hi[a]));
                l.nodes[a] = std::floor((modelHi[a] - modelLo[a]) * resolution) + 2.0;
                count *= l.nodes[a];
            }
            if ((s == 1 || count > 1.25 * modelCount) && count > largestCount) {
                largestCount = count;
                largest = l;
            }
            modelCount = count;
        }
        api.SelectShape(current);
    }
    api.SelectGroup(currentGroup);
    api.TakeErrorFlag();
    return largest;
}

} // namespace

std::string withLargestStroke(const DesignerApi& api, const std::string& reason, int firstGroup) {
    if (reason.find("work limit") == std::string::npos) return reason;
    const std::optional<StrokeLattice> l = largestStroke(api);
    if (!l) return reason;
    const std::int32_t currentGroup = api.GetCurrentGroup();
    api.SelectGroup(l->group);
    const std::string resolution = std::to_string(api.GetResolution());
    api.SelectGroup(currentGroup);
    const std::string which =
        "stroke " + std::to_string(l->stroke) + " of group " + std::to_string(l->group + firstGroup);
    if (!l->built)
        return reason + "; " + which + " cannot be built at resolution " + resolution +
               ": its outline is too large for the resolution";
    std::string text = reason + "; the largest lattice is " + which + "'s (with the model before it), " +
                       shortNumber(l->nodes[0]) + " x " + shortNumber(l->nodes[1]) + " x " +
                       shortNumber(l->nodes[2]) + " nodes at resolution " + resolution + ": ";
    if (l->deepened && (std::fabs(l->depthScale) > 1.0f || l->thickness > 0.0f))
        text += "its depth scale " + shortNumber(l->depthScale) + " and thickness " + shortNumber(l->thickness) +
                " make it deep (" + shortNumber(l->extent[2]) + ")";
    else
        text += "its size " + shortNumber(l->extent[0]) + " x " + shortNumber(l->extent[1]) + " x " +
                shortNumber(l->extent[2]) + " at the resolution makes it large";
    return text;
}

} // namespace orvenna
