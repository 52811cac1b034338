// How the page looks at the scene, as the studio does: an orthographic view along the
// viewer's -z. orientation (w, x, y, z) turns the scene's frame into the viewer's; the
// scene point centre + size * conjugate-rotation(v) is seen at the view point v, whose
// shorter side spans -1..1.
export function multiply(a, b) {
  return [
    a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
    a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
    a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
    a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0],
  ];
}
export function conjugate(q) { return [q[0], -q[1], -q[2], -q[3]]; }
export function unit(q) {
  const n = Math.hypot(...q);
  return n > 0 ? q.map((c) => c / n) : [1, 0, 0, 0];
}
export function rotate(q, p) {
  const r = multiply(multiply(q, [0, p[0], p[1], p[2]]), conjugate(q));
  return [r[1], r[2], r[3]];
}
function axisAngle(axis, angle) {
  const n = Math.hypot(...axis);
  if (!(n > 0)) return [1, 0, 0, 0];
  const s = Math.sin(angle / 2) / n;
  return [Math.cos(angle / 2), axis[0] * s, axis[1] * s, axis[2] * s];
}

export const NAMED_VIEWS = {
  front: [1, 0, 0, 0], back: [0, 0, 1, 0], right: [Math.SQRT1_2, 0, -Math.SQRT1_2, 0],
  left: [Math.SQRT1_2, 0, Math.SQRT1_2, 0], top: [Math.SQRT1_2, Math.SQRT1_2, 0, 0],
  bottom: [Math.SQRT1_2, -Math.SQRT1_2, 0, 0],
};

export class ViewCamera {
  constructor() {
    this.orientation = [1, 0, 0, 0];
    this.centre = [0, 0, 0];
    this.size = 1.25;
  }
  halfExtent(rect) {
    const m = Math.min(rect.width, rect.height);
    return [rect.width / m, rect.height / m];
  }
  viewPoint(px, py, rect) {
    const half = Math.min(rect.width, rect.height) / 2;
    return [(px - rect.width / 2) / half, -(py - rect.height / 2) / half];
  }
  pixelOf(v, rect) {
    const half = Math.min(rect.width, rect.height) / 2;
    return [rect.width / 2 + v[0] * half, rect.height / 2 - v[1] * half];
  }
  scenePoint(v, z = 0) {
    const d = rotate(conjugate(this.orientation), [v[0] * this.size, v[1] * this.size, z * this.size]);
    return [this.centre[0] + d[0], this.centre[1] + d[1], this.centre[2] + d[2]];
  }
  // An arcball: the point under the pointer follows it.
  orbit(from, to, rect) {
    const ball = (px, py) => {
      const [x, y] = this.viewPoint(px, py, rect);
      const r2 = x * x + y * y;
      return r2 < 1 ? [x, y, Math.sqrt(1 - r2)] : [x / Math.sqrt(r2), y / Math.sqrt(r2), 0];
    };
    const a = ball(...from), b = ball(...to);
    const axis = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    const angle = Math.acos(Math.max(-1, Math.min(1, a[0] * b[0] + a[1] * b[1] + a[2] * b[2])));
    if (angle > 0) this.orientation = unit(multiply(axisAngle(axis, angle), this.orientation));
  }
  pan(dx, dy, rect) {
    const half = Math.min(rect.width, rect.height) / 2;
    const d = rotate(conjugate(this.orientation), [(-dx / half) * this.size, (dy / half) * this.size, 0]);
    this.centre = this.centre.map((c, i) => c + d[i]);
  }
  zoom(steps, px, py, rect) {
    const v = this.viewPoint(px, py, rect);
    const before = this.scenePoint(v);
    this.size *= Math.pow(1.15, -steps);
    this.size = Math.min(100, Math.max(0.01, this.size));
    const after = this.scenePoint(v);
    this.centre = this.centre.map((c, i) => c + before[i] - after[i]);
  }
  lookFrom(name) {
    if (!NAMED_VIEWS[name]) return false;
    this.orientation = [...NAMED_VIEWS[name]];
    return true;
  }
}

// The point of a stroke's own plane under the scene point p, for a stroke drawn under
// the orientation in a group with that offset and scale.
export function strokePointOf(p, orientation, offset = [0, 0, 0], scale = 1) {
  const local = [(p[0] - offset[0]) / scale, (p[1] - offset[1]) / scale, (p[2] - offset[2]) / scale];
  const s = rotate(orientation, local);
  return [s[0], s[1]];
}

// The orientation a stroke keeps: a unit quaternion rounded to floats (which sketch
// files and the library keep as they are).
export function strokeOrientation(q) {
  return unit(q).map((c) => Math.fround(c));
}
