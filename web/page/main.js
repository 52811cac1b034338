// The studio page: input handlers turn pointer, key and file events into edits of the
// document (document.js); apply() is the one place that sends an edit to the library in
// its worker and shows what comes back. Drawing, orbit, pan and zoom follow the studio.
import { LibraryClient } from "./library_client.js";
import { ViewCamera, strokeOrientation, strokePointOf } from "./camera.js";
import { History, documentFromSketchText, emptyDocument, sketchText } from "./document.js";
import { outlineProblem, resampleClosedOutline } from "./outline.js";
import { Viewer } from "./viewer.js";

const STORAGE_KEY = "orvenna-designer.sketch";
const $ = (id) => document.getElementById(id);
const canvas = $("view");
const ink = $("ink");
const inkContext = ink.getContext("2d");

const view = new ViewCamera();
const viewer = new Viewer(canvas);
let client = new LibraryClient(new URL("./worker.js", import.meta.url));
let history = new History(emptyDocument());
let queue = Promise.resolve();
let building = false;
// Whether the panel changes the selected stroke (after a click on its history entry) or
// only sets up the next stroke (after drawing, and before the first stroke).
let editingSelected = false;

// What the tests and the benchmarks read.
const page = (window.orvennaPage = {
  ready: false,
  busy: 0,
  lastSolidMs: null,
  // Where the last release-to-solid time went (ms): resampling and refusal checks,
  // waiting for earlier edits, the library's stroke and mesh in the worker, the messages
  // there and back (with the transfer of the arrays), the geometry, the frame's drawing
  // calls and (with waitForRaster) the wait until the frame is drawn.
  lastSolidPhases: null,
  waitForRaster: false,
  messages: [],
  meshVertices: 0,
  document: () => history.doc,
  selection: () => history.selection,
  renderFrame: () => {
    const started = performance.now();
    draw();
    // Reading a pixel back waits until the frame is drawn.
    const gl = viewer.renderer.getContext();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    return performance.now() - started;
  },
  idle: () => queue,
});

function rect() {
  return { width: canvas.clientWidth || window.innerWidth, height: canvas.clientHeight || window.innerHeight };
}

// ---- drawing the view
let frameWanted = false;
function draw() {
  const r = rect();
  viewer.render(view, r.width, r.height);
}
function redraw() {
  if (frameWanted) return;
  frameWanted = true;
  requestAnimationFrame(() => {
    frameWanted = false;
    draw();
  });
}
window.addEventListener("resize", () => {
  ink.width = window.innerWidth;
  ink.height = window.innerHeight;
  redraw();
});
ink.width = window.innerWidth;
ink.height = window.innerHeight;

// ---- messages
let messageTimer = 0;
function showMessage(text, kind = "error") {
  const box = $("message");
  box.textContent = text;
  box.className = kind === "info" ? "info" : "";
  box.hidden = false;
  page.messages.push(text);
  clearTimeout(messageTimer);
  messageTimer = setTimeout(() => { box.hidden = true; }, 8000);
}

// ---- the one place that applies an edit
function apply(op, { rollBack = true, afterSolid } = {}) {
  if (!op) return queue;
  page.busy++;
  const run = async () => {
    try {
      const fields = op.op === "load" ? { text: sketchText(history.doc) } : op;
      const requested = performance.now();
      const { mesh, timing } = await client.request(op.op, fields);
      const answered = performance.now();
      viewer.setMesh(mesh);
      page.meshVertices = mesh.positions.length / 3;
      const shown = performance.now();
      draw();
      const drawn = performance.now();
      if (afterSolid) {
        if (page.waitForRaster) {
          const gl = viewer.renderer.getContext();
          gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
        }
        const arrived = timing.sentAt - performance.timeOrigin;
        afterSolid({
          requested, worker: { stroke: timing.stroke, mesh: timing.mesh },
          messages: answered - requested - (timing.stroke || 0) - (timing.mesh || 0),
          reply: answered - arrived, geometry: shown - answered, draw: drawn - shown,
          raster: performance.now() - drawn,
        });
      }
      localStorage.setItem(STORAGE_KEY, sketchText(history.doc));
    } catch (e) {
      showMessage(e.message);
      if (rollBack) {
        history.dropLast();
        try {
          const { mesh } = await client.request("load", { text: sketchText(history.doc) });
          viewer.setMesh(mesh);
          draw();
        } catch (again) {
          showMessage(again.message);
        }
      }
    } finally {
      page.busy--;
      refreshPanels();
    }
  };
  queue = queue.then(run);
  return queue;
}

// ---- the stroke panel and the history
function hex(c) {
  return "#" + c.map((v) => v.toString(16).padStart(2, "0")).join("");
}
function panelSettings() {
  const colour = $("colour").value;
  const number = (id) => Math.fround(Number($(id).value) || 0);
  return {
    mode: $("mode").value,
    colour: [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16)),
    depthOffset: number("depthOffset"),
    depthScale: number("depthScale") || 1,
    tilt: [number("tiltX"), number("tiltY")],
    thickness: number("thickness"),
    mirror: { enabled: $("mirror").checked, axis: $("mirrorAxis").value, plane: number("mirrorPlane") },
  };
}
function showSettings(stroke) {
  $("mode").value = stroke.mode || "union";
  if (stroke.colour) $("colour").value = hex(stroke.colour);
  $("depthOffset").value = stroke.depthOffset ?? 0;
  $("depthScale").value = stroke.depthScale ?? 1;
  $("tiltX").value = (stroke.tilt || [0, 0])[0];
  $("tiltY").value = (stroke.tilt || [0, 0])[1];
  $("thickness").value = stroke.thickness ?? 0;
  const mirror = stroke.mirror || { enabled: false, axis: "z", plane: 0 };
  $("mirror").checked = !!mirror.enabled;
  $("mirrorAxis").value = mirror.axis || "z";
  $("mirrorPlane").value = mirror.plane ?? 0;
}
function selectedStroke() {
  const { group, stroke } = history.selection;
  return stroke > 0 ? history.doc.groups[group].strokes[stroke - 1] : null;
}
function refreshPanels() {
  const { group, stroke } = history.selection;
  const groups = $("group");
  groups.innerHTML = "";
  history.doc.groups.forEach((g, i) => groups.add(new Option(`group ${i + 1} (${g.strokes.length})`, String(i))));
  groups.value = String(group);
  const list = $("history");
  list.innerHTML = "";
  const entry = (index, text) => {
    const li = document.createElement("li");
    li.textContent = text;
    li.dataset.index = String(index);
    if (index === stroke) li.className = "selected";
    li.addEventListener("click", () => {
      history.select(group, index);
      editingSelected = index > 0;
      refreshPanels();
    });
    list.append(li);
  };
  entry(0, "(before the first stroke)");
  history.doc.groups[group].strokes.forEach((s, i) => entry(i + 1, `${i + 1}. ${s.mode || "union"}, ${s.points.length} points`));
  const current = selectedStroke();
  const editing = editingSelected && current;
  $("panelFor").textContent = editing ? `stroke ${stroke} (changes apply to it and to the next stroke)` :
    stroke > 0 ? `the next stroke, inserted after stroke ${stroke}` : "the next stroke, inserted first";
  if (editing) showSettings(current);
  $("undo").disabled = history.done.length === 0;
  $("redo").disabled = history.undone.length === 0;
  $("delete").disabled = !current;
}
for (const id of ["mode", "colour", "depthOffset", "depthScale", "tiltX", "tiltY", "thickness", "mirror", "mirrorAxis", "mirrorPlane"]) {
  $(id).addEventListener("change", () => {
    if (!editingSelected || !selectedStroke()) return;
    apply(history.changeStroke(panelSettings()));
  });
}
$("group").addEventListener("change", () => {
  const g = Number($("group").value);
  history.select(g, history.doc.groups[g].strokes.length);
  editingSelected = false;
  refreshPanels();
});
$("addGroup").addEventListener("click", () => apply(history.addGroup()));
$("delete").addEventListener("click", () => apply(history.deleteStroke()));
$("undo").addEventListener("click", () => apply(history.undo(), { rollBack: false }));
$("redo").addEventListener("click", () => apply(history.redo(), { rollBack: false }));
$("style").addEventListener("change", () => {
  viewer.setStyle($("style").value);
  draw();
});
$("help").addEventListener("click", () => { $("helpText").hidden = !$("helpText").hidden; });
$("helpClose").addEventListener("click", () => { $("helpText").hidden = true; });

// ---- drawing a stroke, orbit, pan, zoom
const touches = new Map();
let gesture = null; // {kind: "draw" | "orbit" | "pan" | "pinch", ...}

function localPoint(event) {
  const r = canvas.getBoundingClientRect();
  return [event.clientX - r.left, event.clientY - r.top];
}
function drawInk() {
  inkContext.clearRect(0, 0, ink.width, ink.height);
  if (!gesture || gesture.kind !== "draw" || gesture.points.length < 2) return;
  inkContext.strokeStyle = "#1f3b8f";
  inkContext.lineWidth = 2;
  inkContext.beginPath();
  gesture.points.forEach(([x, y], i) => (i ? inkContext.lineTo(x, y) : inkContext.moveTo(x, y)));
  inkContext.stroke();
}
function finishStroke(pixels) {
  const released = performance.now();
  const r = rect();
  const { group } = history.selection;
  const g = history.doc.groups[group];
  const orientation = strokeOrientation(view.orientation);
  const points = pixels.map(([px, py]) => strokePointOf(view.scenePoint(view.viewPoint(px, py, r)), orientation, g.offset, g.scale));
  const outline = resampleClosedOutline(points);
  const problem = outlineProblem(outline);
  if (problem) {
    showMessage(problem);
    return;
  }
  const checked = performance.now();
  editingSelected = false;
  apply(history.addStroke({ points: outline, orientation, ...panelSettings() }), {
    afterSolid: (phases) => {
      page.lastSolidMs = performance.now() - released;
      page.lastSolidPhases = { resample: checked - released, queue: phases.requested - checked, ...phases };
      delete page.lastSolidPhases.requested;
    },
  });
}
canvas.addEventListener("contextmenu", (e) => e.preventDefault());
canvas.addEventListener("pointerdown", (event) => {
  canvas.setPointerCapture(event.pointerId);
  const p = localPoint(event);
  if (event.pointerType === "touch") {
    touches.set(event.pointerId, p);
    if (touches.size === 2) {
      const [a, b] = [...touches.values()];
      gesture = { kind: "pinch", distance: Math.hypot(a[0] - b[0], a[1] - b[1]), middle: [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2] };
      drawInk();
      return;
    }
    if (touches.size > 2) return;
  }
  const orbitTool = $("orbitTool").checked;
  if (event.button === 1 || (event.button === 2 && event.shiftKey)) gesture = { kind: "pan", last: p };
  else if (event.button === 2 || (event.button === 0 && orbitTool)) gesture = { kind: "orbit", last: p };
  else if (event.button === 0) gesture = { kind: "draw", points: [p] };
});
canvas.addEventListener("pointermove", (event) => {
  if (!gesture) return;
  const p = localPoint(event);
  if (event.pointerType === "touch") touches.set(event.pointerId, p);
  if (gesture.kind === "pinch") {
    if (touches.size < 2) return;
    const [a, b] = [...touches.values()];
    const distance = Math.hypot(a[0] - b[0], a[1] - b[1]);
    const middle = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
    view.pan(middle[0] - gesture.middle[0], middle[1] - gesture.middle[1], rect());
    if (gesture.distance > 0 && distance > 0) view.zoom(Math.log(distance / gesture.distance) / Math.log(1.15), ...middle, rect());
    Object.assign(gesture, { distance, middle });
    redraw();
  } else if (gesture.kind === "draw") {
    const events = event.getCoalescedEvents ? event.getCoalescedEvents() : [event];
    for (const e of events.length ? events : [event]) gesture.points.push(localPoint(e));
    drawInk();
  } else if (gesture.kind === "orbit") {
    view.orbit(gesture.last, p, rect());
    gesture.last = p;
    redraw();
  } else if (gesture.kind === "pan") {
    view.pan(p[0] - gesture.last[0], p[1] - gesture.last[1], rect());
    gesture.last = p;
    redraw();
  }
});
function endGesture(event) {
  touches.delete(event.pointerId);
  if (!gesture) return;
  const ended = gesture;
  if (ended.kind === "pinch" && touches.size > 0) return;
  gesture = null;
  drawInk();
  if (ended.kind === "draw" && event.type === "pointerup") finishStroke(ended.points);
}
canvas.addEventListener("pointerup", endGesture);
canvas.addEventListener("pointercancel", endGesture);
canvas.addEventListener("wheel", (event) => {
  event.preventDefault();
  view.zoom(-event.deltaY / 100, ...localPoint(event), rect());
  redraw();
}, { passive: false });

// ---- the final build, its progress and cancelling
async function buildFinal() {
  if (building) return;
  building = true;
  $("progress").hidden = false;
  $("progressBar").value = 0;
  $("progressText").textContent = "0 %";
  page.busy++;
  const run = async () => {
    try {
      const { mesh } = await client.request("build", {}, {
        onProgress: (p) => {
          $("progressBar").value = p;
          $("progressText").textContent = `${Math.round(p * 100)} %`;
        },
      });
      viewer.setMesh(mesh);
      draw();
    } catch (e) {
      if (e.name === "CancelledError") {
        showMessage("The build was cancelled: the previews are shown.", "info");
        try {
          const { mesh } = await client.request("load", { text: sketchText(history.doc) });
          viewer.setMesh(mesh);
          draw();
        } catch (again) {
          showMessage(again.message);
        }
      } else {
        showMessage(e.message);
      }
    } finally {
      building = false;
      page.busy--;
      $("progress").hidden = true;
    }
  };
  queue = queue.then(run);
  return queue;
}
function cancelBuild() {
  if (building) client.restart();
}
$("build").addEventListener("click", buildFinal);
$("cancel").addEventListener("click", cancelBuild);

// ---- files
function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
const EXPORT_OPTIONS = { glb: {}, obj: { normals: true, colours: true }, stl: { binary: true }, ply: { binary: true, normals: true } };
async function exportDownload() {
  const format = $("format").value;
  const final = $("exportFinal").checked;
  try {
    const { bytes } = await client.request("export", { text: sketchText(history.doc), format, options: EXPORT_OPTIONS[format], final });
    download(bytes, `sketch.${format}`, "application/octet-stream");
  } catch (e) {
    showMessage(e.message);
  }
}
$("export").addEventListener("click", exportDownload);
$("save").addEventListener("click", () => download(sketchText(history.doc), "sketch.json", "application/json"));
$("open").addEventListener("click", () => $("file").click());
$("file").addEventListener("change", () => {
  const file = $("file").files[0];
  $("file").value = "";
  if (file) openFile(file);
});

function isPicture(file) {
  return /^image\/(png|jpeg)$/.test(file.type) || /\.(png|jpe?g)$/i.test(file.name);
}
async function openFile(file) {
  page.busy++;
  try {
    await openFileNow(file);
  } finally {
    page.busy--;
  }
}
async function openFileNow(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (isPicture(file)) {
    try {
      const settings = panelSettings();
      const traced = await client.request("trace", { bytes, options: { holes: true, name: file.name }, like: settings });
      const orientation = strokeOrientation(view.orientation);
      const strokes = traced.outlines.map((o) => {
        const points = [];
        for (let i = 0; i < o.points.length; i += 2) points.push([Math.fround(o.points[i]), Math.fround(o.points[i + 1])]);
        const stroke = { points, orientation, ...settings };
        // A hole carves as a prism through its region: a band of the tracer's rule, at a
        // positive depth scale (its tilt turned with a negative one).
        if (o.kind === "hole") {
          Object.assign(stroke, { mode: "subtract", thickness: Math.fround(o.band) });
          if (settings.depthScale < 0) {
            Object.assign(stroke, { depthScale: -settings.depthScale, tilt: [-settings.tilt[0], -settings.tilt[1]] });
          }
        }
        return stroke;
      });
      await apply(history.addStrokes(strokes));
      showMessage(`${file.name}: ${traced.regions} region(s) and ${traced.holes} hole(s) traced into ${strokes.length} strokes.`, "info");
    } catch (e) {
      showMessage(e.message);
    }
    return;
  }
  let text;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    showMessage(`${file.name} is neither a sketch (JSON text) nor a PNG or JPEG picture.`);
    return;
  }
  try {
    const checked = await client.request("check", { text });
    await apply(history.replace(documentFromSketchText(checked.text)));
  } catch (e) {
    showMessage(`${file.name}: ${e.message}`);
  }
}
window.addEventListener("dragover", (e) => {
  e.preventDefault();
  document.body.classList.add("dragging");
});
window.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
window.addEventListener("drop", (e) => {
  e.preventDefault();
  document.body.classList.remove("dragging");
  const file = e.dataTransfer.files[0];
  if (file) openFile(file);
});

// ---- keys
window.addEventListener("keydown", (event) => {
  if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
  const key = event.key.toLowerCase();
  if ((event.ctrlKey || event.metaKey) && key === "z") {
    event.preventDefault();
    apply(event.shiftKey ? history.redo() : history.undo(), { rollBack: false });
  } else if ((event.ctrlKey || event.metaKey) && key === "y") {
    event.preventDefault();
    apply(history.redo(), { rollBack: false });
  } else if ((event.ctrlKey || event.metaKey) && key === "s") {
    event.preventDefault();
    $("save").click();
  } else if ((event.ctrlKey || event.metaKey) && key === "o") {
    event.preventDefault();
    $("file").click();
  } else if (key === "delete" || key === "backspace") {
    apply(history.deleteStroke());
  } else if (key === "b") {
    buildFinal();
  } else if (key === "escape") {
    cancelBuild();
  } else if (key === "?") {
    $("help").click();
  } else if ("123456".includes(key) && key.length === 1) {
    view.lookFrom(["front", "back", "left", "right", "top", "bottom"][Number(key) - 1]);
    redraw();
  }
});

// ---- start: the sketch kept in this browser, if any
async function start() {
  const kept = localStorage.getItem(STORAGE_KEY);
  if (kept) {
    try {
      history = new History(documentFromSketchText(kept));
      await apply({ op: "load" }, { rollBack: false });
    } catch (e) {
      history = new History(emptyDocument());
    }
  } else {
    await apply({ op: "load" }, { rollBack: false });
  }
  refreshPanels();
  draw();
  page.ready = true;
}
start();
