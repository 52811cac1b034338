// The module's stroke to preview beside the native library's, for the 64-point circle
// of radius 0.5: ResetScene, AddStroke, then the gathered mesh (FetchMesh and its
// copies), repeated in one scene; the native library through the same C calls (Python's
// ctypes, whose call overhead is microseconds). Prints the medians and the fastest runs, in rounds that alternate.
//   node bench/web/stroke_to_preview.mjs [native libOrvennaDesigner.so] [runs]
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, "../..");
const library = process.argv[2] || path.join(source, "build/release/libOrvennaDesigner.so");
const runs = Number(process.argv[3] || 10);
const { createScene } = await import(path.join(source, "build/web/orvenna.mjs"));

const circle = Array.from({ length: 64 }, (_, i) => [0.5 * Math.cos((2 * Math.PI * i) / 64), 0.5 * Math.sin((2 * Math.PI * i) / 64)]);
const scene = await createScene();
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
function moduleRuns(count) {
  const times = [];
  for (let i = 0; i < count + 3; ++i) {
    const started = performance.now();
    scene.reset();
    scene.addStroke(circle);
    scene.mesh();
    if (i >= 3) times.push(performance.now() - started);
  }
  return times;
}
// Rounds that alternate between the two, so that a machine whose load changes weighs
// on both alike.
const rounds = 4;
const mine = [], theirs = [];
console.log(`64-point circle, stroke to preview: ${rounds} rounds of ${runs} runs each`);
for (let r = 0; r < rounds; ++r) {
  const m = moduleRuns(runs);
  const n = JSON.parse(execFileSync("python3", [path.join(here, "native_stroke_to_preview.py"), library, String(runs)],
    { encoding: "utf8" }));
  mine.push(...m);
  theirs.push(...n.times);
  console.log(`  round ${r + 1}: module median ${median(m).toFixed(1)} ms, native median ${median(n.times).toFixed(1)} ms`);
}
console.log(`  module: median ${median(mine).toFixed(1)} ms, fastest ${Math.min(...mine).toFixed(1)} ms`);
console.log(`  native: median ${median(theirs).toFixed(1)} ms, fastest ${Math.min(...theirs).toFixed(1)} ms (${library})`);
console.log(`  module / native: medians ${(median(mine) / median(theirs)).toFixed(2)}, fastest ${(Math.min(...mine) / Math.min(...theirs)).toFixed(2)}`);
