// Every export format and option of `orvenna export` gives the same bytes from the
// module as from the native program, preview and final, on sketches that bring in a
// traced picture with holes (as points, and as the picture itself), two groups, painted relief and every combine mode. (COLLADA
// and 3MF stamp the time of the export and are left out.)
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";

import { haveNative, inBatches, loadedScene, nativeExport, sourceDir } from "./support.mjs";

const variants = [
  ["obj", [], {}],
  ["obj", ["--normals", "--colours", "--name", "fish"], { normals: true, colours: true, name: "fish" }],
  ["ply", ["--comment", "made in a test"], { comment: "made in a test" }],
  ["ply", ["--binary", "--normals"], { binary: true, normals: true }],
  ["stl", [], {}],
  ["stl", ["--binary"], { binary: true }],
  ["off", [], {}],
  ["wrl", [], {}],
  ["glb", [], {}],
  ["x3d", [], {}],
  ["dxf", [], {}],
];
// fish.json is the fish drawing traced with holes, as points; fish-picture.json traces
// the drawing (a JPEG) as it loads.
const sketches = ["examples/fish.json", "examples/fish-picture.json", "examples/groups.json", "examples/relief.json",
  "tests/data/golden/twelve.json"];

for (const relative of sketches) {
  const sketchPath = path.join(sourceDir, relative);
  for (const final of [false, true]) {
    test(`${relative} ${final ? "final" : "preview"}: every format as native`, { skip: !haveNative() && "no native build" },
      async () => {
        const scene = await loadedScene(sketchPath);
        if (final) scene.build();
        const native = await inBatches(variants.map(([ext, args]) => () => nativeExport(sketchPath, ext, args, final)), 4);
        variants.forEach(([ext, args, options], i) => {
          const mine = scene.export(ext, options);
          assert.ok(Buffer.from(mine).equals(native[i]), `.${ext} ${args.join(" ")}: ${mine.length} bytes, native ${native[i].length}`);
        });
      });
  }
}
