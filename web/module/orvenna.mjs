// Orvenna Designer in WebAssembly: the modelling library, its sketch files and the
// picture tracer, for browsers (also in a Web Worker) and node. Shaped like the Python
// package: a Scene of groups and stroke histories, the mesh as typed arrays, exports as
// bytes, sketch files as text, errors as Error subclasses.
//
//   import { createScene } from "./orvenna.mjs";
//   const scene = await createScene();
//   scene.addStroke(circlePoints, { colour: [200, 80, 60] });
//   const bytes = scene.export("glb");
//
// Each scene is an instance of the module of its own (its own memory, its own random
// sequence): scenes are independent, and a fresh scene gives exactly what a fresh
// native process gives. Types: orvenna.d.ts beside this file.
import createOrvennaModule from "./orvenna_wasm.mjs";

/** The library failed: it set its error flag, or could not be loaded. */
export class OrvennaError extends Error {
  constructor(message) {
    super(message);
    this.name = "OrvennaError";
  }
}

/** A running build or stroke was stopped by cancel(); the scene is as before the call. */
export class CancelledError extends OrvennaError {
  constructor(message = "the call was cancelled") {
    super(message);
    this.name = "CancelledError";
  }
}

/** The library made no solid of an outline (too few points, too close, no area). */
export class StrokeRefusedError extends OrvennaError {
  constructor(message) {
    super(message);
    this.name = "StrokeRefusedError";
  }
}

/** A sketch text that cannot be read or does not describe a sketch; the message names
 * the place ("groups[0].strokes[2].mode: ..."). */
export class SketchError extends Error {
  constructor(message) {
    super(message);
    this.name = "SketchError";
  }
}

/** A picture that cannot be traced: kind is "unreadable", "bad-picture", "bad-options",
 * "no-region", "region-too-small" or "out-of-memory". */
export class TraceError extends Error {
  constructor(message, kind) {
    super(message);
    this.name = "TraceError";
    this.kind = kind;
  }
}

export const COMBINE_MODES = Object.freeze(["union", "intersection", "subtract", "subtract-from"]);
export const AXES = Object.freeze(["x", "y", "z"]);
const H = Math.SQRT1_2;
/** The named views, as orientations (w, x, y, z) of the sketch format. */
export const VIEWS = Object.freeze({
  front: [1, 0, 0, 0], back: [0, 0, 1, 0], right: [H, 0, -H, 0],
  left: [H, 0, H, 0], top: [H, H, 0, 0], bottom: [H, -H, 0, 0],
});
const TRACE_ERRORS = [null, "unreadable", "bad-picture", "bad-options", "no-region", "region-too-small",
  "out-of-memory"];
const CHANNELS = ["automatic", "brightness", "alpha"];
const EXPORT_FLAGS = { normals: 1, colours: 2, binary: 4, zUp: 8, onPlate: 16 };
const EXPORT_TEXTS = ["name", "comment", "author", "unit"];
const WEB_OK = 0, WEB_BAD_SKETCH = 1, WEB_LIBRARY_FAILED = 2, WEB_NOT_SAVEABLE = 3;

// ---- loading: the wasm is compiled once and instantiated for every scene

let compiled = null;

async function wasmBytesInNode(url) {
  const { readFile } = await import("node:fs/promises");
  return readFile(url);
}

function compileModule() {
  if (!compiled) {
    const url = new URL("./orvenna_wasm.wasm", import.meta.url);
    compiled = (async () => {
      if (url.protocol === "file:") return WebAssembly.compile(await wasmBytesInNode(url));
      const response = fetch(url, { credentials: "same-origin" });
      if (WebAssembly.compileStreaming) {
        try {
          return await WebAssembly.compileStreaming(response);
        } catch (e) {
          // (A server that does not send application/wasm.)
        }
      }
      const again = await fetch(url, { credentials: "same-origin" });
      if (!again.ok) throw new OrvennaError(`cannot load ${url}: ${again.status} ${again.statusText}`);
      return WebAssembly.compile(await again.arrayBuffer());
    })();
    compiled.catch(() => { compiled = null; });
  }
  return compiled;
}

async function instantiate() {
  const wasmModule = await compileModule();
  return createOrvennaModule({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasmModule, imports).then((instance) => receive(instance, wasmModule));
      return {};
    },
    print: () => {},
    printErr: () => {},
  });
}

// ---- memory helpers (views are taken anew after every call: memory may grow)

class Heap {
  constructor(m) {
    this.m = m;
    this.blocks = [];
  }
  alloc(bytes) {
    const p = this.m._malloc(Math.max(8, bytes));
    if (!p) throw new OrvennaError("out of memory");
    this.blocks.push(p);
    return p;
  }
  floats(values) {
    const p = this.alloc(4 * values.length);
    this.m.HEAPF32.set(values, p >> 2);
    return p;
  }
  string(text) {
    const n = this.m.lengthBytesUTF8(text) + 1;
    const p = this.alloc(n);
    this.m.stringToUTF8(text, p, n);
    return p;
  }
  bytes(data) {
    const p = this.alloc(data.length);
    this.m.HEAPU8.set(data, p);
    return p;
  }
  free() {
    for (const p of this.blocks) this.m._free(p);
    this.blocks = [];
  }
}

function withHeap(m, body) {
  const heap = new Heap(m);
  try {
    return body(heap);
  } finally {
    heap.free();
  }
}

function readFloats(m, p, n) {
  return Float32Array.from(m.HEAPF32.subarray(p >> 2, (p >> 2) + n));
}

// The one place where the library's own words for a failure are read
// (GetLastErrorMessage, exported with every other entry point of the header); a module
// without it says only what was being done.
function libraryMessage(m, what) {
  if (typeof m._GetLastErrorMessage === "function") {
    const text = m.UTF8ToString(m._GetLastErrorMessage());
    if (text) return `${what}: ${text}`;
  }
  return `the library reported a failure while ${what}`;
}

// ---- arguments

function finite(value, what) {
  if (typeof value !== "number" || !Number.isFinite(value)) {
    throw new TypeError(`${what} must be a finite number, not ${String(value)}`);
  }
  return value;
}

/** Points as a Float32Array of x, y pairs, from such an array or from [[x, y], ...]. */
function outlinePoints(points) {
  let flat;
  if (points instanceof Float32Array || points instanceof Float64Array) {
    if (points.length % 2 !== 0) throw new TypeError("a flat outline holds x, y pairs: its length must be even");
    flat = Float32Array.from(points);
  } else if (Array.isArray(points)) {
    flat = new Float32Array(points.length * 2);
    points.forEach((p, i) => {
      if (!Array.isArray(p) && !(p && typeof p.length === "number" && p.length === 2)) {
        throw new TypeError(`point ${i} of an outline must be [x, y]`);
      }
      flat[2 * i] = finite(p[0], `point ${i}'s x`);
      flat[2 * i + 1] = finite(p[1], `point ${i}'s y`);
    });
  } else {
    throw new TypeError("an outline is a Float32Array of x, y pairs or an array of [x, y]");
  }
  for (let i = 0; i < flat.length; ++i) finite(flat[i], "an outline coordinate");
  if (flat.length < 6) throw new StrokeRefusedError(`an outline needs at least 3 points, not ${flat.length / 2}`);
  const n = flat.length / 2;
  const xs = new Float32Array(n), ys = new Float32Array(n);
  for (let i = 0; i < n; ++i) {
    xs[i] = flat[2 * i];
    ys[i] = flat[2 * i + 1];
  }
  return { xs, ys, n };
}

function orientationOf(value) {
  if (value === undefined) return VIEWS.front;
  if (typeof value === "string") {
    const q = VIEWS[value];
    if (!q) throw new RangeError(`unknown view "${value}" (known: ${Object.keys(VIEWS).join(", ")})`);
    return q;
  }
  if (!Array.isArray(value) || value.length !== 4) throw new TypeError("an orientation is [w, x, y, z] or a view name");
  value.forEach((v) => finite(v, "an orientation component"));
  if (value.every((v) => v === 0)) throw new RangeError("an orientation must not be all zeros");
  return value;
}

function modeNumber(mode) {
  if (typeof mode === "number" && Number.isInteger(mode) && mode >= 0 && mode < 4) return mode;
  const i = COMBINE_MODES.indexOf(mode);
  if (i < 0) throw new RangeError(`unknown combine mode "${mode}" (known: ${COMBINE_MODES.join(", ")})`);
  return i;
}

function axisNumber(axis) {
  if (typeof axis === "number" && Number.isInteger(axis) && axis >= 0 && axis < 3) return axis;
  const i = AXES.indexOf(axis);
  if (i < 0) throw new RangeError(`unknown mirror axis "${axis}" (known: x, y, z)`);
  return i;
}

const SETTING_NAMES = ["mode", "colour", "depthOffset", "depthScale", "tiltX", "tiltY", "thickness", "mirror",
  "orientation"];

// The settings checked and in the library's terms (numbers for mode and axis), all
// before anything is sent, so that a bad one changes nothing.
function checkedSettings(settings, orientationAllowed) {
  const out = {};
  for (const [key, value] of Object.entries(settings)) {
    if (!SETTING_NAMES.includes(key) || (key === "orientation" && !orientationAllowed)) {
      throw new TypeError(`unknown stroke setting "${key}"`);
    }
    if (value === undefined) continue;
    switch (key) {
      case "orientation":
        out.orientation = orientationOf(value);
        break;
      case "mode":
        out.mode = modeNumber(value);
        break;
      case "colour":
        if (!Array.isArray(value) || value.length !== 3 || !value.every((c) => Number.isInteger(c) && c >= 0 && c <= 255)) {
          throw new RangeError("a colour is [r, g, b], whole numbers 0..255");
        }
        out.colour = value;
        break;
      case "mirror": {
        const mirror = typeof value === "boolean" ? { enabled: value } : value;
        if (typeof mirror !== "object" || mirror === null) throw new TypeError("mirror is true, false or {enabled, axis, plane}");
        out.mirror = {
          enabled: mirror.enabled === undefined ? true : !!mirror.enabled,
          axis: mirror.axis === undefined ? undefined : axisNumber(mirror.axis),
          plane: mirror.plane === undefined ? undefined : finite(mirror.plane, "the mirror plane"),
        };
        break;
      }
      default:
        out[key] = finite(value, key);
    }
  }
  return out;
}

// ---- the scene

/**
 * A scene: groups of strokes in one instance of the library. Every method runs at once
 * (createScene is the only one that waits); methods throw OrvennaError when the library
 * fails, SketchError and TraceError for bad sketches and pictures, TypeError and
 * RangeError for bad arguments.
 */
export class Scene {
  constructor(m) {
    this._m = m;
    this._cancelRequested = false;
    this._formats = null;
  }

  _check(what) {
    if (this._m._TakeErrorFlag()) throw new OrvennaError(libraryMessage(this._m, what));
  }

  _text() {
    return this._m.UTF8ToString(this._m._OrvennaWebText());
  }

  // ---- groups
  /** Number of groups (at least 1). */
  get groupCount() { return this._m._GetGroupCount(); }
  /** The current group, 0-based. */
  get currentGroup() { return this._m._GetCurrentGroup(); }
  /** Makes group index current (an index out of range is ignored, as by the library). */
  selectGroup(index) {
    this._m._SelectGroup(index | 0);
    this._check("selecting a group");
  }
  /** Appends an empty group placed at offset [x, y, z] and scaled by scale, makes it current. */
  addGroup({ offset, scale } = {}) {
    this._m._OrvennaWebAddGroup();
    this._check("adding a group");
    if (offset !== undefined || scale !== undefined) this.setGroupTransform({ offset, scale });
    return this.currentGroup;
  }
  /** Deletes the current group with its strokes (the only group leaves a new empty one). */
  deleteGroup() {
    this._m._OrvennaWebDeleteGroup();
    this._check("deleting a group");
  }
  /** The current group's placement: vertices at p * scale + offset. */
  groupTransform() {
    return withHeap(this._m, (heap) => {
      const p = heap.alloc(16);
      this._m._GetGroupTransform(p, p + 4, p + 8, p + 12);
      this._check("reading a group's transform");
      const v = readFloats(this._m, p, 4);
      return { offset: [v[0], v[1], v[2]], scale: v[3] };
    });
  }
  setGroupTransform({ offset, scale } = {}) {
    const now = this.groupTransform();
    const o = offset === undefined ? now.offset : offset.map((v) => finite(v, "an offset"));
    const s = scale === undefined ? now.scale : finite(scale, "a scale");
    if (!(s > 0)) throw new RangeError(`a group's scale must be greater than 0, not ${s}`);
    this._m._SetGroupTransform(o[0], o[1], o[2], s);
    this._check("setting a group's transform");
  }
  /** Back to one empty group. */
  reset() {
    this._m._OrvennaWebResetScene();
    this._check("resetting the scene");
  }

  // ---- the stroke history of the current group
  /** Strokes in the current group. */
  get strokeCount() { return this._m._GetShapeCount(); }
  /** Strokes over all groups. */
  get totalStrokeCount() { return this._m._GetTotalShapeCount(); }
  /** The current history entry, 1-based (0: before the first); a new stroke goes after it. */
  get currentStroke() { return this._m._GetCurrentShape(); }
  selectStroke(index) {
    this._m._SelectShape(index | 0);
    this._check("selecting a stroke");
  }
  /** Deletes the current stroke; the one before it becomes current. */
  deleteStroke() {
    this._m._OrvennaWebDeleteCurrentShape();
    this._check("deleting a stroke");
  }
  /** Lattice cells per unit length of the current group (1 .. 1000; 40 by default). */
  get resolution() { return this._m._GetResolution(); }
  set resolution(value) {
    if (!Number.isInteger(value) || value < 1 || value > 1000) {
      throw new RangeError(`a resolution is a whole number 1..1000, not ${value}`);
    }
    this._m._SetResolution(value);
    this._check("setting the resolution");
  }

  /**
   * Adds a stroke after the current one: points (a Float32Array of x, y pairs or an array
   * of [x, y], at least 3, closed implicitly), drawn under settings.orientation (a unit
   * quaternion [w, x, y, z] or a view name; "front" by default), then the other settings
   * (see setStrokeSettings) in the order a sketch file applies them. Returns the new
   * stroke's 1-based place in the history. Throws StrokeRefusedError when the library
   * makes no solid of the outline, OrvennaError when it refuses it (work limit).
   */
  addStroke(points, settings = {}) {
    const { orientation, ...rest } = checkedSettings(settings, true);
    const { xs, ys, n } = outlinePoints(points);
    const q = orientationOf(orientation);
    const before = this.strokeCount;
    withHeap(this._m, (heap) => {
      this._m._OrvennaWebAddStroke(n, heap.floats(xs), heap.floats(ys), q[0], q[1], q[2], q[3]);
    });
    this._check("adding a stroke (it would pass the library's work limit, or memory ran out)");
    if (this.strokeCount !== before + 1) {
      throw new StrokeRefusedError("the library made no solid of this outline (it needs at least 3 points about " +
        "0.0316 or more apart that enclose an area)");
    }
    this.setStrokeSettings(rest);
    return this.currentStroke;
  }

  /**
   * Changes the current stroke: mode ("union", "intersection", "subtract",
   * "subtract-from"), colour [r, g, b] (0..255), depthOffset, depthScale, tiltX, tiltY,
   * thickness, mirror (true/false, or {enabled, axis: "x" | "y" | "z", plane}). Settings
   * left out are not sent.
   */
  setStrokeSettings(settings = {}) {
    const m = this._m;
    const s = checkedSettings(settings, false);
    if (s.mode !== undefined) m._SetCombineMode(s.mode);
    if (s.colour !== undefined) m._SetShapeColour(s.colour[0], s.colour[1], s.colour[2]);
    if (s.depthOffset !== undefined) m._SetDepthOffset(s.depthOffset);
    if (s.depthScale !== undefined) m._SetDepthScale(s.depthScale);
    if (s.tiltX !== undefined) m._SetTiltX(s.tiltX);
    if (s.tiltY !== undefined) m._SetTiltY(s.tiltY);
    if (s.thickness !== undefined) m._SetThickness(s.thickness);
    if (s.mirror !== undefined) {
      if (s.mirror.axis !== undefined) m._SetMirrorAxis(s.mirror.axis);
      // The library's plane value puts the mirror plane at half of it.
      if (s.mirror.plane !== undefined) m._SetMirrorPlane(2 * Math.fround(s.mirror.plane));
      m._SetMirrorEnabled(s.mirror.enabled ? 1 : 0);
    }
    this._check("changing a stroke's settings");
  }

  /** The current stroke as the library holds it: its points and settings. */
  strokeSettings() {
    const m = this._m;
    return withHeap(m, (heap) => {
      const p = heap.alloc(16);
      m._GetStrokeOrientation(p, p + 4, p + 8, p + 12);
      const q = readFloats(m, p, 4);
      m._GetShapeColour(p, p + 4, p + 8);
      const c = Array.from(m.HEAP32.subarray(p >> 2, (p >> 2) + 3));
      const settings = {
        points: this.strokePoints(),
        orientation: Array.from(q),
        mode: COMBINE_MODES[m._GetCombineMode()],
        colour: c,
        depthOffset: m._GetDepthOffset(),
        depthScale: m._GetDepthScale(),
        tiltX: m._GetTiltX(),
        tiltY: m._GetTiltY(),
        thickness: m._GetThickness(),
        mirror: { enabled: !!m._GetMirrorEnabled(), axis: AXES[m._GetMirrorAxis()], plane: m._GetMirrorPlane() / 2 },
      };
      this._check("reading a stroke");
      return settings;
    });
  }

  /** The current stroke's outline, a Float32Array of x, y pairs. */
  strokePoints() {
    const m = this._m;
    m._FetchStroke();
    try {
      this._check("fetching the outline");
      const n = m._GetFetchedStrokeSize();
      return withHeap(m, (heap) => {
        const xs = heap.alloc(4 * n), ys = heap.alloc(4 * n);
        if (n > 0) m._CopyFetchedStroke(xs, ys);
        const a = readFloats(m, xs, n), b = readFloats(m, ys, n);
        const out = new Float32Array(2 * n);
        for (let i = 0; i < n; ++i) {
          out[2 * i] = a[i];
          out[2 * i + 1] = b[i];
        }
        return out;
      });
    } finally {
      m._ClearFetchedStroke();
    }
  }

  /** Redraws the current stroke's outline (its settings kept). */
  setStrokePoints(points) {
    const { xs, ys, n } = outlinePoints(points);
    withHeap(this._m, (heap) => this._m._OrvennaWebSetStroke(n, heap.floats(xs), heap.floats(ys)));
    this._check("redrawing the outline");
  }

  // ---- painted relief of the current stroke
  /** The current stroke's relief raster size (0 x 0 without a stroke). */
  reliefSize() {
    return { width: this._m._GetReliefWidth(), height: this._m._GetReliefHeight() };
  }

  /**
   * Sets the current stroke's relief: front and back factors, and cells (width x height
   * floats, row by row, see reliefSize) painted directly. A stroke painted from cells
   * can no longer be written to a sketch file (which holds dabs): saveSketch refuses it.
   */
  setRelief({ front, back, cells } = {}) {
    const m = this._m;
    if (front !== undefined) m._SetFrontRelief(finite(front, "the front relief"));
    if (back !== undefined) m._SetBackRelief(finite(back, "the back relief"));
    if (cells !== undefined) {
      const { width, height } = this.reliefSize();
      if (cells.length !== width * height) {
        throw new RangeError(`the relief raster holds ${width} x ${height} cells, not ${cells.length}`);
      }
      withHeap(m, (heap) => m._OrvennaWebSetReliefValues(cells.length, heap.floats(Float32Array.from(cells))));
    }
    this._check("setting the relief");
  }

  // ---- building
  /**
   * Builds the final surface of every group (differences and intersections carved).
   * onProgress(fraction) is called now and then while it runs (fraction 0 .. 1), and may
   * call cancel(): the build then stops soon, the scene as before, and CancelledError is
   * thrown. An exception thrown by onProgress cancels the build and is thrown again.
   */
  build(onProgress) {
    const m = this._m;
    this._cancelRequested = false;
    let thrown = null;
    if (onProgress) {
      m.orvennaProgress = (p) => {
        try {
          onProgress(p);
        } catch (e) {
          thrown = thrown || e;
          this.cancel();
        }
      };
      m._OrvennaWebWatchProgress(1);
    }
    try {
      m._BuildAll();
    } finally {
      if (onProgress) {
        m._OrvennaWebWatchProgress(0);
        m.orvennaProgress = null;
      }
    }
    const failed = m._TakeErrorFlag();
    if (thrown) throw thrown;
    if (failed) {
      if (this._cancelRequested) throw new CancelledError("the build was cancelled");
      throw new OrvennaError(libraryMessage(m, "building the final surfaces"));
    }
    if (onProgress) onProgress(1);
  }

  /** Stops the running build (from its onProgress); nothing when none runs. */
  cancel() {
    this._cancelRequested = true;
    this._m._CancelRunningCall();
  }

  /** Whether every group's final surface is built. */
  get isBuilt() { return !!this._m._IsBuilt(); }

  /**
   * The gathered mesh of every group in scene coordinates: positions and normals
   * (Float32Array, x y z per vertex), colours (Uint8Array, r g b per vertex), indices
   * (Uint32Array, three per triangle, each quad split in two as (0, 1, 2), (0, 2, 3)),
   * and triangles and quads as the library gives them. With final, build() first.
   */
  mesh({ final = false } = {}) {
    if (final) this.build();
    const m = this._m;
    m._FetchMesh(1);
    try {
      this._check("gathering the mesh");
      const v = m._GetFetchedVertexCount(), t = m._GetFetchedTriangleCount(), q = m._GetFetchedQuadCount();
      return withHeap(m, (heap) => {
        const pp = heap.alloc(12 * v), pn = heap.alloc(12 * v), pc = heap.alloc(12 * v);
        const pt = heap.alloc(12 * t), pq = heap.alloc(16 * q);
        m._CopyFetchedPositions(pp);
        m._CopyFetchedNormals(pn);
        m._CopyFetchedColours(pc);
        m._CopyFetchedTriangles(pt);
        m._CopyFetchedQuads(pq);
        this._check("copying the mesh");
        const positions = readFloats(m, pp, 3 * v);
        const normals = readFloats(m, pn, 3 * v);
        const colours = Uint8Array.from(m.HEAP32.subarray(pc >> 2, (pc >> 2) + 3 * v));
        const triangles = Uint32Array.from(m.HEAP32.subarray(pt >> 2, (pt >> 2) + 3 * t));
        const quads = Uint32Array.from(m.HEAP32.subarray(pq >> 2, (pq >> 2) + 4 * q));
        const indices = new Uint32Array(3 * t + 6 * q);
        indices.set(triangles);
        for (let i = 0, o = 3 * t; i < q; ++i, o += 6) {
          const a = quads[4 * i], b = quads[4 * i + 1], c = quads[4 * i + 2], d = quads[4 * i + 3];
          indices.set([a, b, c, a, c, d], o);
        }
        return { positions, normals, colours, indices, triangles, quads };
      });
    } finally {
      m._ClearFetchedMesh();
    }
  }

  /** The export formats: [{extension, description, options}], as `orvenna export` has them. */
  get exportFormats() {
    if (!this._formats) {
      this._m._OrvennaWebExportFormats();
      this._formats = JSON.parse(this._text());
    }
    return this._formats;
  }

  /**
   * The mesh of every group, as it stands (call build() first for the final surfaces),
   * in format ("obj", "ply", "stl", "off", "wrl", "glb", "dae", "x3d", "dxf", "3mf") with
   * the options of `orvenna export`: normals, colours, binary, zUp, onPlate (booleans),
   * name, comment, author, unit (texts); each format takes only its own.
   */
  export(format, options = {}) {
    const extension = String(format).toLowerCase().replace(/^\./, "");
    const known = this.exportFormats.find((f) => f.extension === extension);
    if (!known) {
      throw new RangeError(`unknown export format "${format}" (known: ${this.exportFormats.map((f) => f.extension).join(", ")})`);
    }
    let flags = 0;
    const texts = { name: "", comment: "", author: "", unit: "" };
    for (const [key, value] of Object.entries(options)) {
      if (!known.options.includes(key)) {
        throw new TypeError(`export to ${extension} takes the options ${known.options.join(", ") || "none"}, not ${key}`);
      }
      if (key in EXPORT_FLAGS) {
        if (typeof value !== "boolean") throw new TypeError(`the export option ${key} is true or false`);
        if (value) flags |= EXPORT_FLAGS[key];
      } else if (EXPORT_TEXTS.includes(key)) {
        if (typeof value !== "string") throw new TypeError(`the export option ${key} is a text`);
        texts[key] = value;
      }
    }
    const m = this._m;
    const path = `/export.${extension}`;
    m._TakeErrorFlag();
    const status = withHeap(m, (heap) => m._OrvennaWebExport(heap.string(extension), flags, heap.string(texts.name),
      heap.string(texts.comment), heap.string(texts.author), heap.string(texts.unit), heap.string(path)));
    if (status !== WEB_OK) throw new OrvennaError(this._text());
    try {
      this._check(`writing the ${extension} export`);
      return m.FS.readFile(path);
    } finally {
      if (m.FS.analyzePath(path).exists) m.FS.unlink(path);
    }
  }

  // ---- sketch files
  /**
   * Replaces the scene by the sketch (the JSON text of `orvenna`'s sketch files), built
   * as `orvenna` builds it. files maps the file names of image strokes (as the sketch
   * writes them) to their bytes (Uint8Array or ArrayBuffer): traced by the tracer.
   * A text that is not a sketch throws SketchError and changes nothing; a stroke the
   * library refuses throws OrvennaError and leaves the scene empty.
   */
  loadSketch(text, { files = {} } = {}) {
    if (typeof text !== "string") throw new TypeError("a sketch is given as its text");
    const m = this._m;
    const folder = "/sketch-files";
    removeTree(m.FS, folder);
    m.FS.mkdir(folder);
    try {
      for (const [name, data] of Object.entries(files)) writeNamedFile(m.FS, folder, name, data);
      const status = withHeap(m, (heap) => m._OrvennaWebLoadSketch(heap.string(text), heap.string(folder)));
      if (status === WEB_BAD_SKETCH) throw new SketchError(this._text());
      if (status !== WEB_OK) throw new OrvennaError(this._text());
    } finally {
      removeTree(m.FS, folder);
    }
  }

  /** The scene as the text of a sketch file that loadSketch and `orvenna` read back into
   * the same scene. Throws OrvennaError for what a sketch cannot hold (groups of
   * different resolutions, relief painted from cells). */
  saveSketch() {
    const status = this._m._OrvennaWebSaveSketch();
    if (status !== WEB_OK) throw new OrvennaError(this._text());
    return this._text();
  }

  /** traceImage on this scene's instance. */
  traceImage(bytes, options = {}) {
    return traceWith(this._m, bytes, options);
  }

  /**
   * The band (thickness) a traced hole's stroke needs to cut through its region when
   * the region's stroke has the given settings ({depthScale, thickness, tilt: [x, y]},
   * each optional): the tracer's rule, as orvenna and the Python package apply it. The
   * hole's stroke keeps the region's depth scale (made positive, its tilt turned, when
   * it is negative).
   */
  holeThickness(outline, like = {}) {
    const tilt = like.tilt || [0, 0];
    return this._m._OrvennaTraceHoleThickness(outline.cutDepth || 0, outline.cutShift ? outline.cutShift[0] : 0,
      outline.cutShift ? outline.cutShift[1] : 0, like.depthScale ?? 1, like.thickness ?? 0, tilt[0], tilt[1]);
  }

  /** The library's work limit, in millions of lattice nodes (1 .. 2000). */
  get workLimit() { return this._m._GetWorkLimit(); }
  set workLimit(value) {
    this._m._SetWorkLimit(value | 0);
    this._check("setting the work limit");
  }

  /** The library's memory limit, in megabytes (1 .. 1048576): the most one call may take. */
  get memoryLimit() { return this._m._GetMemoryLimit(); }
  set memoryLimit(value) {
    this._m._SetMemoryLimit(value | 0);
    this._check("setting the memory limit");
  }
}

function removeTree(FS, path) {
  if (!FS.analyzePath(path).exists) return;
  const stat = FS.stat(path);
  if (FS.isDir(stat.mode)) {
    for (const entry of FS.readdir(path)) {
      if (entry !== "." && entry !== "..") removeTree(FS, `${path}/${entry}`);
    }
    FS.rmdir(path);
  } else {
    FS.unlink(path);
  }
}

// A picture given by name lands inside folder and nowhere else: its name is a relative
// path of plain parts (no "..", no absolute path, no empty part).
function writeNamedFile(FS, folder, name, data) {
  const parts = String(name).split("/");
  if (!name || String(name).startsWith("/") || parts.some((p) => p === "" || p === "." || p === "..")) {
    throw new TypeError(`"${name}" is not a file name a sketch can refer to (a relative path without "..")`);
  }
  let at = folder;
  for (const part of parts.slice(0, -1)) {
    at += `/${part}`;
    if (!FS.analyzePath(at).exists) FS.mkdir(at);
  }
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  FS.writeFile(`${folder}/${name}`, bytes);
}

function traceWith(m, bytes, options) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const name = options.name === undefined ? "the picture" : String(options.name);
  const known = ["channel", "threshold", "invert", "holes", "minArea", "scale", "offset", "spacing", "name"];
  for (const key of Object.keys(options)) {
    if (!known.includes(key)) throw new TypeError(`unknown trace option "${key}"`);
  }
  return withHeap(m, (heap) => {
    const o = heap.alloc(64);
    m._OrvennaTraceDefaults(o);
    const i32 = o >> 2, f64 = (o + 16) >> 3;
    if (options.channel !== undefined) {
      const c = CHANNELS.indexOf(options.channel);
      if (c < 0) throw new RangeError(`unknown channel "${options.channel}" (known: ${CHANNELS.join(", ")})`);
      m.HEAP32[i32] = c;
    }
    if (options.invert !== undefined) m.HEAP32[i32 + 1] = options.invert ? 1 : 0;
    if (options.holes !== undefined) m.HEAP32[i32 + 2] = options.holes ? 1 : 0;
    if (options.threshold !== undefined) m.HEAPF64[f64] = finite(options.threshold, "threshold");
    if (options.minArea !== undefined) m.HEAPF64[f64 + 1] = finite(options.minArea, "minArea");
    if (options.scale !== undefined) m.HEAPF64[f64 + 2] = finite(options.scale, "scale");
    if (options.offset !== undefined) {
      m.HEAPF64[f64 + 3] = finite(options.offset[0], "offset x");
      m.HEAPF64[f64 + 4] = finite(options.offset[1], "offset y");
    }
    if (options.spacing !== undefined) m.HEAPF64[f64 + 5] = finite(options.spacing, "spacing");
    const pixels = `/trace-picture`;
    m.FS.writeFile(pixels, data);
    let trace = 0;
    try {
      // Traced from the file, so that its name in messages is the caller's.
      const named = `/${name.replace(/[^A-Za-z0-9._ -]/g, "_")}`;
      if (named !== pixels) m.FS.rename(pixels, named);
      trace = m._OrvennaTraceFile(heap.string(named), o);
      if (named !== pixels) m.FS.unlink(named);
      else m.FS.unlink(pixels);
      if (!trace) throw new TraceError("out of memory", "out-of-memory");
      const kind = m._OrvennaTraceErrorKind(trace);
      if (kind !== 0) {
        const message = m.UTF8ToString(m._OrvennaTraceErrorMessage(trace)).replace(named, name);
        throw new TraceError(message, TRACE_ERRORS[kind] || "unknown");
      }
      const s = heap.alloc(48);
      m._OrvennaTraceSummary(trace, s, s + 4, s + 8, s + 16, s + 24, s + 32, s + 36);
      const summary = {
        width: m.HEAP32[s >> 2], height: m.HEAP32[(s >> 2) + 1],
        channel: CHANNELS[m.HEAP32[(s >> 2) + 2]], threshold: m.HEAPF64[(s + 16) >> 3],
        pixelSize: m.HEAPF64[(s + 24) >> 3], regions: m.HEAP32[(s + 32) >> 2], holes: m.HEAP32[(s + 36) >> 2],
        outlines: [],
      };
      const count = m._OrvennaTraceOutlineCount(trace);
      for (let k = 0; k < count; ++k) {
        const n = m._OrvennaTraceOutlineSize(trace, k);
        const xy = heap.alloc(16 * n);
        m._OrvennaTraceCopyOutline(trace, k, xy);
        const shift = heap.alloc(16);
        m._OrvennaTraceOutlineCutShift(trace, k, shift, shift + 8);
        summary.outlines.push({
          kind: m._OrvennaTraceOutlineKind(trace, k) === 1 ? "hole" : "region",
          region: m._OrvennaTraceOutlineRegion(trace, k),
          hole: m._OrvennaTraceOutlineHole(trace, k),
          inradius: m._OrvennaTraceOutlineInradius(trace, k),
          cutDepth: m._OrvennaTraceOutlineCutDepth(trace, k),
          cutShift: [m.HEAPF64[shift >> 3], m.HEAPF64[(shift >> 3) + 1]],
          points: Float64Array.from(m.HEAPF64.subarray(xy >> 3, (xy >> 3) + 2 * n)),
        });
      }
      return summary;
    } finally {
      if (trace) m._OrvennaTraceFree(trace);
    }
  });
}

/** A new scene in an instance of the library of its own. */
export async function createScene() {
  return new Scene(await instantiate());
}

let tracerInstance = null;

/**
 * Traces a PNG or JPEG picture (its bytes) into closed outlines in the library's drawing
 * coordinates: {width, height, channel, threshold, pixelSize, regions, holes,
 * outlines: [{kind: "region" | "hole", region, hole, inradius, cutDepth, cutShift, points}]},
 * points a Float64Array of x, y pairs. options: channel ("automatic", "brightness",
 * "alpha"), threshold (0..255; Otsu's method when left out), invert, holes, minArea
 * (pixels), scale, offset [x, y], spacing, name (for messages). Throws TraceError.
 */
export async function traceImage(bytes, options = {}) {
  if (!tracerInstance) tracerInstance = instantiate();
  return traceWith(await tracerInstance, bytes, options);
}
