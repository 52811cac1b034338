// The module's stroke to preview beside the native library's, for the 64-point circle
// of radius 0.5: ResetScene, AddStroke, then the gathered mesh (FetchMesh and its
// copies), repeated in one scene; the native library through the same C calls (Python's
// ctypes, whose call overhead is microseconds). Prints the median and the fastest run.
//   node bench/web/stroke_to_preview.mjs [native libOrvennaDesigner.so] [runs]
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, "../..");
const library = process.argv[2] || path.join(source, "build/release/libOrvennaDesigner.so");
const runs = Number(process.argv[3] || 30);
const { createScene } = await import(path.join(source, "build/web/orvenna.mjs"));

const circle = Array.from({ length: 64 }, (_, i) => [0.5 * Math.cos((2 * Math.PI * i) / 64), 0.5 * Math.sin((2 * Math.PI * i) / 64)]);
const scene = await createScene();
const times = [];
for (let i = 0; i < runs + 3; ++i) {
  const started = performance.now();
  scene.reset();
  scene.addStroke(circle);
  scene.mesh();
  if (i >= 3) times.push(performance.now() - started);
}
times.sort((a, b) => a - b);
const module = { median: times[times.length >> 1], fastest: times[0] };
const native = JSON.parse(execFileSync("python3", [path.join(here, "native_stroke_to_preview.py"), library, String(runs)], { encoding: "utf8" }));
console.log(`64-point circle, stroke to preview, ${runs} runs`);
console.log(`  module: median ${module.median.toFixed(1)} ms, fastest ${module.fastest.toFixed(1)} ms`);
console.log(`  native: median ${native.median.toFixed(1)} ms, fastest ${native.fastest.toFixed(1)} ms (${library})`);
console.log(`  ratio of the medians: ${(module.median / native.median).toFixed(2)}`);
