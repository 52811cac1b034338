"""Finding and loading libOrvennaDesigner, and the C types of its entry points.

The library keeps one scene for the whole process, so it is loaded once: every
:class:`~orvenna.Scene` of the process works on the same loaded copy.

The library takes one caller at a time. Each loaded library has one lock
(:attr:`Library.lock`, re-entrant): every entry point bound here holds it for the call,
and the methods of :class:`~orvenna.Scene`, its groups and strokes hold it for their
whole sequence of calls (a select, a command and the error flag's check), so a second
thread waits until the first one's method returns.
"""

from __future__ import annotations

import ctypes
import functools
import inspect
import math
import os
import sys
import threading
import types
from pathlib import Path
from typing import Any, Callable, Optional, Union

LIBRARY_VARIABLE = "ORVENNA_LIBRARY"
"""The environment variable that names the library file."""

if sys.platform == "win32":
    FILE_NAMES = ("libOrvennaDesigner.dll",)
else:
    # The SONAME first (what an installed library is found by), then the link that
    # a build folder or a development install has.
    FILE_NAMES = ("libOrvennaDesigner.so.0", "libOrvennaDesigner.so")


class OrvennaError(RuntimeError):
    """The library failed (its error flag was set) or could not be loaded."""


_F = ctypes.c_float
_I = ctypes.c_int32
_B = ctypes.c_bool
_P = ctypes.c_void_p
_S = ctypes.c_char_p

# Entry point: (result type, argument types). Arrays and out-variables are passed as
# addresses (numpy arrays' data or ctypes variables).
SIGNATURES = {
    "TakeErrorFlag": (_B, []),
    "ResetScene": (None, []),
    "AddGroup": (None, []),
    "DeleteGroup": (None, []),
    "SetGroupTransform": (None, [_F, _F, _F, _F]),
    "GetGroupTransform": (None, [_P, _P, _P, _P]),
    "GetGroupCount": (_I, []),
    "SelectGroup": (None, [_I]),
    "GetCurrentGroup": (_I, []),
    "GetTotalShapeCount": (_I, []),
    "AddStroke": (None, [_I, _P, _P, _F, _F, _F, _F]),
    "DeleteCurrentShape": (None, []),
    "GetShapeCount": (_I, []),
    "SelectShape": (None, [_I]),
    "GetCurrentShape": (_I, []),
    "GetCombineMode": (_I, []),
    "SetCombineMode": (None, [_I]),
    "GetResolution": (_I, []),
    "SetResolution": (None, [_I]),
    "BuildAll": (None, []),
    "IsBuilt": (_B, []),
    "FindShapeAt": (None, [_F, _F, _F, _I, _I, _I, _I, _P, _P]),
    "FetchStroke": (None, []),
    "GetFetchedStrokeSize": (_I, []),
    "CopyFetchedStroke": (None, [_P, _P]),
    "ClearFetchedStroke": (None, []),
    "SetStroke": (None, [_I, _P, _P]),
    "FetchSpheres": (None, [_B]),
    "GetFetchedSphereCount": (_I, []),
    "CopyFetchedSpheres": (None, [_P, _P, _P, _P]),
    "ClearFetchedSpheres": (None, []),
    "GetStrokeOrientation": (None, [_P, _P, _P, _P]),
    "GetShapeColour": (None, [_P, _P, _P]),
    "SetShapeColour": (None, [_I, _I, _I]),
    "GetDepthOffset": (_F, []),
    "SetDepthOffset": (None, [_F]),
    "GetDepthScale": (_F, []),
    "SetDepthScale": (None, [_F]),
    "GetThickness": (_F, []),
    "SetThickness": (None, [_F]),
    "GetTiltX": (_F, []),
    "SetTiltX": (None, [_F]),
    "GetTiltY": (_F, []),
    "SetTiltY": (None, [_F]),
    "GetMirrorEnabled": (_B, []),
    "SetMirrorEnabled": (None, [_B]),
    "GetMirrorPlane": (_F, []),
    "SetMirrorPlane": (None, [_F]),
    "GetMirrorAxis": (_I, []),
    "SetMirrorAxis": (None, [_I]),
    "GetReliefWidth": (_I, []),
    "GetReliefHeight": (_I, []),
    "GetReliefImage": (None, [_P]),
    "SetReliefValues": (None, [_I, _P]),
    "GetFrontRelief": (_F, []),
    "SetFrontRelief": (None, [_F]),
    "GetBackRelief": (_F, []),
    "SetBackRelief": (None, [_F]),
    "HasRelief": (_B, []),
    "GetShapeBounds": (None, [_P] * 6),
    "GetMeshBounds": (None, [_P] * 6),
    "ExportMesh1": (None, [_S, _B, _B, _S]),
    "ExportMesh2": (None, [_S, _B, _B, _S]),
    "ExportMesh3": (None, [_S, _B]),
    "ExportMesh4": (None, [_S]),
    "ExportMesh5": (None, [_S]),
    "ExportMesh6": (None, [_S]),
    "ExportMesh7": (None, [_S, _B, _S]),
    "ExportMesh8": (None, [_S]),
    "ExportMesh9": (None, [_S]),
    "ExportMesh10": (None, [_S, _B, _B, _S]),
    "DumpMeshDebug": (None, []),
    "GetProductName": (_S, []),
    "GetCompanyName": (_S, []),
    "GetContactAddress": (_S, []),
    "GetWebAddress": (_S, []),
    "FetchMesh": (None, [_B]),
    "GetFetchedVertexCount": (_I, []),
    "GetFetchedTriangleCount": (_I, []),
    "GetFetchedQuadCount": (_I, []),
    "CopyFetchedPositions": (None, [_P]),
    "CopyFetchedNormals": (None, [_P]),
    "CopyFetchedColours": (None, [_P]),
    "CopyFetchedTriangles": (None, [_P]),
    "CopyFetchedQuads": (None, [_P]),
    "ClearFetchedMesh": (None, []),
    "DrawScene": (None, [_I, _B, _B, _I, _F, _F, _F, _F]),
    "PickVertex": (_B, [_F, _F, _F, _F, _F, _F, _F, _I, _I, _F, _F, _F, _F, _I, _I, _B, _P, _P, _P]),
    "CancelRunningCall": (None, []),
    "GetCallProgress": (_F, []),
    "SetWorkLimit": (None, [_I]),
    "GetWorkLimit": (_I, []),
    "SetMemoryLimit": (None, [_I]),
    "GetMemoryLimit": (_I, []),
    "GetLastErrorMessage": (_S, []),
    "SetThreadCount": (None, [_I]),
    "GetThreadCount": (_I, []),
}

# Entry points of SIGNATURES that a library may lack (built without its renderer, or
# older than the extension): bound as None then.
OPTIONAL_ENTRY_POINTS = frozenset(
    {"DrawScene", "PickVertex", "CancelRunningCall", "GetCallProgress", "SetWorkLimit", "GetWorkLimit",
     "SetMemoryLimit", "GetMemoryLimit", "GetLastErrorMessage", "SetThreadCount", "GetThreadCount"})


# Entry points made to be called from any thread while another call runs (to cancel
# it, to read its progress): never behind the lock, or they would wait for the very
# call they are meant to reach.
UNLOCKED_ENTRY_POINTS = frozenset({"CancelRunningCall", "GetCallProgress"})


def library_candidates(explicit: Union[str, os.PathLike, None] = None) -> list:
    """The library files to try, in order: ``explicit`` when given, else the file named
    by ``$ORVENNA_LIBRARY``, else a library beside this package, else the bare file
    names, which the dynamic loader looks up on its own search path."""
    if explicit is not None and str(explicit) != "":
        return [str(explicit)]
    named = os.environ.get(LIBRARY_VARIABLE, "")
    if named:
        return [named]
    here = Path(__file__).resolve().parent
    beside = [str(here / name) for name in FILE_NAMES if (here / name).exists()]
    return beside[:1] if beside else list(FILE_NAMES)


def c_path(path: Union[str, bytes, os.PathLike]) -> bytes:
    """path as the bytes a C function takes; ValueError when it holds a NUL character
    (the C function would see only the part before it)."""
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError(f"a file name cannot hold a NUL character: {os.fsdecode(encoded)!r}")
    return encoded


def _locked_entry(entry: Any, lock: Any) -> Any:
    """entry (a ctypes function, which lets go of the interpreter's lock while the C code
    runs) called while holding lock."""

    def call(*arguments: Any) -> Any:
        with lock:
            return entry(*arguments)

    call.__name__ = entry.__name__
    return call


def bind_entry_points(target: object, dll: ctypes.CDLL, signatures: dict, path: str,
                      lock: Optional[Any] = None) -> None:
    """Sets each entry point of signatures ({name: (result, arguments)}) as an
    attribute of target, with its C types; with lock, each call holds it (but those of
    UNLOCKED_ENTRY_POINTS). Raises :class:`OrvennaError` naming path when dll lacks one
    that is not in OPTIONAL_ENTRY_POINTS (those are set to None)."""
    for name, (result, arguments) in signatures.items():
        try:
            entry = getattr(dll, name)
        except AttributeError:
            if name in OPTIONAL_ENTRY_POINTS:
                setattr(target, name, None)
                continue
            raise OrvennaError(f"{path} lacks the entry point {name}: it is not a library of this version") from None
        entry.restype = result
        entry.argtypes = arguments
        setattr(target, name, entry if lock is None or name in UNLOCKED_ENTRY_POINTS else _locked_entry(entry, lock))


def serialised(lock_of: Callable[[Any], Any]) -> Callable[[type], type]:
    """A class decorator: every method and property defined in the class body (but
    ``__init__``) holds ``lock_of(self)`` while it runs, so that a sequence of library
    calls cannot interleave with another thread's."""

    def wrap(function: Callable) -> Callable:
        @functools.wraps(function)
        def locked(self: Any, *arguments: Any, **keywords: Any) -> Any:
            with lock_of(self):
                return function(self, *arguments, **keywords)

        return locked

    def decorate(cls: type) -> type:
        for name, member in list(vars(cls).items()):
            if name == "__init__":
                continue
            if isinstance(member, property):
                setattr(cls, name, property(*(wrap(f) if f is not None else None
                                              for f in (member.fget, member.fset, member.fdel)),
                                            doc=member.__doc__))
            elif inspect.isfunction(member):
                setattr(cls, name, wrap(member))
        return cls

    return decorate


class Library:
    """The loaded library: its entry points as attributes, with their C types set,
    each called while holding :attr:`lock`."""

    def __init__(self, path: str):
        self.path = path
        self.lock = threading.RLock()
        """Held by every call into this library (re-entrant: a method holds it across
        the calls it makes)."""
        self._dll = ctypes.CDLL(path)
        bind_entry_points(self, self._dll, SIGNATURES, path, self.lock)
        self.unlocked = types.SimpleNamespace()
        """The same entry points without the lock, for a thread that works on behalf of
        one that holds it (the build's worker thread, while the caller waits)."""
        bind_entry_points(self.unlocked, self._dll, SIGNATURES, path)

    def check(self, what: str, cause: Optional[str] = None, refused: Optional[str] = None) -> None:
        """Raises :class:`OrvennaError` when the library's error flag is set (and clears
        it): a command failed while doing ``what``. For a command that builds surfaces,
        ``cause`` says what would make one too large, and the message names the work
        limit that refused it (or the memory that ran out) and the stroke that makes
        the largest lattice (:meth:`largest_stroke_note`), or ``refused``, the stroke
        being added, when that is given."""
        if self.TakeErrorFlag():
            reason = self.last_error_message()
            if "work limit" in reason:
                reason += refused if refused is not None else self.largest_stroke_note()
            message = f"the library reported a failure while {what}: {reason}"
            if cause is not None and "memory limit" in reason:
                message += (f"; it would take more than the library's memory limit of {self.GetMemoryLimit()} MB "
                            f"(raise Scene.memory_limit, 1..1048576, or lower the resolution)")
            elif cause is not None and ("work limit" in reason or "memory" in reason):
                message += (f"; it would need more than the library's work limit of {self.GetWorkLimit()} million "
                            f"lattice nodes ({cause}), or more memory than there is (raise Scene.work_limit, "
                            f"1..2000, or lower the resolution)")
            raise OrvennaError(message)

    def largest_stroke_note(self) -> str:
        """Which stroke makes the largest lattice and the setting that makes it large,
        as the hosts say it after a work-limit refusal: a stroke is built over the box
        of the model before it and its own; a later stroke counts when it grows that
        box by more than a quarter; the first stroke whose own surface cannot be built
        is named as such. Strokes are numbered from 1 in groups numbered from 0. The
        current group and stroke are selected again afterwards."""
        current_group = self.GetCurrentGroup()
        largest = None
        largest_count = -1.0
        for g in range(self.GetGroupCount()):
            self.SelectGroup(g)
            current = self.GetCurrentShape()
            resolution = self.GetResolution()
            model_lo, model_hi = [math.inf] * 3, [-math.inf] * 3
            model_count = 0.0
            for s in range(1, self.GetShapeCount() + 1):
                self.SelectShape(s)
                depth_scale, thickness = self.GetDepthScale(), self.GetThickness()
                bounds = [ctypes.c_float() for _ in range(6)]
                self.GetShapeBounds(*(ctypes.byref(b) for b in bounds))
                lo, hi = [b.value for b in bounds[:3]], [b.value for b in bounds[3:]]
                if self.TakeErrorFlag() or not lo[0] <= hi[0]:
                    largest = (g, s, resolution, None)
                    break
                # The first stroke makes the box deep when it is deeper than wide; a later one
                # when it reaches past the box's depth.
                extent = [float(h) - float(l) for l, h in zip(lo, hi)]
                deepened = (extent[2] > max(extent[0], extent[1]) if s == 1
                            else lo[2] < model_lo[2] or hi[2] > model_hi[2])
                nodes = []
                for a in range(3):
                    model_lo[a], model_hi[a] = min(model_lo[a], lo[a]), max(model_hi[a], hi[a])
                    nodes.append(math.floor((model_hi[a] - model_lo[a]) * resolution) + 2.0)
                count = nodes[0] * nodes[1] * nodes[2]
                if (s == 1 or count > 1.25 * model_count) and count > largest_count:
                    largest_count = count
                    largest = (g, s, resolution, (nodes, extent, deepened, depth_scale, thickness))
                model_count = count
            self.SelectShape(current)
            if largest is not None and largest[3] is None:
                break
        self.SelectGroup(current_group)
        self.TakeErrorFlag()
        if largest is None:
            return ""
        g, s, resolution, lattice = largest
        which = f"stroke {s} of group {g}"
        if lattice is None:
            return f"; {which} cannot be built at resolution {resolution}: its outline is too large for the resolution"
        nodes, extent, deepened, depth_scale, thickness = lattice
        text = (f"; the largest lattice is {which}'s (with the model before it), {_short(nodes[0])} x "
                f"{_short(nodes[1])} x {_short(nodes[2])} nodes at resolution {resolution}: ")
        if deepened and (abs(depth_scale) > 1.0 or thickness > 0.0):
            return text + (f"its depth scale {_short(depth_scale)} and thickness {_short(thickness)} make it deep "
                           f"({_short(extent[2])})")
        return text + (f"its size {_short(extent[0])} x {_short(extent[1])} x {_short(extent[2])} at the resolution "
                       "makes it large")

    def last_error_message(self) -> str:
        """The library's reason for its latest flagged failure (GetLastErrorMessage),
        or "no reason given" when the library is too old to say or says nothing."""
        reason = self.GetLastErrorMessage() if self.GetLastErrorMessage is not None else None
        return reason.decode("utf-8", "replace") if reason else "no reason given"


def _short(value: float) -> str:
    """value with at most 3 decimals, its trailing zeros dropped, as the hosts write it."""
    text = f"{value:.3f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


_loaded: Optional[Library] = None
_loading = threading.Lock()  # two threads loading at once load one library


def load_library(explicit: Union[str, os.PathLike, None] = None) -> Library:
    """The process's library, loaded on first use (see :func:`library_candidates`).
    Asking for another file once one is loaded raises :class:`OrvennaError`: the
    process holds one library and so one scene."""
    with _loading:
        return _load_library(explicit)


def _load_library(explicit: Union[str, os.PathLike, None]) -> Library:
    global _loaded
    candidates = library_candidates(explicit)
    if _loaded is not None:
        if explicit is not None and os.path.realpath(str(explicit)) != os.path.realpath(_loaded.path):
            raise OrvennaError(f"the library {_loaded.path} is already loaded in this process; "
                               f"cannot load {explicit} beside it")
        return _loaded
    failures = []
    for path in candidates:
        try:
            _loaded = Library(path)
            return _loaded
        except OSError as error:
            failures.append(str(error))
    raise OrvennaError("cannot load the Orvenna Designer library (" + "; ".join(failures) +
                       f"): name it with Scene(library=...) or ${LIBRARY_VARIABLE}")
