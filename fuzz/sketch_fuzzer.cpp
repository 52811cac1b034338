// Fuzz target: the sketch reader of `orvenna`, on any text. It either gives a sketch
// whose every stroke has at least 3 points, or throws SketchError; nothing else may
// leave it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sketch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const orvenna::Sketch sketch = orvenna::parseSketch(text);
        for (const orvenna::SketchGroup& group : sketch.groups)
            for (const orvenna::SketchStroke& stroke : group.strokes)
                if (stroke.xs.size() < 3 || stroke.xs.size() != stroke.ys.size()) {
                    std::fprintf(stderr, "sketch fuzzer: %s has %zu points\n", stroke.where.c_str(),
                                 stroke.xs.size());
                    std::abort();
                }
    } catch (const orvenna::SketchError&) {
    }
    return 0;
}
