// The page's document: a sketch as the sketch files of `orvenna` hold it (plain data:
// groups of strokes, each its points and settings), the selection, and the history of
// edits. Every change is an edit made here, with the library operation that applies it
// and the one that takes it back; main.js sends those to the worker in one place.
export const STROKE_DEFAULTS = Object.freeze({
  mode: "union", depthScale: 1, tilt: [0, 0], thickness: 0, mirror: { enabled: false, axis: "z", plane: 0 },
});

export function emptyDocument() {
  return { groups: [{ offset: [0, 0, 0], scale: 1, strokes: [] }] };
}

function clone(value) {
  return JSON.parse(JSON.stringify(value));
}

// The text of a sketch file for the document.
export function sketchText(doc) {
  return JSON.stringify(doc, null, 1) + "\n";
}

// Throws unless doc looks like what the page keeps (the library checked it in full).
export function documentFromSketchText(text) {
  const doc = JSON.parse(text);
  if (!doc.groups || !Array.isArray(doc.groups) || doc.groups.length === 0) throw new Error("a sketch without groups");
  return doc;
}

// Every setting of a stroke, the defaults where it has none (to set it back exactly).
function fullSettings(stroke) {
  return { ...clone(STROKE_DEFAULTS), ...clone(stroke) };
}

export class History {
  constructor(doc = emptyDocument()) {
    this.doc = doc;
    this.selection = { group: 0, stroke: doc.groups[0].strokes.length };
    this.undone = [];
    this.done = [];
  }

  // An edit: the document after it, the selection after it, the worker operation that
  // makes it and the one that undoes it.
  commit(doc, selection, forward, inverse) {
    this.done.push({ before: { doc: this.doc, selection: this.selection }, after: { doc, selection }, forward, inverse });
    this.undone = [];
    this.doc = doc;
    this.selection = selection;
    return forward;
  }

  addStroke(stroke) {
    const { group, stroke: after } = this.selection;
    const doc = clone(this.doc);
    doc.groups[group].strokes.splice(after, 0, clone(stroke));
    // Undone by loading the document afresh: removing the stroke would leave the
    // library's random sequence moved on, and the strokes drawn next would then differ
    // from what a fresh build of the saved sketch gives.
    // Only a stroke added after every other one is added to the scene as it stands: the
    // library triangulates outlines with a random sequence that runs on from stroke to
    // stroke, so anything else is loaded afresh to give what a fresh build gives.
    const last = after === this.doc.groups[group].strokes.length &&
      this.doc.groups.slice(group + 1).every((g) => g.strokes.length === 0);
    return this.commit(doc, { group, stroke: after + 1 },
      last ? { op: "add", group, after, stroke: clone(stroke) } : { op: "load" }, { op: "load" });
  }

  // Several strokes at once (a traced picture): one edit.
  addStrokes(strokes) {
    const { group, stroke: after } = this.selection;
    const doc = clone(this.doc);
    doc.groups[group].strokes.splice(after, 0, ...clone(strokes));
    return this.commit(doc, { group, stroke: after + strokes.length }, { op: "load" }, { op: "load" });
  }

  deleteStroke() {
    const { group, stroke: index } = this.selection;
    if (index < 1) return null;
    const doc = clone(this.doc);
    doc.groups[group].strokes.splice(index - 1, 1);
    return this.commit(doc, { group, stroke: index - 1 }, { op: "load" }, { op: "load" });
  }

  changeStroke(changes) {
    const { group, stroke: index } = this.selection;
    if (index < 1) return null;
    const doc = clone(this.doc);
    const old = doc.groups[group].strokes[index - 1];
    const changed = { ...old, ...clone(changes) };
    doc.groups[group].strokes[index - 1] = changed;
    return this.commit(doc, { group, stroke: index }, { op: "set", group, index, stroke: fullSettings(changed) },
      { op: "set", group, index, stroke: fullSettings(old) });
  }

  addGroup() {
    const doc = clone(this.doc);
    doc.groups.push({ offset: [0, 0, 0], scale: 1, strokes: [] });
    return this.commit(doc, { group: doc.groups.length - 1, stroke: 0 }, { op: "load" }, { op: "load" });
  }

  replace(doc) {
    const last = doc.groups.length - 1;
    return this.commit(doc, { group: last, stroke: doc.groups[last].strokes.length }, { op: "load" }, { op: "load" });
  }

  // Selection changes are not edits.
  select(group, stroke) {
    const g = Math.max(0, Math.min(this.doc.groups.length - 1, group));
    this.selection = { group: g, stroke: Math.max(0, Math.min(this.doc.groups[g].strokes.length, stroke)) };
  }

  undo() {
    const edit = this.done.pop();
    if (!edit) return null;
    this.undone.push(edit);
    this.doc = edit.before.doc;
    this.selection = edit.before.selection;
    return edit.inverse;
  }

  redo() {
    const edit = this.undone.pop();
    if (!edit) return null;
    this.done.push(edit);
    this.doc = edit.after.doc;
    this.selection = edit.after.selection;
    return edit.forward;
  }

  // The document as it was before the latest edit was made (when applying it failed).
  dropLast() {
    const edit = this.done.pop();
    if (edit) {
      this.doc = edit.before.doc;
      this.selection = edit.before.selection;
    }
  }
}
