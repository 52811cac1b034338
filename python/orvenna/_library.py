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
}

# Entry points of SIGNATURES that a library may lack (built without its renderer, or
# older than the extension): bound as None then.
OPTIONAL_ENTRY_POINTS = frozenset(
    {"DrawScene", "PickVertex", "CancelRunningCall", "GetCallProgress", "SetWorkLimit", "GetWorkLimit",
     "SetMemoryLimit", "GetMemoryLimit", "GetLastErrorMessage"})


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

    def check(self, what: str, cause: Optional[str] = None) -> None:
        """Raises :class:`OrvennaError` when the library's error flag is set (and clears
        it): a command failed while doing ``what``. For a command that builds surfaces,
        ``cause`` says what would make one too large, and the message names the work
        limit that refused it (or the memory that ran out)."""
        if self.TakeErrorFlag():
            reason = self.last_error_message()
            message = f"the library reported a failure while {what}: {reason}"
            if cause is not None and "memory limit" in reason:
                message += (f"; it would take more than the library's memory limit of {self.GetMemoryLimit()} MB "
                            f"(raise Scene.memory_limit, 1..1048576, or lower the resolution)")
            elif cause is not None and ("work limit" in reason or "memory" in reason):
                message += (f"; it would need more than the library's work limit of {self.GetWorkLimit()} million "
                            f"lattice nodes ({cause}), or more memory than there is (raise Scene.work_limit, "
                            f"1..2000, or lower the resolution)")
            raise OrvennaError(message)

    def last_error_message(self) -> str:
        """The library's reason for its latest flagged failure (GetLastErrorMessage),
        or "no reason given" when the library is too old to say or says nothing."""
        reason = self.GetLastErrorMessage() if self.GetLastErrorMessage is not None else None
        return reason.decode("utf-8", "replace") if reason else "no reason given"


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
