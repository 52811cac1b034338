// orvenna info: what the library made of a sketch, and how long each stage took.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "commands.h"
#include "mesh_counts.h"
#include "mesh_topology.h"
#include "scene_loading.h"
#include "self_intersection.h"
#include "session.h"
#include "work_limit_note.h"

namespace orvenna {

namespace {

// Printed by --help. The text spells out the limit held in kMaxCheckedFaces and the exit codes, so
// a change to either has to be made here as well.
const char* const kInfoUsage =
    "usage: orvenna info SKETCH [--final] [--library FILE]\n"
    "\n"
    "Builds the sketch and prints its groups and strokes, the skeleton sphere\n"
    "counts, the vertex and face counts and bounds of the mesh, whether it is a\n"
    "closed two-manifold (and whether faces cross one another, for meshes of up to\n"
    "a million faces), and the time each stage took.\n"
    "\n"
    "  --final         also build the final surfaces and describe that mesh\n"
    "  --library FILE  the library to load (default: $ORVENNA_LIBRARY, else\n"
    "                  libOrvennaDesigner.so beside this program, else the dynamic\n"
    "                  loader's search path)\n"
    "\n"
    "Exit codes: 0 done, 1 library failure, 2 wrong command line, 3 bad sketch.\n";

using Clock = std::chrono::steady_clock;

// The largest mesh whose faces info checks for crossings.
constexpr std::size_t kMaxCheckedFaces = 1000000;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string point(float x, float y, float z) {
    return "(" + shortNumber(x) + ", " + shortNumber(y) + ", " + shortNumber(z) + ")";
}

std::string boxText(const BoundsBox& box) {
    if (!box.valid) return "none";
    return point(static_cast<float>(box.min[0]), static_cast<float>(box.min[1]),
                 static_cast<float>(box.min[2])) +
           " to " +
           point(static_cast<float>(box.max[0]), static_cast<float>(box.max[1]),
                 static_cast<float>(box.max[2]));
}

// A mesh copied out of the library, so it stays usable after the library's own buffers are
// released.
struct GatheredMesh {
    MeshCounts counts;
    std::vector<std::vector<std::int64_t>> faces; // corner indices of every face
    std::vector<double> positions;                // x, y, z of every vertex
};

// Gathers the mesh of every group into the library's mesh buffers, counts it and
// copies its faces (for the surface check), then releases the buffers.
GatheredMesh gatherAndCount(const DesignerApi& api) {
    api.FetchMesh(true);
    GatheredMesh mesh;
    mesh.counts.vertices = api.GetFetchedVertexCount();
    mesh.counts.triangles = api.GetFetchedTriangleCount();
    mesh.counts.quads = api.GetFetchedQuadCount();
    // Three indices per triangle: 2 triangles give room for 6. A negative count is taken as 0,
    // since cast to size_t it would ask for a huge buffer.
    std::vector<std::int32_t> triangles(
        3 * static_cast<std::size_t>(std::max<std::int64_t>(0, mesh.counts.triangles)));
    std::vector<std::int32_t> quads(4 *
                                    static_cast<std::size_t>(std::max<std::int64_t>(0, mesh.counts.quads)));
    // An empty vector's data() may be null, so the copy is skipped; quads and positions are
    // handled alike.
    if (!triangles.empty()) api.CopyFetchedTriangles(triangles.data());
    if (!quads.empty()) api.CopyFetchedQuads(quads.data());
    std::vector<float> positions(3 *
                                 static_cast<std::size_t>(std::max<std::int64_t>(0, mesh.counts.vertices)));
    if (!positions.empty()) api.CopyFetchedPositions(positions.data());
    // Released before the error flag is looked at, so the buffers are given back even when the
    // throw below follows. The counts and copies above have to come before this call.
    api.ClearFetchedMesh();
    if (api.TakeErrorFlag())
        throw CliError(kExitLibraryFailure,
                       "the library failed to gather the mesh: " + withLargestStroke(api, libraryReason(api, {})));
    // Triangles go in first, then quads: 2 triangles and 1 quad reserve 6 / 3 + 4 / 4 = 3 faces,
    // and the quad is face 2.
    mesh.faces.reserve(triangles.size() / 3 + quads.size() / 4);
    for (std::size_t i = 0; i < triangles.size(); i += 3)
        mesh.faces.push_back({triangles[i], triangles[i + 1], triangles[i + 2]});
    for (std::size_t i = 0; i < quads.size(); i += 4)
        mesh.faces.push_back({quads[i], quads[i + 1], quads[i + 2], quads[i + 3]});
    // Each float widens to double without rounding, so the crossing check works on exactly the
    // positions that were copied.
    mesh.positions.assign(positions.begin(), positions.end());
    return mesh;
}

void printMesh(const char* label, const GatheredMesh& mesh, const BoundsBox& box) {
    const MeshCounts& counts = mesh.counts;
    std::cout << label << ": " << counts.vertices << " vertices, " << counts.triangles << " triangles, "
              << counts.quads << " quads";
    if (counts.otherFaces > 0) std::cout << ", " << counts.otherFaces << " larger faces";
    std::cout << "\n  bounds " << boxText(box) << "\n";
    std::cout << "  surface: " << meshTopologyLine(counts.vertices, mesh.faces);
    // Faces that cross others, checked on the positions as the library hands them out.
    // The check takes time in proportion to the pairs of faces that lie near each
    // other, which many overlapping solids (a preview of copies of one stroke) make
    // grow with the square of their number: past kMaxCheckedFaces it is left out.
    if (mesh.faces.size() > kMaxCheckedFaces) {
        // A mesh of exactly 1000000 faces is still checked. Saying that the check was skipped
        // keeps this case apart from one where no crossing was found, which prints nothing.
        std::cout << "; self-intersection not checked (more than " << kMaxCheckedFaces << " faces)";
    } else {
        // A count of 1 prints "(1 pair)", 3 prints "(3 pairs)".
        const std::size_t crossings = selfIntersectingFacePairs(mesh.positions, mesh.faces).size();
        if (crossings > 0)
            std::cout << "; self-intersecting (" << crossings << (crossings == 1 ? " pair)" : " pairs)");
    }
    std::cout << "\n";
}

// Selects each group and stroke in turn, since the getters are asked about the current selection.
// It therefore changes that selection: each group's current stroke is put back, but group 0 is
// left selected at the end, whichever was selected before.
void printGroups(const DesignerApi& api, const Sketch& sketch) {
    const std::int32_t groups = api.GetGroupCount();
    for (std::int32_t g = 0; g < groups; ++g) {
        api.SelectGroup(g);
        float x = 0, y = 0, z = 0, scale = 0;
        api.GetGroupTransform(&x, &y, &z, &scale);
        // Asked with false for this group's line; runInfoCommand asks with true for the total. The
        // count is read before the buffers are cleared.
        api.FetchSpheres(false);
        const std::int32_t spheres = api.GetFetchedSphereCount();
        api.ClearFetchedSpheres();
        const std::int32_t shapes = api.GetShapeCount();
        std::cout << "group " << g << ": offset " << point(x, y, z) << ", scale " << shortNumber(scale)
                  << ", " << shapes << (shapes == 1 ? " stroke, " : " strokes, ") << spheres << " spheres\n";
        const std::int32_t current = api.GetCurrentShape();
        for (std::int32_t s = 0; s < shapes; ++s) {
            // The library's stroke numbers start at 1, while s starts at 0 to index the sketch: s
            // = 0 selects stroke 1.
            api.SelectShape(s + 1);
            // Matched to the sketch by position, which relies on the library holding groups and
            // strokes in the sketch's order. Where the sketch has no stroke at that place the
            // pointer stays null, and the outline kind and point count are left out.
            const SketchStroke* stroke = nullptr;
            if (static_cast<std::size_t>(g) < sketch.groups.size() &&
                static_cast<std::size_t>(s) < sketch.groups[static_cast<std::size_t>(g)].strokes.size())
                stroke = &sketch.groups[static_cast<std::size_t>(g)].strokes[static_cast<std::size_t>(s)];
            const std::int32_t mode = api.GetCombineMode();
            float b[6];
            api.GetShapeBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
            BoundsBox box;
            // A minimum x above the maximum x marks empty bounds: b[0] = 1 with b[3] = -1 prints
            // "none". A NaN in either fails the comparison too.
            box.valid = b[0] <= b[3];
            box.min = {b[0], b[1], b[2]};
            box.max = {b[3], b[4], b[5]};
            std::cout << "  stroke " << s + 1 << ": ";
            if (stroke != nullptr)
                std::cout << (stroke->outlineKind == "points" ? "outline" : stroke->outlineKind) << " of "
                          << stroke->xs.size() << " points, ";
            // The mode arrives as a plain integer and is cast to CombineMode only when it is 0 to
            // 3; 4 or -1 prints "mode ?".
            std::cout << (mode >= 0 && mode <= 3 ? combineModeName(static_cast<CombineMode>(mode)) : "mode ?")
                      << (api.GetMirrorEnabled() ? ", mirrored" : "") << ", bounds " << boxText(box) << "\n";
        }
        api.SelectShape(current);
    }
    api.SelectGroup(0);
}

} // namespace

// Times its stages one by one and starts the report only after the preview mesh is gathered, so a
// failure up to there throws before any of the report is printed.
int runInfoCommand(const std::vector<std::string>& argv) {
    const ParsedArguments args = parseArguments(argv, {kFinalOption, kLibraryOption, kHelpOption}, "info");
    // Looked at before the sketch operand is asked for, so "orvenna info --help" needs no sketch.
    if (args.has("--help")) {
        std::cout << kInfoUsage;
        return kExitSuccess;
    }
    const std::string& sketchPath = sketchOperand(args, "info");
    StageTimes times;
    auto start = Clock::now();
    // Read before the library is opened, so a bad sketch is reported without loading it.
    const Sketch sketch = readSketchOrFail(sketchPath);
    times.add("read the sketch", secondsSince(start));

    start = Clock::now();
    auto library = openLibrary(args);
    const DesignerApi& api = library->api();
    times.add("load the library", secondsSince(start));

    start = Clock::now();
    loadSketch(api, sketch, &std::cerr);
    times.add("add the strokes (previews)", secondsSince(start));

    start = Clock::now();
    // Mesh and bounds are both taken before --final can change the model, so the preview lines
    // describe the previews.
    const GatheredMesh preview = gatherAndCount(api);
    const BoundsBox previewBox = meshBounds(api);
    times.add("gather the preview mesh", secondsSince(start));

    std::cout << "sketch: " << sketchPath << "\n"
              << "library: " << library->path() << " (" << api.GetProductName() << ", "
              << api.GetCompanyName() << ")\n";
    api.SelectGroup(0);
    std::cout << "resolution: " << api.GetResolution() << " cells per unit\n"
              << "groups: " << api.GetGroupCount() << ", strokes: " << api.GetTotalShapeCount() << "\n";
    api.FetchSpheres(true);
    std::cout << "spheres: " << api.GetFetchedSphereCount() << "\n";
    api.ClearFetchedSpheres();
    printGroups(api, sketch);
    printMesh("preview mesh", preview, previewBox);

    if (args.has("--final")) {
        start = Clock::now();
        buildFinalSurfaces(api, strokeCount(sketch), &std::cerr);
        times.add("build the final surfaces", secondsSince(start));
        start = Clock::now();
        const GatheredMesh finalCounts = gatherAndCount(api);
        const BoundsBox finalBox = meshBounds(api);
        times.add("gather the final mesh", secondsSince(start));
        printMesh("final mesh", finalCounts, finalBox);
    }

    std::cout << "times:\n";
    // Adds up the listed stages, not the time since the program started: printing and the crossing
    // checks run between stages and are missing from it.
    double total = 0.0;
    for (const auto& [name, seconds] : times.stages) {
        char line[96];
        // Names are padded to 28 columns so that the times line up; 0.0123 seconds prints as 12.3
        // ms. A line too long for the buffer is cut by snprintf, not written past its end.
        std::snprintf(line, sizeof line, "  %-28s %9.1f ms\n", name.c_str(), seconds * 1000.0);
        std::cout << line;
        total += seconds;
    }
    char line[96];
    std::snprintf(line, sizeof line, "  %-28s %9.1f ms\n", "total", total * 1000.0);
    std::cout << line;
    return kExitSuccess;
}

} // namespace orvenna
