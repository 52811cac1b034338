/*
 * Parses the JSON files of one folder into sketches and replays a sketch through a table of
 * function pointers.
 */
#include "support/example_sketches.h"

#include <algorithm>
#include <filesystem>

#include "geometry/crt_rand.h"
#include "orvenna/designer.h"
#include "scene_loading.h"

namespace orvenna::bench {

std::vector<ExampleSketch> exampleSketches() {
    std::vector<ExampleSketch> out;
    for (const auto& entry : std::filesystem::directory_iterator(ORVENNA_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".json") continue;
        out.push_back(
            {entry.path().stem().string(), entry.path().string(), readSketchFile(entry.path().string())});
    }
    // directory_iterator yields entries in no specified order, so sorting keeps the list the same
    // from run to run.
    std::sort(out.begin(), out.end(),
              [](const ExampleSketch& a, const ExampleSketch& b) { return a.name < b.name; });
    return out;
}

const DesignerApi& inProcessApi() {
    static const DesignerApi api = [] {
        DesignerApi table;
// Each entry of the included list becomes one assignment; the leading :: picks the global
// function.
#define ORVENNA_ENTRY(name, use, ...) table.name = &::name;
#include "designer_entries.inc"
#undef ORVENNA_ENTRY
        return table;
    }();
    return api;
}

void loadExample(const Sketch& sketch) {
    resetCrtRand();
    loadSketch(inProcessApi(), sketch, nullptr);
}

} // namespace orvenna::bench
