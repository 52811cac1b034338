"""Outlines, view orientations, mirrors and painted relief: the plain values that a
stroke is made of. Every computation follows the ``orvenna`` command line's
operation by operation, so that a stroke made here gives the same floats as the
same stroke read from a sketch file."""

from __future__ import annotations

import math
from dataclasses import dataclass, field
from typing import Any, Iterable, Literal, Optional, Sequence, Tuple, Union

import numpy as np

Orientation = Union[str, Sequence[float]]

COMBINE_MODES = ("union", "intersection", "subtract", "subtract-from")
# The same modes as a type, for editors and type checkers.
CombineMode = Literal["union", "intersection", "subtract", "subtract-from"]
"""The ways a stroke joins what its group held before it, by the library's mode
number: 0 union, 1 intersection, 2 the stroke carved out of the object, 3 the object
carved out of the stroke."""

AXES = ("x", "y", "z")

_H = math.sqrt(0.5)
VIEWS = {
    "front": (1.0, 0.0, 0.0, 0.0),
    "back": (0.0, 0.0, 1.0, 0.0),
    "left": (_H, 0.0, _H, 0.0),
    "right": (_H, 0.0, -_H, 0.0),
    "top": (_H, _H, 0.0, 0.0),
    "bottom": (_H, -_H, 0.0, 0.0),
}
"""The orientation (w, x, y, z) of each named view: the rotation from the scene into
the frame of a person looking from that side. "front" looks along -z."""


UNIT_LENGTH_TOLERANCE = 1e-6
"""How far from 1 the length of four numbers may be for them to count as a unit
quaternion already (as ``orvenna`` reads a sketch's orientations)."""


def orientation_quaternion(orientation: Orientation) -> Tuple[float, float, float, float]:
    """The unit quaternion (w, x, y, z) of a view name or of four numbers: divided by
    their length in double precision, unless that length is within 1e-6 of 1 (four
    floats rounded from a unit quaternion), which ``orvenna`` keeps as they are so that
    a stroke's floats read back unchanged; so does this. Raises ValueError for an
    unknown name, a wrong length, a non-finite value or all zeros."""
    if isinstance(orientation, str):
        try:
            return VIEWS[orientation]
        except KeyError:
            raise ValueError(f'unknown view "{orientation}" (known views: {", ".join(VIEWS)})') from None
    q = [float(v) for v in orientation]
    if len(q) != 4:
        raise ValueError(f"an orientation is 4 numbers (w, x, y, z), found {len(q)}")
    if not all(math.isfinite(v) for v in q):
        raise ValueError("an orientation must be finite")
    norm = math.sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3])
    if not norm > 0.0:
        raise ValueError("a rotation cannot be all zeros")
    if abs(norm - 1.0) <= UNIT_LENGTH_TOLERANCE:
        return (q[0], q[1], q[2], q[3])
    return (q[0] / norm, q[1] / norm, q[2] / norm, q[3] / norm)


def _round_half_away(value: float) -> float:
    whole = math.floor(value)
    return whole + 1.0 if value - whole >= 0.5 else whole


def default_point_count(perimeter: float) -> int:
    """Points about 0.05 apart along a closed curve of this length, 20 to 80 of them."""
    wanted = _round_half_away(perimeter / 0.05) if math.isfinite(perimeter) else float("nan")
    if not wanted >= 20.0:
        return 20
    return int(min(wanted, 80.0))


def ellipse_perimeter(a: float, b: float) -> float:
    """Ramanujan's second approximation of the perimeter (exact for a circle)."""
    h = ((a - b) * (a - b)) / ((a + b) * (a + b))
    return math.pi * (a + b) * (1.0 + 3.0 * h / (10.0 + math.sqrt(4.0 - 3.0 * h)))


def ellipse(centre: Sequence[float], radii: Sequence[float], angle: float = 0.0,
            points: Optional[int] = None) -> np.ndarray:
    """An ellipse outline as an (n, 2) float32 array: centre (x, y), semi-axes
    (rx, ry), turned counter-clockwise by ``angle`` degrees; point k at parameter
    2 pi k / n from the end of the rx axis. Without ``points``, about 0.05 apart (20
    to 80 points), as a sketch file's ``ellipse``."""
    cx, cy = (float(v) for v in centre)
    rx, ry = (float(v) for v in radii)
    if not (rx > 0.0 and ry > 0.0):
        raise ValueError("the radii must be greater than 0")
    count = default_point_count(ellipse_perimeter(rx, ry)) if points is None else int(points)
    if count < 3:
        raise ValueError(f"an outline needs at least 3 points, not {count}")
    turn = float(angle) * math.pi / 180.0
    c = math.cos(turn)
    s = math.sin(turn)
    out = np.empty((count, 2), dtype=np.float32)
    for k in range(count):
        t = 2.0 * math.pi * k / count
        u = rx * math.cos(t)
        v = ry * math.sin(t)
        out[k, 0] = cx + c * u - s * v
        out[k, 1] = cy + s * u + c * v
    return out


def circle(centre: Sequence[float], radius: float, points: Optional[int] = None) -> np.ndarray:
    """A circle outline as an (n, 2) float32 array (see :func:`ellipse`), as a sketch
    file's ``circle``."""
    return ellipse(centre, (radius, radius), 0.0, points)


def real_array(values: Any, what: str) -> np.ndarray:
    """values as a numpy array; TypeError when it holds complex numbers (which numpy
    would turn into real ones by dropping their imaginary parts, with a warning)."""
    array = np.asarray(values)
    if np.iscomplexobj(array):
        raise TypeError(f"{what} takes real numbers, not complex ones")
    return array


def outline_array(points: Iterable) -> np.ndarray:
    """Points as a C-ordered (n, 2) float32 array; raises ValueError for another shape,
    fewer than 3 points or a non-finite coordinate, TypeError for complex numbers."""
    array = np.ascontiguousarray(real_array(points, "an outline").astype(np.float64).astype(np.float32))
    if array.ndim != 2 or array.shape[1] != 2:
        raise ValueError(f"an outline is an (n, 2) array of points, not one of shape {array.shape}")
    if array.shape[0] < 3:
        raise ValueError(f"an outline needs at least 3 points, this one has {array.shape[0]}")
    if not np.all(np.isfinite(array)):
        raise ValueError("an outline's points must be finite (as 32-bit floats)")
    return array


@dataclass(frozen=True)
class Mirror:
    """The mirror twin of a stroke: across the plane at ``plane`` on ``axis``
    ("x", "y" or "z")."""

    axis: str = "z"
    plane: float = 0.0
    enabled: bool = True

    def __post_init__(self) -> None:
        if self.axis not in AXES:
            raise ValueError(f'unknown axis "{self.axis}" (known axes: x, y, z)')
        if not math.isfinite(2.0 * float(np.float32(self.plane))):
            raise ValueError("the mirror plane must be finite")


@dataclass(frozen=True)
class Dab:
    """One dab of painted relief in the stroke's own plane: ``value`` at ``centre``,
    falling to 0 at ``radius`` (profile "dome": value * (1 - (d / radius)^2)) or kept
    out to it ("flat"). Overlapping dabs add up."""

    centre: Tuple[float, float]
    radius: float
    value: float
    profile: str = "dome"

    def __post_init__(self) -> None:
        if self.profile not in ("dome", "flat"):
            raise ValueError(f'unknown profile "{self.profile}" (known: dome, flat)')
        if not float(self.radius) > 0.0:
            raise ValueError("a dab's radius must be greater than 0")


@dataclass(frozen=True)
class Relief:
    """Relief of a stroke: how far a relief value of 1 moves the front (z > 0) and the
    back surface (None keeps the library's 0.025), and the dabs painted."""

    front: Optional[float] = None
    back: Optional[float] = None
    paint: Tuple[Dab, ...] = field(default_factory=tuple)


def paint_relief_cells(outline: np.ndarray, shape: Tuple[int, int], dabs: Sequence[Dab]) -> np.ndarray:
    """The relief raster of a stroke painted with dabs: an (h, w) float32 array, row 0
    at the smallest y, over the outline's bounding box grown by 10 % about its centre
    (the library's raster); cell (row i, column j) stands for the point
    (min.x + (max.x - min.x) j / w, min.y + (max.y - min.y) i / h)."""
    height, width = shape
    cells = np.zeros((height, width), dtype=np.float32)
    if len(outline) == 0 or height <= 0 or width <= 0:
        return cells
    xs = outline[:, 0].astype(np.float64)
    ys = outline[:, 1].astype(np.float64)
    min_x, max_x, min_y, max_y = float(xs.min()), float(xs.max()), float(ys.min()), float(ys.max())
    cx = (min_x + max_x) * 0.5
    cy = (min_y + max_y) * 0.5
    min_x, max_x = cx + (min_x - cx) * 1.1, cx + (max_x - cx) * 1.1
    min_y, max_y = cy + (min_y - cy) * 1.1, cy + (max_y - cy) * 1.1
    y = min_y + (max_y - min_y) * (np.arange(height, dtype=np.float64) / height)
    x = min_x + (max_x - min_x) * (np.arange(width, dtype=np.float64) / width)
    total = np.zeros((height, width), dtype=np.float64)
    for dab in dabs:
        dx = x[np.newaxis, :] - float(dab.centre[0])
        dy = y[:, np.newaxis] - float(dab.centre[1])
        d2 = dx * dx + dy * dy
        r2 = float(dab.radius) * float(dab.radius)
        value = float(np.float32(dab.value))
        if dab.profile == "flat":
            total = total + np.where(d2 <= r2, value, 0.0)
        else:
            total = total + np.where(d2 < r2, value * (1.0 - d2 / r2), 0.0)
    cells[:, :] = total
    return cells
