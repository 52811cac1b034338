// Shared pieces of the module's tests: where things are (from the environment that the
// wasm preset's ctest sets, or the source tree's own layout), the golden hashes, the
// sketches, and native runs of `orvenna` for comparison.
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = process.env.ORVENNA_SOURCE_DIR || path.resolve(here, "../../..");
export const webDir = process.env.ORVENNA_WEB_DIR || path.join(sourceDir, "build/web");
export const nativeBuild = process.env.ORVENNA_NATIVE_BUILD || path.join(sourceDir, "build/default");
export const nativeCli = path.join(nativeBuild, "orvenna");

export const orvenna = await import(path.join(webDir, "orvenna.mjs"));

export function sha256(bytes) {
  return createHash("sha256").update(bytes).digest("hex");
}

// "<folder>/<name> <level>" -> hash, from tests/data/golden_hashes.txt.
export function goldenHashes() {
  const hashes = new Map();
  for (const line of readFileSync(path.join(sourceDir, "tests/data/golden_hashes.txt"), "utf8").split("\n")) {
    if (!line || line.startsWith("#")) continue;
    const [name, level, hash] = line.split(" ");
    hashes.set(`${name} ${level}`, hash);
  }
  return hashes;
}

// Every example sketch and every sketch of tests/data/golden, as the golden hashes name them.
export function goldenSketches() {
  const out = [];
  for (const [prefix, folder] of [["examples", "examples"], ["golden", "tests/data/golden"]]) {
    const dir = path.join(sourceDir, folder);
    for (const file of readdirSync(dir).filter((f) => f.endsWith(".json")).sort()) {
      out.push({ name: `${prefix}/${file.replace(/\.json$/, "")}`, path: path.join(dir, file), dir });
    }
  }
  return out;
}

// The pictures a sketch's image strokes name, as loadSketch takes them.
export function sketchFiles(sketchPath) {
  const text = readFileSync(sketchPath, "utf8");
  const files = {};
  for (const match of text.matchAll(/"file"\s*:\s*"([^"]+)"/g)) {
    files[match[1]] = readFileSync(path.join(path.dirname(sketchPath), match[1]));
  }
  return files;
}

export async function loadedScene(sketchPath) {
  const scene = await orvenna.createScene();
  scene.loadSketch(readFileSync(sketchPath, "utf8"), { files: sketchFiles(sketchPath) });
  return scene;
}

export const OBJ_GOLDEN = { normals: true, colours: true };

export function haveNative() {
  return existsSync(nativeCli);
}

const run = promisify(execFile);

// `orvenna export SKETCH -o OUT.ext [--final] args...` of the native build: the file's bytes.
export async function nativeExport(sketchPath, extension, args, final) {
  const dir = mkdtempSync(path.join(tmpdir(), "orvenna-wasm-test-"));
  try {
    const out = path.join(dir, `out.${extension}`);
    await run(nativeCli, ["export", sketchPath, "-o", out, ...(final ? ["--final"] : []), ...args],
      { env: { ...process.env, ORVENNA_LIBRARY: path.join(nativeBuild, "libOrvennaDesigner.so") } });
    return readFileSync(out);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export async function nativeTrace(picture, args) {
  const dir = mkdtempSync(path.join(tmpdir(), "orvenna-wasm-test-"));
  try {
    const out = path.join(dir, "traced.json");
    await run(nativeCli, ["trace", picture, "-o", out, ...args]);
    return readFileSync(out, "utf8");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Runs the jobs (functions giving promises), at most limit at a time.
export async function inBatches(jobs, limit) {
  const results = new Array(jobs.length);
  let next = 0;
  await Promise.all(Array.from({ length: Math.min(limit, jobs.length) }, async () => {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await jobs[i]();
    }
  }));
  return results;
}

// A 64-point circle outline of the given radius and centre, as [[x, y], ...].
export function circle(n = 64, r = 0.5, cx = 0, cy = 0) {
  return Array.from({ length: n }, (_, i) => {
    const a = (2 * Math.PI * i) / n;
    return [cx + r * Math.cos(a), cy + r * Math.sin(a)];
  });
}
