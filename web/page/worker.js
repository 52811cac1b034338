// The Web Worker that owns the library: one scene of the module for the page's
// document, fresh scenes for checking sketches and for exports (so that an export is
// exactly what `orvenna export` makes of the saved sketch). Requests come as
// {id, op, ...}; each is answered with {id, ok: true, result} or {id, ok: false, error:
// {name, message}}; a build also sends {id, progress}. A result's timing says when it
// was sent and, for a stroke, how long the library's stroke and the mesh took (ms).
import { createScene } from "./orvenna.mjs";

let scene = null;

async function current() {
  if (!scene) scene = await createScene();
  return scene;
}

// A stroke of the sketch format as the module's settings.
function moduleSettings(stroke) {
  const s = {};
  if (stroke.mode !== undefined) s.mode = stroke.mode;
  if (stroke.colour !== undefined) s.colour = stroke.colour;
  if (stroke.depthOffset !== undefined) s.depthOffset = stroke.depthOffset;
  if (stroke.depthScale !== undefined) s.depthScale = stroke.depthScale;
  if (stroke.tilt !== undefined) {
    s.tiltX = stroke.tilt[0];
    s.tiltY = stroke.tilt[1];
  }
  if (stroke.thickness !== undefined) s.thickness = stroke.thickness;
  if (stroke.mirror !== undefined) s.mirror = stroke.mirror;
  return s;
}

function meshOf(s) {
  const mesh = s.mesh();
  return { positions: mesh.positions, normals: mesh.normals, colours: mesh.colours, indices: mesh.indices };
}

function transfers(result) {
  if (!result || typeof result !== "object") return [];
  const out = [];
  for (const key of ["positions", "normals", "colours", "indices"]) {
    if (result.mesh && result.mesh[key]) out.push(result.mesh[key].buffer);
  }
  if (result.bytes) out.push(result.bytes.buffer);
  return out;
}

const ops = {
  // Into a new scene, so that the library starts afresh (its random sequence too) and
  // shows what a fresh `orvenna` run builds of the document.
  async load({ text }) {
    const s = await createScene();
    s.loadSketch(text);
    scene = s;
    return { mesh: meshOf(s) };
  },
  // A sketch text (pictures given) checked in a scene of its own, and written back in
  // the form the page keeps: every outline as points.
  async check({ text, files }) {
    const s = await createScene();
    s.loadSketch(text, { files: files || {} });
    return { text: s.saveSketch() };
  },
  async add({ group, after, stroke }) {
    const s = await current();
    s.selectGroup(group);
    s.selectStroke(after);
    const { points, orientation } = stroke;
    const started = performance.now();
    s.addStroke(points, { orientation, ...moduleSettings(stroke) });
    const added = performance.now();
    const mesh = meshOf(s);
    return { mesh, timing: { stroke: added - started, mesh: performance.now() - added } };
  },
  async set({ group, index, stroke }) {
    const s = await current();
    s.selectGroup(group);
    s.selectStroke(index);
    s.setStrokeSettings(moduleSettings(stroke));
    return { mesh: meshOf(s) };
  },
  async build({ id }) {
    const s = await current();
    s.build((p) => self.postMessage({ id, progress: p }));
    return { mesh: meshOf(s) };
  },
  async export({ text, format, options, final }) {
    const s = await createScene();
    s.loadSketch(text);
    if (final) s.build();
    return { bytes: s.export(format, options || {}) };
  },
  async trace({ bytes, options, like }) {
    const s = await current();
    const traced = s.traceImage(bytes, options || {});
    return {
      regions: traced.regions,
      holes: traced.holes,
      // A hole's band for strokes with the settings like (the tracer's rule).
      outlines: traced.outlines.map((o) => ({
        kind: o.kind, band: o.kind === "hole" ? s.holeThickness(o, like || {}) : 0, points: Array.from(o.points),
      })),
    };
  },
};

self.onmessage = async (event) => {
  const request = event.data;
  try {
    const result = await ops[request.op](request);
    // When the answer left, on the clock pages and workers share (for the page's timing).
    result.timing = { ...result.timing, sentAt: performance.timeOrigin + performance.now() };
    self.postMessage({ id: request.id, ok: true, result }, transfers(result));
  } catch (e) {
    self.postMessage({ id: request.id, ok: false, error: { name: e.name || "Error", message: e.message || String(e) } });
  }
};
