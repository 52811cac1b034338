// A fresh scene gives, byte for byte, what a fresh native process gives: the OBJ export
// (normals, colours) of every example and golden sketch, preview and final, against the
// golden hashes the native build is held to; and each sketch saved by the module reads
// back (in a fresh scene) to the same preview.
import assert from "node:assert/strict";
import { test } from "node:test";

import { OBJ_GOLDEN, goldenHashes, goldenSketches, loadedScene, orvenna, sha256 } from "./support.mjs";

const hashes = goldenHashes();
const sketches = goldenSketches();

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
    assert.equal(sha256(again.export("obj", OBJ_GOLDEN)), hashes.get(`${sketch.name} preview`));
    assert.equal(again.saveSketch(), saved);
  });
}
