"""Sketch files: the JSON format of the ``orvenna`` command line (with // and /* */
comments), read with the same checks and built with the same commands in the same
order, so that a sketch gives the same mesh here as there. A stroke given as an
``image`` is traced by the picture tracer (see :mod:`orvenna.trace`) into the strokes
of its outlines, as ``orvenna`` does."""

from __future__ import annotations

import dataclasses
import json
import math
import os
import stat
from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy as np

from ._paths import check_output_folder
from .shapes import (AXES, COMBINE_MODES, Dab, Mirror, Relief, circle, ellipse, default_point_count,
                     ellipse_perimeter, orientation_quaternion)

FLT_MAX = float(np.finfo(np.float32).max)
_MAX_SHORTHAND_POINTS = 10000
MAX_SKETCH_BYTES = 64 * 1024 * 1024
"""The largest sketch file read (as ``orvenna`` reads it)."""


class SketchError(ValueError):
    """A sketch file that cannot be read or does not describe a sketch. The message
    names the file, the place in it and what is wrong, e.g.
    ``teddy.json: strokes[2].mode: unknown combine mode "unoin" ...``."""


class SketchNotFoundError(FileNotFoundError, SketchError):
    """The sketch file is not there; ``filename`` is its path."""

    def __str__(self) -> str:
        return str(self.strerror)


@dataclass
class SketchStroke:
    """One stroke of a sketch, its outline expanded. Settings left out are None.
    ``where`` is its place in the file (for an outline of a traced picture, e.g.
    ``strokes[1].image region 0``); ``outline_kind`` is "points", "circle",
    "ellipse", "image region" or "image hole"."""

    where: str
    outline: np.ndarray
    outline_kind: str = "points"
    orientation: Union[str, Tuple[float, ...]] = "front"  # as written; normalised when added
    mode: str = "union"
    colour: Optional[Tuple[int, int, int]] = None
    depth_offset: Optional[float] = None
    depth_scale: Optional[float] = None
    tilt: Optional[Tuple[float, float]] = None
    thickness: Optional[float] = None
    mirror: Optional[Mirror] = None
    relief: Optional[Relief] = None


@dataclass
class SketchGroup:
    offset: Tuple[float, float, float] = (0.0, 0.0, 0.0)
    scale: float = 1.0
    strokes: List[SketchStroke] = field(default_factory=list)


@dataclass
class Sketch:
    """A sketch as read from a file: the resolution (None: the library's 40), the
    groups, and the view ``orvenna render`` draws from (kept as written)."""

    resolution: Optional[int] = None
    groups: List[SketchGroup] = field(default_factory=list)
    view: Optional[Dict[str, Any]] = None


# ---- reading --------------------------------------------------------------------


def _strip_comments(text: str) -> str:
    """The JSON text with // and /* */ comments replaced by spaces (outside strings),
    so that line and column numbers stay."""
    out: List[str] = []
    i, n = 0, len(text)
    while i < n:
        ch = text[i]
        if ch == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            if j < 0:
                raise SketchError("not valid JSON: a /* comment is not closed")
            out.append("".join(c if c == "\n" else " " for c in text[i:j + 2]))
            i = j + 2
        else:
            out.append(ch)
            i += 1
    return "".join(out)


class _Object(dict):
    """A JSON object that remembers a field given twice."""

    repeated: Optional[str] = None


def _pairs(pairs: List[Tuple[str, Any]]) -> _Object:
    obj = _Object()
    for key, value in pairs:
        if key in obj and obj.repeated is None:
            obj.repeated = key
        obj[key] = value
    return obj


def _no_constant(name: str) -> Any:
    raise SketchError(f"not valid JSON: {name} is not a number of JSON")


def _fail(where: str, what: str) -> "SketchError":
    return SketchError(f"{where}: {what}" if where else what)


def _field(where: str, key: str) -> str:
    return f"{where}.{key}" if where else key


def _kind(value: Any) -> str:
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true or false"
    if isinstance(value, dict):
        return "an object"
    if isinstance(value, list):
        return "a list"
    if isinstance(value, str):
        return "a text"
    if isinstance(value, (int, float)):
        return "a number"
    return "something else"


def _wrong(value: Any, where: str, expected: str) -> "SketchError":
    return _fail(where, f"expected {expected}, found {_kind(value)}")


def _is_number(value: Any) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _number(value: Any, where: str) -> float:
    if not _is_number(value):
        raise _wrong(value, where, "a number")
    return float(value)


def _float(value: Any, where: str) -> float:
    """A number the library receives as a 32-bit float (returned as that float)."""
    v = _number(value, where)
    if not abs(v) <= FLT_MAX:
        raise _fail(where, "the number is too large")
    return float(np.float32(v))


def _integer(value: Any, where: str, low: int, high: int) -> int:
    if not _is_number(value):
        raise _wrong(value, where, "a whole number")
    if not isinstance(value, int):
        raise _fail(where, f"expected a whole number, found {json.dumps(value)}")
    if not low <= value <= high:
        raise _fail(where, f"must be between {low} and {high}, found {value}")
    return value


def _text(value: Any, where: str) -> str:
    if not isinstance(value, str):
        raise _wrong(value, where, "a text")
    return value


def _numbers(value: Any, where: str, count: int) -> List[float]:
    expected = f"a list of {count} numbers"
    if not isinstance(value, list):
        raise _wrong(value, where, expected)
    if len(value) != count:
        raise _fail(where, f"expected {expected}, found {len(value)}")
    out = []
    for i, v in enumerate(value):
        number = _number(v, f"{where}[{i}]")
        if not abs(number) <= FLT_MAX:
            raise _fail(f"{where}[{i}]", "the number is too large")
        out.append(number)
    return out


def _positive(value: Any, where: str) -> float:
    v = _number(value, where)
    if not v > 0.0:
        raise _fail(where, "must be greater than 0")
    if not v <= FLT_MAX:
        raise _fail(where, "the number is too large")
    return v


class _Fields:
    """The fields of one JSON object, checked against the names it may have."""

    def __init__(self, value: Any, where: str, known: Sequence[str]):
        if not isinstance(value, dict):
            raise _wrong(value, where or "the sketch", "an object")
        if isinstance(value, _Object) and value.repeated is not None:
            raise _fail(_field(where, value.repeated), "the field is given twice")
        for key in value:
            if key not in known:
                raise _fail(_field(where, key), f"unknown field (known here: {', '.join(known)})")
        self.value = value
        self.where = where

    def find(self, key: str) -> Any:
        return self.value.get(key)

    def has(self, key: str) -> bool:
        return key in self.value

    def require(self, key: str) -> Any:
        if key not in self.value:
            raise _fail(self.where or "the sketch", f'the field "{key}" is missing')
        return self.value[key]

    def at(self, key: str) -> str:
        return _field(self.where, key)


def _orientation(value: Any, where: str) -> Union[str, Tuple[float, ...]]:
    """A view name or four numbers, checked and kept as written: adding the stroke
    makes a unit quaternion of it, once, as orvenna does."""
    if isinstance(value, str):
        try:
            orientation_quaternion(value)
        except ValueError as error:
            raise _fail(where, str(error)) from None
        return value
    if not isinstance(value, list):
        raise _wrong(value, where, "a list [w, x, y, z] or a view name")
    q = _numbers(value, where, 4)
    if not math.sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) > 0.0:
        raise _fail(where, "a rotation cannot be all zeros")
    return tuple(q)


def _point_count(fields: _Fields, perimeter: float) -> int:
    if not fields.has("points"):
        return default_point_count(perimeter)
    return _integer(fields.find("points"), fields.at("points"), 3, _MAX_SHORTHAND_POINTS)


def _outline(fields: _Fields) -> Tuple[Optional[np.ndarray], str]:
    """The stroke's outline and its kind; no outline for a picture (traced later)."""
    given = [k for k in ("points", "circle", "ellipse", "image") if fields.has(k)]
    if len(given) != 1:
        raise _fail(fields.where, 'the outline is missing: give "points", "circle", "ellipse" or "image"'
                    if not given else 'give only one of "points", "circle", "ellipse" and "image"')
    kind = given[0]
    if kind == "image":
        return None, kind
    if kind == "points":
        where = fields.at("points")
        points = fields.find("points")
        if not isinstance(points, list):
            raise _wrong(points, where, "a list")
        xy = [_numbers(p, f"{where}[{i}]", 2) for i, p in enumerate(points)]
        if len(points) < 3:
            raise _fail(where, f"an outline needs at least 3 points, this one has {len(points)}")
        return np.array(xy, dtype=np.float64).astype(np.float32), kind
    if kind == "circle":
        c = _Fields(fields.find("circle"), fields.at("circle"), ("centre", "radius", "points"))
        centre = _numbers(c.require("centre"), c.at("centre"), 2)
        r = _positive(c.require("radius"), c.at("radius"))
        return circle(centre, r, _point_count(c, ellipse_perimeter(r, r))), kind
    e = _Fields(fields.find("ellipse"), fields.at("ellipse"), ("centre", "radii", "angle", "points"))
    centre = _numbers(e.require("centre"), e.at("centre"), 2)
    radii = _numbers(e.require("radii"), e.at("radii"), 2)
    for i in range(2):
        if not radii[i] > 0.0:
            raise _fail(f"{e.at('radii')}[{i}]", "must be greater than 0")
    angle = _number(e.find("angle"), e.at("angle")) if e.has("angle") else 0.0
    return ellipse(centre, radii, angle, _point_count(e, ellipse_perimeter(radii[0], radii[1]))), kind


def _mirror(value: Any, where: str) -> Mirror:
    fields = _Fields(value, where, ("enabled", "axis", "plane"))
    enabled, axis, plane = True, "z", 0.0
    if fields.has("enabled"):
        enabled = fields.find("enabled")
        if not isinstance(enabled, bool):
            raise _wrong(enabled, fields.at("enabled"), "true or false")
    if fields.has("axis"):
        axis = _text(fields.find("axis"), fields.at("axis"))
        if axis not in AXES:
            raise _fail(fields.at("axis"), f'unknown axis "{axis}" (known axes: x, y, z)')
    if fields.has("plane"):
        plane = _float(fields.find("plane"), fields.at("plane"))
        if not math.isfinite(float(np.float32(2.0) * np.float32(plane))):
            raise _fail(fields.at("plane"), "the number is too large")
    return Mirror(axis, plane, enabled)


def _dab(value: Any, where: str) -> Dab:
    fields = _Fields(value, where, ("centre", "radius", "value", "profile"))
    centre = _numbers(fields.require("centre"), fields.at("centre"), 2)
    radius = _positive(fields.require("radius"), fields.at("radius"))
    amount = _float(fields.require("value"), fields.at("value"))
    profile = "dome"
    if fields.has("profile"):
        profile = _text(fields.find("profile"), fields.at("profile"))
        if profile not in ("dome", "flat"):
            raise _fail(fields.at("profile"), f'unknown profile "{profile}" (known: dome, flat)')
    return Dab((centre[0], centre[1]), radius, amount, profile)


def _relief(value: Any, where: str) -> Optional[Relief]:
    if value is None:
        return None
    if isinstance(value, str):
        if value != "none":
            raise _fail(where, f'expected an object or "none", found "{value}"')
        return None
    fields = _Fields(value, where, ("front", "back", "paint"))
    front = _float(fields.find("front"), fields.at("front")) if fields.has("front") else None
    back = _float(fields.find("back"), fields.at("back")) if fields.has("back") else None
    dabs: List[Dab] = []
    if fields.has("paint"):
        paint = fields.find("paint")
        if not isinstance(paint, list):
            raise _wrong(paint, fields.at("paint"), "a list")
        dabs = [_dab(d, f"{fields.at('paint')}[{i}]") for i, d in enumerate(paint)]
    return Relief(front, back, tuple(dabs))


_PICTURE_FIELDS = ("file", "channel", "threshold", "invert", "holes", "minArea", "scale", "offset", "spacing")


def _picture(value: Any, where: str, folder: str) -> Tuple[str, Dict[str, Any]]:
    """The picture of an ``image`` stroke (a relative path taken from folder) and the
    arguments of :func:`~orvenna.trace.trace_image` that trace it."""
    from .trace import CHANNELS, TRACE_MIN_POINT_DISTANCE

    fields = _Fields(value, where, _PICTURE_FIELDS)
    file = _text(fields.require("file"), fields.at("file"))
    if file == "":
        raise _fail(fields.at("file"), "the picture's file name is empty")
    path = os.path.join(folder, file) if folder and not os.path.isabs(file) else file
    options: Dict[str, Any] = {}
    if fields.has("channel"):
        channel = _text(fields.find("channel"), fields.at("channel"))
        if channel not in CHANNELS:
            raise _fail(fields.at("channel"), f'unknown channel "{channel}" (known: {", ".join(CHANNELS)})')
        options["channel"] = channel
    if fields.has("threshold"):
        threshold = _number(fields.find("threshold"), fields.at("threshold"))
        if not 0.0 <= threshold <= 255.0:
            raise _fail(fields.at("threshold"), "must be between 0 and 255")
        options["threshold"] = threshold
    for key in ("invert", "holes"):
        if fields.has(key):
            flag = fields.find(key)
            if not isinstance(flag, bool):
                raise _wrong(flag, fields.at(key), "true or false")
            options[key] = flag
    if fields.has("minArea"):
        area = _number(fields.find("minArea"), fields.at("minArea"))
        if not 0.0 <= area <= FLT_MAX:
            raise _fail(fields.at("minArea"), "must be 0 or more (pixels)")
        options["min_area"] = area
    if fields.has("scale"):
        options["scale"] = _positive(fields.find("scale"), fields.at("scale"))
    if fields.has("offset"):
        options["offset"] = tuple(_numbers(fields.find("offset"), fields.at("offset"), 2))
    if fields.has("spacing"):
        spacing = _number(fields.find("spacing"), fields.at("spacing"))
        if not TRACE_MIN_POINT_DISTANCE <= spacing <= 1.0:
            raise _fail(fields.at("spacing"), f"must be between {TRACE_MIN_POINT_DISTANCE:g} and 1")
        options["spacing"] = spacing
    return path, options


def _traced_strokes(trace: Any, like: SketchStroke, where: str) -> List[SketchStroke]:
    """The strokes of a traced picture, as ``orvenna`` makes them: each region's
    outline with like's settings; each hole after its region, carving (mode
    subtract) with like's settings but no relief, and a band (thickness) wide enough
    to cut through its region as like inflates it (at like's depth scale made
    positive, its tilt turned when that was negative)."""
    from .trace import hole_thickness

    region_outlines = sum(1 for o in trace.outlines if o.kind == "region")
    if like.mode in ("intersection", "subtract-from") and region_outlines > 1:
        raise _fail(where, f'the picture gives {region_outlines} outlines, and mode "{like.mode}" joins one only: '
                    "use union or subtract, or a picture of one region")
    if like.mode == "subtract" and trace.holes > 0:
        raise _fail(where, 'holes cannot be kept when the picture is carved out (mode "subtract"): '
                    'leave "holes" out')
    depth_scale = like.depth_scale if like.depth_scale is not None else 1.0
    thickness = like.thickness if like.thickness is not None else 0.0
    tilt = like.tilt if like.tilt is not None else (0.0, 0.0)
    strokes = []
    for o in trace.outlines:
        outline = o.points.astype(np.float32)
        if o.kind == "region":
            strokes.append(dataclasses.replace(like, where=f"{where} region {o.region}", outline=outline,
                                               outline_kind="image region"))
            continue
        band = float(np.float32(hole_thickness(o.cut_depth, o.cut_shift, depth_scale, thickness, tilt)))
        hole = dataclasses.replace(like, where=f"{where} hole {o.hole}", outline=outline,
                                   outline_kind="image hole", mode="subtract", relief=None, thickness=band)
        if depth_scale < 0.0:
            hole = dataclasses.replace(hole, depth_scale=float(np.float32(-depth_scale)),
                                       tilt=None if like.tilt is None else (-like.tilt[0], -like.tilt[1]))
        strokes.append(hole)
    return strokes


def _stroke(value: Any, where: str, folder: str) -> List[SketchStroke]:
    """One stroke of the file: the stroke itself, or the strokes of a traced picture."""
    fields = _Fields(value, where, ("points", "circle", "ellipse", "image", "orientation", "mode", "colour",
                                    "depthOffset", "depthScale", "tilt", "thickness", "mirror", "relief"))
    outline, kind = _outline(fields)
    stroke = SketchStroke(where, outline, kind)  # type: ignore[arg-type]
    if fields.has("orientation"):
        stroke.orientation = _orientation(fields.find("orientation"), fields.at("orientation"))
    if fields.has("mode"):
        mode = _text(fields.find("mode"), fields.at("mode"))
        if mode not in COMBINE_MODES:
            raise _fail(fields.at("mode"), f'unknown combine mode "{mode}" (known modes: '
                        f'{", ".join(COMBINE_MODES)})')
        stroke.mode = mode
    if fields.has("colour"):
        c = fields.find("colour")
        if not isinstance(c, list):
            raise _wrong(c, fields.at("colour"), "a list [red, green, blue] of whole numbers 0..255")
        if len(c) != 3:
            raise _fail(fields.at("colour"), f"expected 3 whole numbers 0..255, found {len(c)}")
        stroke.colour = tuple(_integer(v, f"{fields.at('colour')}[{i}]", 0, 255)  # type: ignore[assignment]
                              for i, v in enumerate(c))
    if fields.has("depthOffset"):
        stroke.depth_offset = _float(fields.find("depthOffset"), fields.at("depthOffset"))
    if fields.has("depthScale"):
        stroke.depth_scale = _float(fields.find("depthScale"), fields.at("depthScale"))
        if stroke.depth_scale == 0.0:
            raise _fail(fields.at("depthScale"), "must not be 0")
    if fields.has("tilt"):
        tilt = _numbers(fields.find("tilt"), fields.at("tilt"), 2)
        stroke.tilt = (float(np.float32(tilt[0])), float(np.float32(tilt[1])))
    if fields.has("thickness"):
        stroke.thickness = _float(fields.find("thickness"), fields.at("thickness"))
        if stroke.thickness < 0.0:
            raise _fail(fields.at("thickness"), "must not be negative")
    if fields.has("mirror"):
        stroke.mirror = _mirror(fields.find("mirror"), fields.at("mirror"))
    if fields.has("relief"):
        stroke.relief = _relief(fields.find("relief"), fields.at("relief"))
    if kind != "image":
        return [stroke]
    from .trace import TraceError, trace_image

    path, options = _picture(fields.find("image"), fields.at("image"), folder)
    if "\0" in os.fsdecode(path):
        # As orvenna says it (the tracer's C interface would see the name cut short).
        shown = os.fsdecode(path).replace("\0", "\\0")
        raise _fail(fields.at("image"), f"{shown}: cannot read the file: a file name cannot hold a NUL character")
    try:
        trace = trace_image(path, **options)
    except TraceError as error:
        raise _fail(fields.at("image"), str(error)) from None
    return _traced_strokes(trace, stroke, fields.at("image"))


def _strokes(value: Any, where: str, folder: str) -> List[SketchStroke]:
    if not isinstance(value, list):
        raise _wrong(value, where, "a list")
    return [s for i, item in enumerate(value) for s in _stroke(item, f"{where}[{i}]", folder)]


def _group(value: Any, where: str, folder: str) -> SketchGroup:
    fields = _Fields(value, where, ("offset", "scale", "strokes"))
    group = SketchGroup()
    if fields.has("offset"):
        group.offset = tuple(float(np.float32(v))  # type: ignore[assignment]
                             for v in _numbers(fields.find("offset"), fields.at("offset"), 3))
    if fields.has("scale"):
        group.scale = float(np.float32(_positive(fields.find("scale"), fields.at("scale"))))
    group.strokes = _strokes(fields.require("strokes"), fields.at("strokes"), folder)
    return group


def parse_sketch(text: str, folder: Union[str, os.PathLike] = "") -> Sketch:
    """Reads a sketch from JSON text (comments allowed), checking every field first.
    The pictures of ``image`` strokes are traced, a relative path taken from
    ``folder`` (from the current folder when it is empty); a picture that cannot be
    traced is a SketchError naming the stroke and the picture's path."""
    folder = os.fspath(folder)
    try:
        root = json.loads(_strip_comments(text), object_pairs_hook=_pairs, parse_constant=_no_constant)
    except json.JSONDecodeError as error:
        raise SketchError(f"not valid JSON: {error.msg} at line {error.lineno}, column {error.colno}") from None
    except RecursionError:
        raise SketchError("not a sketch: its JSON is nested too deeply") from None
    fields = _Fields(root, "", ("resolution", "view", "groups", "strokes"))
    sketch = Sketch()
    if fields.has("resolution"):
        sketch.resolution = _integer(fields.find("resolution"), "resolution", 1, 1000)
    if fields.has("view"):
        view = _Fields(fields.find("view"), "view", ("orientation", "centre", "size"))
        if view.has("orientation"):
            _orientation(view.find("orientation"), view.at("orientation"))
        if view.has("centre"):
            _numbers(view.find("centre"), view.at("centre"), 3)
        if view.has("size"):
            _positive(view.find("size"), view.at("size"))
        sketch.view = dict(view.value)
    has_groups, has_strokes = fields.has("groups"), fields.has("strokes")
    if has_groups == has_strokes:
        raise _fail("the sketch", 'give either "groups" or "strokes", not both' if has_groups
                    else 'there are no strokes: give "strokes" (one group) or "groups"')
    if has_strokes:
        sketch.groups = [SketchGroup(strokes=_strokes(fields.find("strokes"), "strokes", folder))]
    else:
        groups = fields.find("groups")
        if not isinstance(groups, list):
            raise _wrong(groups, "groups", "a list")
        if not groups:
            raise _fail("groups", "needs at least one group")
        sketch.groups = [_group(g, f"groups[{i}]", folder) for i, g in enumerate(groups)]
    return sketch


def _file_kind(mode: int) -> str:
    if stat.S_ISFIFO(mode):
        return "a FIFO"
    if stat.S_ISCHR(mode):
        return "a character device"
    if stat.S_ISBLK(mode):
        return "a block device"
    if stat.S_ISSOCK(mode):
        return "a socket"
    return "not a regular file"


def _read_text(name: str) -> str:
    """The text of the regular file name, at most MAX_SKETCH_BYTES of it: a folder, a
    FIFO or a device is refused unread (a FIFO is not waited on) and no more than the
    limit and one byte is read."""
    shown = name.replace("\0", "\\0")
    if "\0" in name:
        raise SketchError(f"{shown}: cannot read the file: a file name cannot hold a NUL character")
    try:
        fd = os.open(name, os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0))
    except FileNotFoundError as error:
        raise SketchNotFoundError(error.errno, f"{name}: cannot read the file: {error.strerror}", name) from None
    except OSError as error:
        raise SketchError(f"{name}: cannot read the file: {error.strerror or error}") from None
    try:
        mode = os.fstat(fd).st_mode
        if stat.S_ISDIR(mode):
            raise SketchError(f"{name}: cannot read the file: it is a folder")
        if not stat.S_ISREG(mode):
            raise SketchError(f"{name}: cannot read the file: it is {_file_kind(mode)}, not a regular file")
        chunks = []
        total = 0
        while total <= MAX_SKETCH_BYTES:
            chunk = os.read(fd, min(1 << 20, MAX_SKETCH_BYTES + 1 - total))
            if not chunk:
                break
            chunks.append(chunk)
            total += len(chunk)
        if total > MAX_SKETCH_BYTES:
            raise SketchError(f"{name}: the file is too large for a sketch (more than {MAX_SKETCH_BYTES} bytes)")
        return b"".join(chunks).decode("utf-8")
    except OSError as error:
        raise SketchError(f"{name}: cannot read the file: {error.strerror or error}") from None
    except UnicodeDecodeError as error:
        raise SketchError(f"{name}: cannot read the file: {error}") from None
    finally:
        os.close(fd)


def read_sketch(path: Union[str, os.PathLike]) -> Sketch:
    """Reads and checks the sketch file at ``path``, pictures taken from the file's
    own folder; SketchError names the file. Only a regular file is read (a FIFO or a
    device is refused unread), of at most :data:`MAX_SKETCH_BYTES`."""
    name = os.fsdecode(os.fspath(path))
    text = _read_text(name)
    try:
        return parse_sketch(text, os.path.dirname(name))
    except SketchError as error:
        raise SketchError(f"{name}: {error}") from None


# ---- building -------------------------------------------------------------------


def build_sketch(scene: Any, sketch: Sketch) -> None:
    """Replaces the scene by the sketch: one group per sketch group (offset and scale
    set), each stroke added and then given its settings in the order ``orvenna`` uses
    (mode, colour, depth offset and scale, tilt, thickness, mirror, relief); the
    resolution set on each group after its first stroke."""
    from ._library import OrvennaError

    scene.reset()
    for g, sketch_group in enumerate(sketch.groups):
        group = scene.current_group if g == 0 else scene.add_group()
        group.offset = sketch_group.offset
        group.scale = sketch_group.scale
        if sketch.resolution is not None:
            group.resolution = sketch.resolution
        for s in sketch_group.strokes:
            try:
                group.add_stroke(s.outline, orientation=s.orientation, mode=s.mode, colour=s.colour,
                                 depth_offset=s.depth_offset, depth_scale=s.depth_scale, tilt=s.tilt,
                                 thickness=s.thickness, mirror=s.mirror, relief=s.relief)
            except (OrvennaError, ValueError) as error:
                raise type(error)(f"{s.where}: {error}") from None
    scene.current_group = scene.groups[0]


# ---- writing --------------------------------------------------------------------


def _short(value: float) -> float:
    """A 32-bit float as the shortest decimal that reads back to it."""
    return float(str(np.float32(value)))


def sketch_document(scene: Any) -> Dict[str, Any]:
    """The scene as the JSON object of a sketch file."""
    groups = scene.groups
    resolutions = {g.resolution for g in groups}
    if len(resolutions) > 1:
        raise ValueError("the groups have different resolutions "
                         f"({', '.join(str(r) for r in sorted(resolutions))}), which a sketch file cannot hold")
    document: Dict[str, Any] = {"resolution": resolutions.pop(), "groups": []}
    for group in groups:
        entry: Dict[str, Any] = {"offset": [_short(v) for v in group.offset], "scale": _short(group.scale),
                                 "strokes": []}
        for stroke in group.strokes:
            entry["strokes"].append(_stroke_document(stroke))
        document["groups"].append(entry)
    return document


def _stroke_document(stroke: Any) -> Dict[str, Any]:
    where = f"groups[{stroke.group.index}].strokes[{stroke.index}]"
    out: Dict[str, Any] = {"points": [[_short(x), _short(y)] for x, y in stroke.outline]}
    given = stroke._orientation_given
    out["orientation"] = given if isinstance(given, str) else list(given)
    out["mode"] = stroke.mode
    out["colour"] = list(stroke.colour)
    out["depthOffset"] = _short(stroke.depth_offset)
    if stroke.depth_scale != 1.0:
        out["depthScale"] = _short(stroke.depth_scale)
    tilt = stroke.tilt
    if tilt != (0.0, 0.0):
        out["tilt"] = [_short(tilt[0]), _short(tilt[1])]
    if stroke.thickness != 0.0:
        out["thickness"] = _short(stroke.thickness)
    mirror = stroke.mirror
    if mirror.enabled or mirror.axis != "z" or mirror.plane != 0.0:
        out["mirror"] = {"enabled": mirror.enabled, "axis": mirror.axis, "plane": _short(mirror.plane)}
    if stroke.relief_dabs is None:
        raise ValueError(f"{where}: its relief was painted from cells (or resampled onto a redrawn outline), "
                         "which a sketch file cannot hold: paint it with dabs")
    front, back = stroke.front_relief, stroke.back_relief
    default = float(np.float32(0.025))
    if stroke.relief_dabs or front != default or back != default:
        relief: Dict[str, Any] = {"front": _short(front), "back": _short(back)}
        if stroke.relief_dabs:
            relief["paint"] = [{"centre": [d.centre[0], d.centre[1]], "radius": d.radius,
                                "value": _short(d.value), "profile": d.profile} for d in stroke.relief_dabs]
        out["relief"] = relief
    return out


def write_sketch(scene: Any, path: Union[str, os.PathLike]) -> None:
    """Writes the scene as a sketch file (see :meth:`orvenna.Scene.save_sketch`). The
    file is written whole under a temporary name and then renamed into place."""
    text = json.dumps(sketch_document(scene), indent=1) + "\n"
    name = os.fspath(path)
    check_output_folder(name)
    temporary = f"{name}.tmp-{os.getpid()}"
    try:
        with open(temporary, "w", encoding="utf-8") as file:
            file.write(text)
        os.replace(temporary, name)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)
