// A drawn outline made fit for the library, as the studio does it: the closed polyline
// resampled to points 0.05 apart (farther apart beyond 200 points), starting at its
// first point, and refused with a reason when it is too short or too small.
export const OUTLINE_SPACING = 0.05;
export const MAX_OUTLINE_POINTS = 200;
const MIN_OUTLINE_POINTS = 8;
const MIN_OUTLINE_AREA = 0.01;

export function resampleClosedOutline(points) {
  const p = [];
  for (const [x, y] of points) {
    if (p.length && p.at(-1)[0] === x && p.at(-1)[1] === y) continue;
    p.push([x, y]);
  }
  while (p.length > 1 && p.at(-1)[0] === p[0][0] && p.at(-1)[1] === p[0][1]) p.pop();
  const n = p.length;
  if (n < 2) return [];
  const seg = (i) => Math.hypot(p[(i + 1) % n][0] - p[i][0], p[(i + 1) % n][1] - p[i][1]);
  let length = 0;
  for (let i = 0; i < n; ++i) length += seg(i);
  const count = Math.max(1, Math.min(MAX_OUTLINE_POINTS, Math.round(length / OUTLINE_SPACING)));
  const step = length / count;
  const out = [];
  let segment = 0, segmentStart = 0;
  for (let k = 0; k < count; ++k) {
    const wanted = step * k;
    let s = seg(segment);
    while (segmentStart + s < wanted && segment + 1 < n) {
      segmentStart += s;
      ++segment;
      s = seg(segment);
    }
    const t = s > 0 ? Math.min(1, Math.max(0, (wanted - segmentStart) / s)) : 0;
    const a = p[segment], b = p[(segment + 1) % n];
    out.push([Math.fround(a[0] + (b[0] - a[0]) * t), Math.fround(a[1] + (b[1] - a[1]) * t)]);
  }
  return out;
}

export function enclosedArea(points) {
  let twice = 0;
  for (let i = 0; i < points.length; ++i) {
    const a = points[i], b = points[(i + 1) % points.length];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  return Math.abs(twice) / 2;
}

export function outlineProblem(points) {
  if (points.length < MIN_OUTLINE_POINTS) {
    return "The outline is too short to make a solid: draw a closed outline at least 0.4 long " +
      "(about a fifth of the view's height).";
  }
  if (enclosedArea(points) < MIN_OUTLINE_AREA) return "The outline encloses too small an area to make a solid: draw it wider.";
  return "";
}
