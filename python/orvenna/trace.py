"""Outlines from pictures: the silhouette in a PNG or JPEG file, or in an array of
pixels, traced into closed outlines ready to become strokes.

The tracing is done by the project's picture tracer, ``libOrvennaTracer.so`` (the same
code that reads a sketch's ``image`` strokes in ``orvenna``), loaded with ctypes. It
is found like the modelling library: :func:`tracer_candidates` says where.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from dataclasses import dataclass
from pathlib import Path
from typing import Any, List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _library
from ._library import OrvennaError
from .shapes import real_array

TRACER_VARIABLE = "ORVENNA_TRACER_LIBRARY"
"""The environment variable that names the tracer's library file."""

if sys.platform == "win32":
    TRACER_FILE_NAMES: Tuple[str, ...] = ("libOrvennaTracer.dll",)
else:
    TRACER_FILE_NAMES = ("libOrvennaTracer.so.0", "libOrvennaTracer.so")

CHANNELS = ("automatic", "brightness", "alpha")
"""What the mask is made from, by the tracer's channel number: "automatic" (alpha
where the picture's transparency varies, else brightness), "brightness" (dark is
inside) and "alpha" (opaque is inside)."""

TRACE_SPACING = 0.05
"""The default distance between traced outline points, in drawing units."""

TRACE_MIN_POINT_DISTANCE = 0.035
"""The least spacing of traced points (the library drops a point within about 0.0316
of an earlier one)."""

# The tracer's failures (OrvennaTraceErrorKind) by code.
_ERROR_KINDS = {1: "unreadable", 2: "bad picture", 3: "bad options", 4: "no region", 5: "region too small"}
_OUT_OF_MEMORY = 6

PathLike = Union[str, bytes, os.PathLike]


class TraceError(ValueError):
    """A picture that cannot be traced. The message names the picture (its path, or
    the name given for an array) and says what went wrong; ``kind`` is one of
    "unreadable" (no such file, or not a PNG or JPEG), "bad picture" (its size or
    layout), "bad options", "no region" (nothing inside the threshold, or only
    specks) and "region too small" (a region or hole too small or thin for a solid)."""

    def __init__(self, message: str, kind: str):
        super().__init__(message)
        self.kind = kind


@dataclass(frozen=True)
class TracedOutline:
    """One traced outline.

    Attributes:
        points: (n, 2) float64 array, closed (the first point not repeated), simple
            and counter-clockwise, x to the right and y up, points about the spacing
            apart.
        kind: "region" (to add, mode union) or "hole" (to carve out of its region,
            mode subtract, after it).
        region: the number of the region it belongs to (0, 1, ... in the order of
            their first pixel, rows from the top).
        hole: the hole's number, None for a region's outline.
        inradius: the radius of the largest disc within it, in drawing units.
        cut_depth: for a hole, the half-depth its region's solid reaches over it when
            inflated at depth scale 1 with no band; 0 for a region.
        cut_shift: for a hole, the region outline's box centre less the hole's (x, y),
            where a tilt puts the two solids' middles apart; (0, 0) for a region.
    """

    points: np.ndarray
    kind: str
    region: int
    hole: Optional[int]
    inradius: float
    cut_depth: float
    cut_shift: Tuple[float, float]


@dataclass(frozen=True)
class Trace:
    """What a picture gave: its outlines in the order to draw them (each region,
    then its holes, then the regions within those holes), and how it was traced.

    Attributes:
        outlines: the :class:`TracedOutline` records.
        width, height: the picture in pixels.
        channel: the channel the mask was made from, "brightness" or "alpha".
        threshold: the level used (given, or found by Otsu's method).
        pixel_size: drawing units per pixel.
        regions: the regions traced (after specks were dropped and holes filled).
        holes: the holes traced (0 unless asked for).
    """

    outlines: Tuple[TracedOutline, ...]
    width: int
    height: int
    channel: str
    threshold: float
    pixel_size: float
    regions: int
    holes: int

    @property
    def kinds(self) -> List[str]:
        """The kind of each outline ("region" or "hole"), parallel to the outlines."""
        return [o.kind for o in self.outlines]

    @property
    def points(self) -> List[np.ndarray]:
        """The (n, 2) point arrays of the outlines, in order."""
        return [o.points for o in self.outlines]


class _Options(ctypes.Structure):
    _fields_ = [("channel", ctypes.c_int32), ("invert", ctypes.c_int32), ("holes", ctypes.c_int32),
                ("reserved", ctypes.c_int32), ("threshold", ctypes.c_double), ("minArea", ctypes.c_double),
                ("scale", ctypes.c_double), ("offsetX", ctypes.c_double), ("offsetY", ctypes.c_double),
                ("spacing", ctypes.c_double)]


_P = ctypes.c_void_p
_I = ctypes.c_int32
_D = ctypes.c_double

_SIGNATURES = {
    "OrvennaTraceDefaults": (None, [ctypes.POINTER(_Options)]),
    "OrvennaTraceFile": (_P, [ctypes.c_char_p, ctypes.POINTER(_Options)]),
    "OrvennaTracePixels": (_P, [_I, _I, _I, _P, ctypes.POINTER(_Options), ctypes.c_char_p]),
    "OrvennaTraceErrorKind": (_I, [_P]),
    "OrvennaTraceErrorMessage": (ctypes.c_char_p, [_P]),
    "OrvennaTraceSummary": (None, [_P, _P, _P, _P, _P, _P, _P, _P]),
    "OrvennaTraceOutlineCount": (_I, [_P]),
    "OrvennaTraceOutlineSize": (_I, [_P, _I]),
    "OrvennaTraceOutlineKind": (_I, [_P, _I]),
    "OrvennaTraceOutlineRegion": (_I, [_P, _I]),
    "OrvennaTraceOutlineHole": (_I, [_P, _I]),
    "OrvennaTraceOutlineInradius": (_D, [_P, _I]),
    "OrvennaTraceOutlineCutDepth": (_D, [_P, _I]),
    "OrvennaTraceOutlineCutShift": (None, [_P, _I, _P, _P]),
    "OrvennaTraceHoleThickness": (_D, [_D, _D, _D, _D, _D, _D, _D]),
    "OrvennaTraceCopyOutline": (None, [_P, _I, _P]),
    "OrvennaTraceFree": (None, [_P]),
}


class _Tracer:
    """The loaded tracer library: its functions as attributes, with their C types, each
    called while holding :attr:`lock` (one caller at a time, as for the modelling
    library)."""

    def __init__(self, path: str):
        self.path = path
        self.lock = threading.RLock()
        self._dll = ctypes.CDLL(path)
        _library.bind_entry_points(self, self._dll, _SIGNATURES, path, self.lock)


def _existing(folder: Union[str, Path]) -> List[str]:
    return [str(Path(folder) / name) for name in TRACER_FILE_NAMES if (Path(folder) / name).exists()][:1]


def tracer_candidates(explicit: Optional[PathLike] = None) -> List[str]:
    """The tracer library files to try, in order: ``explicit`` when given, else the
    file named by ``$ORVENNA_TRACER_LIBRARY``, else a tracer in the folder of the
    modelling library this process loaded or ``$ORVENNA_LIBRARY`` names (the build
    and the install put the two side by side), else one beside this package, else the
    bare file names, which the dynamic loader looks up on its own search path."""
    if explicit is not None and os.fsdecode(explicit) != "":
        return [os.fsdecode(explicit)]
    named = os.environ.get(TRACER_VARIABLE, "")
    if named:
        return [named]
    candidates: List[str] = []
    designers = [_library._loaded.path if _library._loaded is not None else "",
                 os.environ.get(_library.LIBRARY_VARIABLE, "")]
    for designer in designers:
        folder = os.path.dirname(designer)
        if folder:
            candidates += [c for c in _existing(folder) if c not in candidates]
    candidates += [c for c in _existing(Path(__file__).resolve().parent) if c not in candidates]
    return candidates if candidates else list(TRACER_FILE_NAMES)


_tracers: dict = {}
_loading = threading.Lock()  # two threads loading at once load one tracer


def load_tracer(explicit: Optional[PathLike] = None) -> _Tracer:
    """The tracer library, loaded on first use from the first of
    :func:`tracer_candidates` that loads. Raises :class:`~orvenna.OrvennaError` when
    none does."""
    with _loading:
        return _load_tracer(tracer_candidates(explicit))


def _load_tracer(candidates: List[str]) -> _Tracer:
    key = tuple(candidates)
    if key in _tracers:
        return _tracers[key]
    failures = []
    for path in candidates:
        try:
            tracer = _Tracer(path)
        except OSError as error:
            failures.append(str(error))
            continue
        _tracers[key] = tracer
        return tracer
    raise OrvennaError("cannot load the picture tracer (" + "; ".join(failures) +
                       f"): name it with tracer=... or ${TRACER_VARIABLE}")


def tracer_path(explicit: Optional[PathLike] = None) -> str:
    """The file of the tracer library that tracing uses (loading it if need be)."""
    return load_tracer(explicit).path


def _pixels(image: Any) -> Tuple[np.ndarray, int]:
    """The picture as packed rows of bytes and its number of channels."""
    pixels = real_array(image, "a picture")
    if pixels.ndim == 2:
        channels = 1
    elif pixels.ndim == 3 and 1 <= pixels.shape[2] <= 4:
        channels = pixels.shape[2]
    else:
        raise ValueError("a picture is an (h, w) array or an (h, w, c) array of c = 1 (grey), 2 (grey and alpha), "
                         f"3 (RGB) or 4 (RGBA) channels, not an array of shape {pixels.shape}")
    if pixels.shape[0] > 2**31 - 1 or pixels.shape[1] > 2**31 - 1:
        raise ValueError(f"the picture is too large ({pixels.shape[1]} x {pixels.shape[0]} pixels)")
    if pixels.dtype == np.bool_:
        # A mask: True inside, drawn dark on light as the brightness channel reads it.
        pixels = np.where(pixels, np.uint8(0), np.uint8(255))
    elif np.issubdtype(pixels.dtype, np.integer):
        if pixels.size and (pixels.min() < 0 or pixels.max() > 255):
            raise ValueError("whole-number pixels must be 0..255")
        pixels = pixels.astype(np.uint8, copy=False)
    elif np.issubdtype(pixels.dtype, np.floating):
        if pixels.size and not (np.all(np.isfinite(pixels)) and pixels.min() >= 0.0 and pixels.max() <= 1.0):
            raise ValueError("fractional pixels must be 0..1")
        pixels = np.rint(pixels.astype(np.float64) * 255.0).astype(np.uint8)
    else:
        raise TypeError(f"pixels of type {pixels.dtype} cannot be traced: give whole numbers 0..255, "
                        "fractions 0..1 or true and false")
    return np.ascontiguousarray(pixels), channels


def _options(tracer: _Tracer, threshold: Optional[float], channel: str, invert: bool, holes: bool,
             min_area: Optional[float], scale: float, offset: Sequence[float], spacing: float) -> _Options:
    options = _Options()
    tracer.OrvennaTraceDefaults(ctypes.byref(options))
    if channel not in CHANNELS:
        raise ValueError(f'unknown channel "{channel}" (known: {", ".join(CHANNELS)})')
    options.channel = CHANNELS.index(channel)
    options.invert = 1 if invert else 0
    options.holes = 1 if holes else 0
    # A negative threshold or minimum area would tell the tracer to choose one; the
    # tracer checks the other options (a TraceError of kind "bad options").
    if threshold is not None:
        options.threshold = float(threshold)
        if not 0.0 <= options.threshold <= 255.0:
            raise ValueError(f"the threshold must be between 0 and 255, not {threshold!r}")
    if min_area is not None:
        options.minArea = float(min_area)
        if not (options.minArea >= 0.0 and options.minArea != float("inf")):
            raise ValueError(f"the minimum area must be 0 or more pixels, not {min_area!r}")
    options.scale = float(scale)
    place = [float(v) for v in offset]
    if len(place) != 2:
        raise ValueError(f"an offset is 2 numbers (x, y), found {len(place)}")
    options.offsetX, options.offsetY = place
    options.spacing = float(spacing)
    return options


def _read_trace(tracer: _Tracer, handle: Optional[int]) -> Trace:
    kind = tracer.OrvennaTraceErrorKind(handle)
    if kind != 0:
        message = (tracer.OrvennaTraceErrorMessage(handle) or b"").decode("utf-8", "replace")
        if kind == _OUT_OF_MEMORY:
            raise MemoryError(message)
        raise TraceError(message, _ERROR_KINDS.get(kind, "bad picture"))
    ints = [ctypes.c_int32() for _ in range(5)]
    threshold, pixel_size = ctypes.c_double(), ctypes.c_double()
    width, height, channel, regions, holes = ints
    tracer.OrvennaTraceSummary(handle, ctypes.byref(width), ctypes.byref(height), ctypes.byref(channel),
                               ctypes.byref(threshold), ctypes.byref(pixel_size), ctypes.byref(regions),
                               ctypes.byref(holes))
    outlines = []
    for index in range(tracer.OrvennaTraceOutlineCount(handle)):
        points = np.empty((tracer.OrvennaTraceOutlineSize(handle, index), 2), dtype=np.float64)
        tracer.OrvennaTraceCopyOutline(handle, index, points.ctypes.data)
        hole = tracer.OrvennaTraceOutlineHole(handle, index)
        shift_x, shift_y = ctypes.c_double(), ctypes.c_double()
        tracer.OrvennaTraceOutlineCutShift(handle, index, ctypes.byref(shift_x), ctypes.byref(shift_y))
        outlines.append(TracedOutline(points, "hole" if tracer.OrvennaTraceOutlineKind(handle, index) == 1
                                      else "region", tracer.OrvennaTraceOutlineRegion(handle, index),
                                      None if hole < 0 else hole, tracer.OrvennaTraceOutlineInradius(handle, index),
                                      tracer.OrvennaTraceOutlineCutDepth(handle, index),
                                      (shift_x.value, shift_y.value)))
    return Trace(tuple(outlines), width.value, height.value, CHANNELS[channel.value], threshold.value,
                 pixel_size.value, regions.value, holes.value)


def trace_image(image: Union[PathLike, Any], *, threshold: Optional[float] = None, channel: str = "automatic",
                invert: bool = False, holes: bool = False, min_area: Optional[float] = None, scale: float = 1.0,
                offset: Sequence[float] = (0.0, 0.0), spacing: float = TRACE_SPACING, name: Optional[str] = None,
                tracer: Optional[PathLike] = None) -> Trace:
    """Traces a picture's silhouette, and says which outlines are holes.

    Args:
        image: the path of a PNG or JPEG file, or the pixels: an (h, w) array (grey)
            or (h, w, c) with c = 2 (grey and alpha), 3 (RGB) or 4 (RGBA), rows from
            the top; whole numbers 0..255, fractions 0..1, or true and false (a mask,
            true inside). Anything numpy turns into such an array will do.
        threshold: the level 0..255 between inside and outside; None: found by Otsu's
            method.
        channel: "automatic", "brightness" (dark inside) or "alpha" (opaque inside).
        invert: swap inside and outside.
        holes: trace each region's holes as well (else they are filled).
        min_area: in pixels: smaller specks are dropped and smaller holes filled;
            None: a disc of radius 0.04 drawing units.
        scale: 1 fits the picture's longer side into -1..1, its aspect kept.
        offset: (x, y) where the picture's centre goes.
        spacing: the distance between outline points, 0.035..1 drawing units.
        name: what messages call an array of pixels (default "the picture"); a file
            is named by its path.
        tracer: the tracer library's file (see :func:`tracer_candidates`).

    Returns a :class:`Trace`. Raises :class:`TraceError` when the picture cannot be
    traced, ValueError or TypeError for options or pixels that are not taken, and
    :class:`~orvenna.OrvennaError` when the tracer library cannot be loaded."""
    library = load_tracer(tracer)
    with library.lock:
        return _trace(library, image, threshold, channel, invert, holes, min_area, scale, offset, spacing, name)


def _trace(library: _Tracer, image: Any, threshold: Optional[float], channel: str, invert: bool, holes: bool,
           min_area: Optional[float], scale: float, offset: Sequence[float], spacing: float,
           name: Optional[str]) -> Trace:
    options = _options(library, threshold, channel, invert, holes, min_area, scale, offset, spacing)
    if isinstance(image, (str, bytes, os.PathLike)):
        handle = library.OrvennaTraceFile(_library.c_path(image), ctypes.byref(options))
    else:
        pixels, channels = _pixels(image)
        label = (name if name is not None else "the picture").encode("utf-8")
        handle = library.OrvennaTracePixels(pixels.shape[1], pixels.shape[0], channels, pixels.ctypes.data,
                                            ctypes.byref(options), label)
    try:
        return _read_trace(library, handle)
    finally:
        library.OrvennaTraceFree(handle)


def outline_from_image(image: Union[PathLike, Any], **options: Any) -> List[np.ndarray]:
    """The outlines of a picture's silhouette, as a list of (n, 2) float64 arrays of
    points (x, y) in drawing units, closed, simple and counter-clockwise, about 0.05
    apart: ready for :meth:`~orvenna.Scene.add_stroke`. The picture fits into -1..1
    with its aspect kept (or ``scale`` and ``offset`` place it).

    Each region's outline comes first, then (with ``holes=True``) the outlines of its
    holes, which are meant to be carved out (mode "subtract"). Which outline is which
    is given by :func:`trace_image`, which takes the same arguments and returns them
    with their kinds (``trace_image(...).kinds``).

        >>> outlines = orvenna.outline_from_image("cat.png")
        >>> for outline in outlines:
        ...     scene.add_stroke(outline)

    Takes the arguments of :func:`trace_image` and raises what it raises."""
    return trace_image(image, **options).points


def hole_thickness(cut_depth: float, cut_shift: Sequence[float], depth_scale: float, thickness: float,
                   tilt: Sequence[float] = (0.0, 0.0)) -> float:
    """The band (thickness) a hole's stroke needs to cut through its region, from the
    hole's ``cut_depth`` and ``cut_shift`` when the region's stroke has the given depth
    scale, thickness and tilt (x, y): thickness + abs(depth_scale) x (cut_depth +
    abs(tilt . cut_shift)). The hole's stroke keeps the region's depth scale (made
    positive, its tilt turned when it was negative) and tilt, so that it is a prism of
    its outline through the whole region."""
    return float(load_tracer().OrvennaTraceHoleThickness(
        float(cut_depth), float(cut_shift[0]), float(cut_shift[1]), float(depth_scale), float(thickness),
        float(tilt[0]), float(tilt[1])))
