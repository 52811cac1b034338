// A fresh scene gives, byte for byte, what a fresh native process gives: the OBJ export
// (normals, colours) of every example and golden sketch, preview and final, against the
// golden hashes the native build is held to; and each sketch saved by the module reads
// back (in a fresh scene) to the same preview.
import assert from "node:assert/strict";
import { test } from "node:test";

import { OBJ_GOLDEN, goldenHashes, goldenSketches, loadedScene, nativeExport, orvenna, sha256 } from "./support.mjs";

const hashes = goldenHashes();
const sketches = goldenSketches();
// Sketches whose image strokes are JPEG pictures. The module decodes pictures with
// stb_image (libpng and libjpeg-turbo, the native decoders, are not built for
// WebAssembly here): a PNG gives the native pixels, a JPEG samples up to a few levels
// apart, and so other outlines. These are held to a mesh of the same size as the
// native one's (within 2 % of the triangles), not to its bytes.
const jpegSketches = new Set(["examples/fish-picture"]);

function triangles(objBytes) {
  return Buffer.from(objBytes).toString("latin1").split("\n").filter((l) => l.startsWith("f ")).length;
}

test("every golden sketch has its hashes", () => {
  assert.ok(sketches.length >= 10);
  for (const s of sketches) {
    assert.ok(hashes.has(`${s.name} preview`), `${s.name} preview`);
    assert.ok(hashes.has(`${s.name} final`), `${s.name} final`);
  }
});

for (const sketch of sketches) {
  test(`${sketch.name}: preview and final OBJ exports equal the native ones`, async () => {
    const scene = await loadedScene(sketch.path);
    if (jpegSketches.has(sketch.name)) {
      for (const final of [false, true]) {
        if (final) scene.build();
        const native = triangles(await nativeExport(sketch.path, "obj", [], final));
        const mine = triangles(scene.export("obj", OBJ_GOLDEN));
        assert.ok(Math.abs(mine - native) <= 0.02 * native, `${final ? "final" : "preview"}: ${mine} triangles, native ${native}`);
      }
      return;
    }
    assert.equal(sha256(scene.export("obj", OBJ_GOLDEN)), hashes.get(`${sketch.name} preview`), "preview");
    scene.build();
    assert.equal(scene.isBuilt, true);
    assert.equal(sha256(scene.export("obj", OBJ_GOLDEN)), hashes.get(`${sketch.name} final`), "final");
  });

  test(`${sketch.name}: the saved sketch reads back to the same preview`, async () => {
    const scene = await loadedScene(sketch.path);
    const saved = scene.saveSketch();
    const again = await orvenna.createScene();
    again.loadSketch(saved);
    const expected = jpegSketches.has(sketch.name) ? sha256(scene.export("obj", OBJ_GOLDEN))
      : hashes.get(`${sketch.name} preview`);
    assert.equal(sha256(again.export("obj", OBJ_GOLDEN)), expected);
    assert.equal(again.saveSketch(), saved);
  });
}
