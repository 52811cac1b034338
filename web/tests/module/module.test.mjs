// The module's own behaviour: errors as Error subclasses with the library's meaning and
// nothing changed by a refused call, two scenes independent of each other, the build's
// progress and cancelling, the mesh arrays, and traceImage on the fish drawing against
// the native tracer.
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, test } from "node:test";

import { OBJ_GOLDEN, circle, goldenHashes, haveNative, loadedScene, nativeExport, nativeTrace, orvenna, sha256, sourceDir }
  from "./support.mjs";

const { createScene, traceImage, OrvennaError, CancelledError, StrokeRefusedError, SketchError, TraceError } = orvenna;
const fishDrawing = path.join(sourceDir, "examples/fish-drawing.jpg");
const examples = (name) => path.join(sourceDir, "examples", name);

describe("errors", () => {
  test("sketch texts that are not sketches throw SketchError naming the place, and change nothing", async () => {
    const scene = await createScene();
    scene.addStroke(circle(), { colour: [10, 200, 30] });
    const before = scene.export("obj", OBJ_GOLDEN);
    const rows = [
      ["{ not json", /line 1/],
      ['{"strokes": [{"circle": {"centre": [0, 0], "radius": 0.5}, "mode": "unoin"}]}', /strokes\[0\]\.mode.*unoin/],
      ['{"strokes": [{"points": [[0, 0], [1, 0]]}]}', /strokes\[0\]/],
      ['{"strokes": [{"image": {"file": "missing.png"}}]}', /strokes\[0\].*missing\.png/],
      ['{"strokes": [], "colour": 3}', /colour/],
    ];
    for (const [text, message] of rows) {
      assert.throws(() => scene.loadSketch(text), (e) => e instanceof SketchError && message.test(e.message),
        text);
      assert.equal(scene.totalStrokeCount, 1, text);
      assert.ok(Buffer.from(scene.export("obj", OBJ_GOLDEN)).equals(before), text);
    }
  });

  test("a picture of an image stroke that is no picture is a SketchError naming the stroke", async () => {
    const scene = await createScene();
    const text = '{"strokes": [{"image": {"file": "bad.png"}}]}';
    assert.throws(() => scene.loadSketch(text, { files: { "bad.png": new TextEncoder().encode("not a picture") } }),
      (e) => e instanceof SketchError && /strokes\[0\]/.test(e.message) && /bad\.png/.test(e.message));
    assert.equal(scene.totalStrokeCount, 0);
  });

  test("file names that would leave the sketch's folder are refused", async () => {
    const scene = await createScene();
    for (const name of ["../x.png", "/abs.png", "a/../../b.png", ""]) {
      assert.throws(() => scene.loadSketch("{}", { files: { [name]: new Uint8Array(4) } }), TypeError, name);
    }
  });

  test("a stroke the library makes no solid of is refused and the history keeps its length", async () => {
    const scene = await createScene();
    assert.throws(() => scene.addStroke([[0, 0], [0.5, 0]]), StrokeRefusedError);
    assert.throws(() => scene.addStroke([[0, 0], [0.01, 0], [0, 0.01]]), StrokeRefusedError);
    assert.equal(scene.strokeCount, 0);
    assert.ok(scene.addStroke(new Float32Array(circle().flat())) === 1);
    assert.throws(() => scene.addStroke(circle(), { orientation: [0, 0, 0, 0] }), RangeError);
    assert.throws(() => scene.addStroke(circle(), { mode: "unoin" }), RangeError);
    assert.throws(() => scene.addStroke(circle(), { colur: [1, 2, 3] }), TypeError);
    assert.throws(() => scene.addStroke([[0, 0], [NaN, 1], [1, 1]]), TypeError);
    assert.equal(scene.strokeCount, 1);
  });

  test("a stroke past the work limit throws OrvennaError with the scene as before", async () => {
    const scene = await createScene();
    scene.workLimit = 1;
    scene.resolution; // (no stroke yet)
    assert.throws(() => scene.addStroke(circle(64, 0.99), { }), (e) => e instanceof OrvennaError);
    assert.equal(scene.strokeCount, 0);
    assert.throws(() => { scene.workLimit = 0; }, OrvennaError);
  });

  test("a sketch whose stroke the library refuses leaves the scene empty, not half loaded", async () => {
    const scene = await createScene();
    scene.addStroke(circle());
    scene.workLimit = 1;
    const text = JSON.stringify({ strokes: [{ circle: { centre: [0, 0], radius: 0.2 } },
      { circle: { centre: [0, 0], radius: 0.99 }, depthScale: 3 }] });
    assert.throws(() => scene.loadSketch(text), (e) => e instanceof OrvennaError && /strokes\[1\]/.test(e.message));
    assert.equal(scene.totalStrokeCount, 0);
    assert.equal(scene.groupCount, 1);
  });

  test("relief painted from cells is kept, and a sketch file cannot hold it", async () => {
    const scene = await loadedScene(examples("relief.json"));
    const saved = scene.saveSketch();
    assert.match(saved, /"paint"/);
    scene.addStroke(circle(48, 0.3, 0.5, 0.5));
    const { width, height } = scene.reliefSize();
    assert.ok(width > 0 && height > 0);
    assert.throws(() => scene.setRelief({ cells: [1, 2] }), RangeError);
    const before = sha256(scene.export("obj"));
    scene.setRelief({ front: 0.05, cells: new Float32Array(width * height).fill(0.5) });
    assert.notEqual(sha256(scene.export("obj")), before);
    assert.throws(() => scene.saveSketch(), (e) => e instanceof OrvennaError && /strokes\[1\].*cells/.test(e.message));
    scene.deleteStroke();
    assert.equal(scene.saveSketch(), saved, "the painted stroke gone, the dabs of the first are written again");
  });

  test("export formats and options outside `orvenna export`'s are refused", async () => {
    const scene = await createScene();
    scene.addStroke(circle());
    assert.throws(() => scene.export("fbx"), RangeError);
    assert.throws(() => scene.export("stl", { normals: true }), TypeError);
    assert.throws(() => scene.export("obj", { normals: "yes" }), TypeError);
    assert.throws(() => scene.export("3mf", { unit: "furlong" }), OrvennaError);
    assert.deepEqual(scene.exportFormats.map((f) => f.extension),
      ["obj", "ply", "stl", "off", "wrl", "glb", "dae", "x3d", "dxf", "3mf"]);
  });

  test("pictures that cannot be traced throw TraceError with the kind", async () => {
    await assert.rejects(traceImage(new TextEncoder().encode("no picture"), { name: "words.png" }),
      (e) => e instanceof TraceError && e.kind === "unreadable" && /words\.png/.test(e.message));
    await assert.rejects(traceImage(readFileSync(fishDrawing), { spacing: 5 }),
      (e) => e instanceof TraceError && e.kind === "bad-options");
    await assert.rejects(traceImage(readFileSync(fishDrawing), { channel: "green" }), RangeError);
  });
  // Corrupt pictures fail inside the decoders (libpng's error jump, TurboJPEG's error
  // code) with the native tracer's reason.
  test("a corrupt PNG or JPEG is refused with the native tracer's message", { skip: !haveNative() && "no native build" },
    async () => {
      const png = readFileSync(examples("pictures/carved.png")).subarray(0, 400);
      const jpeg = Buffer.from(readFileSync(fishDrawing));
      const frame = jpeg.indexOf(Buffer.from([0xff, 0xc0]));
      assert.ok(frame > 0);
      jpeg.fill(0, frame + 5, frame + 9); // a frame of 0 x 0 pixels
      const dir = mkdtempSync(path.join(tmpdir(), "orvenna-wasm-test-"));
      try {
        for (const [name, bytes, reason] of [["cut.png", png, /PNG picture is corrupt/], ["empty.jpg", jpeg, /JPEG picture is corrupt/]]) {
          writeFileSync(path.join(dir, name), bytes);
          const native = await nativeTrace(path.join(dir, name), []).then(() => "", (e) => String(e.stderr).trim());
          await assert.rejects(traceImage(bytes, { name }), (e) => {
            assert.ok(e instanceof TraceError && e.kind === "unreadable", `${name}: ${e}`);
            assert.match(e.message, reason);
            assert.equal(`orvenna: ${path.join(dir, e.message)}`, native);
            return true;
          });
        }
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
});

describe("scenes", () => {
  test("two scenes are independent: each gives what a fresh scene with its own strokes gives", async () => {
    const a = await createScene();
    const b = await createScene();
    const star = Array.from({ length: 40 }, (_, i) => {
      const r = i % 2 ? 0.3 : 0.7, t = (2 * Math.PI * i) / 40;
      return [r * Math.cos(t), r * Math.sin(t)];
    });
    a.addStroke(circle(64, 0.5), { colour: [200, 30, 30] });
    b.addStroke(star, { colour: [30, 30, 200], depthScale: 1.5 });
    a.addStroke(star, { mode: "subtract", orientation: "left" });
    b.build();
    const fresh = await createScene();
    fresh.addStroke(circle(64, 0.5), { colour: [200, 30, 30] });
    fresh.addStroke(star, { mode: "subtract", orientation: "left" });
    assert.ok(Buffer.from(a.export("obj", OBJ_GOLDEN)).equals(Buffer.from(fresh.export("obj", OBJ_GOLDEN))));
    assert.equal(a.totalStrokeCount, 2);
    assert.equal(b.totalStrokeCount, 1);
    assert.equal(a.isBuilt, false);
    assert.equal(b.isBuilt, true);
  });

  test("strokes, groups and settings read back as they were set", async () => {
    const scene = await createScene();
    scene.addStroke(circle(), { colour: [1, 2, 3], depthOffset: 0.25, depthScale: 2, tiltX: 0.5, tiltY: -0.25,
      thickness: 0.125, mirror: { axis: "x", plane: 0.25 }, orientation: "top" });
    const s = scene.strokeSettings();
    assert.deepEqual(s.colour, [1, 2, 3]);
    assert.deepEqual([s.depthOffset, s.depthScale, s.tiltX, s.tiltY, s.thickness], [0.25, 2, 0.5, -0.25, 0.125]);
    assert.deepEqual(s.mirror, { enabled: true, axis: "x", plane: 0.25 });
    assert.equal(s.points.length, 128);
    assert.equal(s.orientation[0], Math.fround(Math.SQRT1_2));
    assert.equal(scene.addGroup({ offset: [1, 0, 0], scale: 0.5 }), 1);
    assert.deepEqual(scene.groupTransform(), { offset: [1, 0, 0], scale: 0.5 });
    scene.addStroke(circle(32, 0.3));
    scene.addStroke(circle(32, 0.2, 0.3), { mode: "subtract" });
    assert.equal(scene.strokeCount, 2);
    scene.selectStroke(1);
    scene.deleteStroke();
    assert.equal(scene.strokeCount, 1);
    assert.equal(scene.currentStroke, 0);
    scene.deleteGroup();
    assert.equal(scene.groupCount, 1);
    assert.equal(scene.totalStrokeCount, 1);
  });

  test("the mesh arrays agree with each other and with the OBJ export", async () => {
    const scene = await createScene();
    scene.addStroke(circle(), { colour: [200, 100, 50] });
    const mesh = scene.mesh();
    const obj = new TextDecoder().decode(scene.export("obj"));
    const vertices = obj.split("\n").filter((l) => l.startsWith("v ")).length;
    assert.equal(mesh.positions.length, 3 * vertices);
    assert.equal(mesh.normals.length, mesh.positions.length);
    assert.equal(mesh.colours.length, mesh.positions.length);
    assert.equal(mesh.indices.length, mesh.triangles.length + (mesh.quads.length / 4) * 6);
    assert.ok(mesh.indices.length > 0);
    assert.ok(mesh.indices.every((i) => i < vertices));
    assert.ok(mesh.colours.every((c, i) => c === [200, 100, 50][i % 3]));
  });
});

describe("building", () => {
  test("progress rises to 1; cancelling from it leaves the previews, and the next build is the native one", async () => {
    const hashes = goldenHashes();
    const scene = await loadedScene(examples("teddy.json"));
    const preview = Buffer.from(scene.export("obj", OBJ_GOLDEN));
    assert.equal(sha256(preview), hashes.get("examples/teddy preview"));

    const seen = [];
    assert.throws(() => scene.build((p) => {
      seen.push(p);
      if (p > 0.2) scene.cancel();
    }), CancelledError);
    assert.ok(seen.length >= 1);
    assert.equal(scene.isBuilt, false);
    assert.ok(Buffer.from(scene.export("obj", OBJ_GOLDEN)).equals(preview));

    const progress = [];
    scene.build((p) => progress.push(p));
    assert.ok(progress.length >= 3, `${progress.length} reports`);
    assert.ok(progress.every((p, i) => p >= 0 && p <= 1 && (i === 0 || p >= progress[i - 1])));
    assert.equal(progress.at(-1), 1);
    assert.equal(sha256(scene.export("obj", OBJ_GOLDEN)), hashes.get("examples/teddy final"));
  });

  test("an exception thrown by onProgress stops the build and is thrown again", async () => {
    const scene = await loadedScene(examples("carved.json"));
    const mine = new Error("stop here");
    assert.throws(() => scene.build(() => { throw mine; }), (e) => e === mine);
    assert.equal(scene.isBuilt, false);
    scene.cancel(); // nothing runs: no later call is affected
    scene.build();
    assert.equal(scene.isBuilt, true);
  });
});

describe("traceImage", () => {
  test("the fish drawing traces into its region and two holes", async () => {
    const traced = await traceImage(readFileSync(fishDrawing), { holes: true });
    assert.equal(traced.regions, 1);
    assert.equal(traced.holes, 2);
    assert.deepEqual(traced.outlines.map((o) => o.kind), ["region", "hole", "hole"]);
    assert.equal(traced.channel, "brightness");
    // The holes' bands, by the tracer's rule, are those orvenna trace wrote into
    // examples/fish.json (0.4732 for the gill, 0.454 for the eye), within the few levels
    // the module's JPEG samples may differ by.
    const scene = await createScene();
    const bands = traced.outlines.filter((o) => o.kind === "hole").map((o) => scene.holeThickness(o));
    [0.4732, 0.454].forEach((band, k) => assert.ok(Math.abs(bands[k] - band) < 0.01, `hole ${k}: ${bands[k]}`));
    // With a region's settings: its depth scale and band, and the tilt across the shift.
    const [, gill] = traced.outlines;
    const like = { depthScale: -2, thickness: 0.1, tilt: [0.3, -0.2] };
    const expected = 0.1 + 2 * (gill.cutDepth + Math.abs(0.3 * gill.cutShift[0] - 0.2 * gill.cutShift[1]));
    assert.ok(Math.abs(scene.holeThickness(gill, like) - expected) < 1e-12);
  });

  // The module decodes pictures with the native decoders (libpng, libjpeg-turbo, built
  // for WebAssembly from the same sources), so a PNG's and a JPEG's outlines and mesh
  // are the native ones to the digit.
  for (const [relative, holes] of [["pictures/carved.png", true], ["fish-drawing.jpg", true], ["fish-drawing.jpg", false]]) {
    test(`${relative}${holes ? " (holes)" : ""} traces into the outlines of the native tracer`,
      { skip: !haveNative() && "no native build" }, async () => {
        const pictureFile = examples(relative);
        const name = path.basename(relative);
        const picture = readFileSync(pictureFile);
        const traced = await traceImage(picture, { holes });
        const text = await nativeTrace(pictureFile, holes ? ["--holes"] : []);
        const sketch = JSON.parse(text.replace(/^\s*\/\/.*$/gm, ""));
        const strokes = sketch.groups ? sketch.groups[0].strokes : sketch.strokes;
        assert.equal(strokes.length, traced.outlines.length);
        strokes.forEach((stroke, k) => {
          const points = traced.outlines[k].points;
          assert.equal(stroke.points.length, points.length / 2, `outline ${k}`);
          stroke.points.forEach(([x, y], i) => {
            assert.equal(Number(points[2 * i].toFixed(4)), x, `outline ${k} point ${i} x`);
            assert.equal(Number(points[2 * i + 1].toFixed(4)), y, `outline ${k} point ${i} y`);
          });
        });
        // The same picture as a scene's image stroke gives native orvenna export's bytes.
        const sketchText = JSON.stringify({ strokes: [{ image: { file: name, holes }, colour: [200, 120, 60] }] });
        const scene = await createScene();
        scene.loadSketch(sketchText, { files: { [name]: picture } });
        const dir = mkdtempSync(path.join(tmpdir(), "orvenna-wasm-test-"));
        try {
          const sketchPath = path.join(dir, "picture.json");
          writeFileSync(sketchPath, sketchText);
          copyFileSync(pictureFile, path.join(dir, name));
          const native = await nativeExport(sketchPath, "obj", ["--normals", "--colours"], false);
          assert.ok(Buffer.from(scene.export("obj", OBJ_GOLDEN)).equals(native));
        } finally {
          rmSync(dir, { recursive: true, force: true });
        }
      });
  }
});

describe("types", () => {
  test("orvenna.d.ts declares every export of the module and every member of Scene", async () => {
    const { webDir } = await import("./support.mjs");
    const types = readFileSync(path.join(webDir, "orvenna.d.ts"), "utf8");
    for (const name of Object.keys(orvenna)) {
      assert.match(types, new RegExp(`export declare (class|const|function) ${name}\\b`), name);
    }
    const scene = types.slice(types.indexOf("export declare class Scene"));
    const members = Object.getOwnPropertyNames(orvenna.Scene.prototype).filter((n) => n !== "constructor" && !n.startsWith("_"));
    assert.ok(members.length > 20);
    for (const name of members) assert.match(scene, new RegExp(`\\n  (readonly )?${name}\\b`), `Scene.${name}`);
  });
});
