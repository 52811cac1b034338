"""The scene of the loaded library, its groups and its strokes."""

# Annotations are evaluated (no `from __future__ import annotations`), so that help()
# shows the types themselves: the Literal modes, formats and units.

import ctypes
import math
import os
import threading
import weakref
from pathlib import Path
from typing import Any, Callable, Dict, List, Literal, Optional, Sequence, Tuple, Union

import numpy as np

from ._library import Library, OrvennaError, c_path, load_library, serialised
from ._paths import check_output_folder
from .mesh import Bounds, Mesh, Spheres, bounds_or_none
from .shapes import (AXES, COMBINE_MODES, CombineMode, Dab, Mirror, Orientation, Relief, orientation_quaternion,
                     outline_array, paint_relief_cells, real_array)

PathLike = Union[str, os.PathLike]
# The export formats (the file extensions without the dot) and 3MF's units.
ExportFormat = Literal["obj", "ply", "stl", "off", "wrl", "glb", "dae", "x3d", "dxf", "3mf"]
Unit = Literal["micron", "millimeter", "centimeter", "inch", "foot", "meter"]
MirrorSetting = Union[None, str, Mirror, Dict[str, Any]]
ReliefSetting = Union[None, Relief, Dict[str, Any], np.ndarray]

_open_scene: Optional["weakref.ReferenceType[Scene]"] = None
_opening = threading.Lock()  # two threads opening scenes at once: one of them opens


def _finite(value: Any, name: str) -> float:
    number = float(value)
    if not math.isfinite(float(np.float32(number))):
        raise ValueError(f"{name} must be a finite number (as a 32-bit float), not {value!r}")
    return number


def _floats(count: int) -> List[ctypes.c_float]:
    return [ctypes.c_float() for _ in range(count)]


def _addresses(values: Sequence[Any]) -> List[Any]:
    return [ctypes.byref(v) for v in values]


def _address(array: np.ndarray) -> int:
    """The address of the array's data; the caller keeps the array alive for the call."""
    return array.ctypes.data


def _join_uninterrupted(worker: threading.Thread) -> None:
    """Waits for the thread to end, through further Ctrl+C presses: the library's
    call must be over before anything else calls it."""
    while worker.is_alive():
        try:
            worker.join()
        except KeyboardInterrupt:
            pass


def _columns(outline: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """The x and y coordinates of an (n, 2) outline as two contiguous float32 arrays."""
    return np.ascontiguousarray(outline[:, 0]), np.ascontiguousarray(outline[:, 1])


# The exporters by file extension: the command number and its options in argument
# order, each (name, kind, default); kinds are "flag" and "text".
_EXPORTERS: Dict[str, Tuple[int, Tuple[Tuple[str, str, Any], ...]]] = {
    ".obj": (1, (("normals", "flag", False), ("colours", "flag", False), ("name", "text", ""))),
    ".ply": (2, (("binary", "flag", False), ("normals", "flag", False), ("comment", "text", ""))),
    ".stl": (3, (("binary", "flag", False),)),
    ".off": (4, ()),
    ".wrl": (5, ()),
    ".glb": (6, ()),
    ".dae": (7, (("z_up", "flag", False), ("author", "text", ""))),
    ".x3d": (8, ()),
    ".dxf": (9, ()),
    ".3mf": (10, (("colours", "flag", False), ("on_plate", "flag", False), ("unit", "text", "millimeter"))),
}


@serialised(lambda scene: scene._lib.lock)
class Scene:
    """The library's scene: one or more groups (independent objects), each with the
    history of the strokes that built it.

    The library holds one scene per process, so one Scene may be open at a time;
    :meth:`close` (or leaving a ``with`` block) releases it for the next. A new Scene
    starts from the library's empty scene (one group, no strokes).

    Args:
        library: the library file to load; else ``$ORVENNA_LIBRARY``, else a library
            beside this package, else the one the dynamic loader finds. Ignored when
            the process has loaded the library already (another file is an error).

    Every method raises :class:`OrvennaError` when the library reports a failure, and
    ValueError or TypeError for arguments the library would refuse.

    The library's random generator, which its triangulation of outlines draws from,
    is never reset: it runs on across every stroke of the process, also across
    scenes. A sketch therefore gives exactly the mesh ``orvenna`` makes of it when it
    is the first thing built in its process; built after other strokes, its surfaces
    may be triangulated differently (as valid, not the same numbers).

    Threads may share a Scene: the library takes one caller at a time, so every
    method of the scene, its groups and its strokes holds the loaded library's lock
    while it runs and a second thread waits for the first one's call to end (a long
    :meth:`build` makes the others wait as long).
    """

    def __init__(self, library: Optional[PathLike] = None):
        global _open_scene
        with _opening:
            other = _open_scene() if _open_scene is not None else None
            if other is not None and not other._closed:
                raise OrvennaError("a Scene is already open in this process (the library holds one scene): "
                                   "close it first")
            self._lib: Library = load_library(library)
            with self._lib.lock:
                self._closed = False
                self._lib.TakeErrorFlag()  # start from a clear flag
                self._groups: List[Group] = []
                self.reset()
            _open_scene = weakref.ref(self)

    # ---- life
    def close(self) -> None:
        """Empties the library's scene and lets another Scene open. The groups and
        strokes of this one can no longer be used."""
        if not self._closed:
            self._lib.ResetScene()
            self._groups = []
            self._closed = True

    def __enter__(self) -> "Scene":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    @property
    def work_limit(self) -> int:
        """The library's work limit, in millions of lattice nodes (32 at load): a stroke,
        build or query whose surface would need more is refused with
        :class:`OrvennaError`. Set 1..2000; it holds for the process."""
        lib = self._library()
        return int(lib.GetWorkLimit())

    @work_limit.setter
    def work_limit(self, value: int) -> None:
        if isinstance(value, bool) or int(value) != value or not 1 <= int(value) <= 2000:
            raise ValueError(f"a work limit is a whole number 1..2000 (millions of lattice nodes), not {value!r}")
        lib = self._library()
        lib.SetWorkLimit(int(value))
        lib.check("setting the work limit")

    @property
    def memory_limit(self) -> int:
        """The library's memory limit, in megabytes (1024 at load): a stroke, build or
        query that would take the library past it (what the scene holds plus what the
        call adds, estimated before it allocates) is refused with :class:`OrvennaError`
        (the scene as before). Set 1..1048576; it
        holds for the process. ``None`` when the library is too old to have one."""
        lib = self._library()
        if lib.GetMemoryLimit is None:
            return None
        return int(lib.GetMemoryLimit())

    @memory_limit.setter
    def memory_limit(self, value: int) -> None:
        if isinstance(value, bool) or int(value) != value or not 1 <= int(value) <= 1048576:
            raise ValueError(f"a memory limit is a whole number 1..1048576 (megabytes), not {value!r}")
        lib = self._library()
        if lib.SetMemoryLimit is None:
            raise OrvennaError(f"the library {lib.path} has no memory limit (it is older than SetMemoryLimit)")
        lib.SetMemoryLimit(int(value))
        lib.check("setting the memory limit")

    @property
    def library_path(self) -> str:
        """The file the library was loaded from."""
        return self._lib.path

    @property
    def product_info(self) -> Dict[str, str]:
        """The library's product name, company, contact and web addresses."""
        lib = self._lib
        return {
            "product": lib.GetProductName().decode(),
            "company": lib.GetCompanyName().decode(),
            "contact": lib.GetContactAddress().decode(),
            "web": lib.GetWebAddress().decode(),
        }

    def _library(self) -> Library:
        if self._closed:
            raise OrvennaError("the scene was closed")
        return self._lib

    # ---- groups
    def reset(self) -> None:
        """Back to one empty group (offset 0, scale 1); earlier groups and strokes are
        gone."""
        lib = self._library()
        lib.ResetScene()
        lib.check("resetting the scene")
        self._groups = [Group(self)]
        self._current = self._groups[0]

    @property
    def groups(self) -> Tuple["Group", ...]:
        """The groups in creation order."""
        self._library()
        return tuple(self._groups)

    @property
    def current_group(self) -> "Group":
        """The group that :meth:`add_stroke` adds to: the latest added group, or the one
        set here."""
        self._library()
        return self._current

    @current_group.setter
    def current_group(self, group: "Group") -> None:
        group._select()
        self._current = group

    def add_group(self, offset: Optional[Sequence[float]] = None, scale: Optional[float] = None) -> "Group":
        """Appends an empty group, placed at ``offset`` (x, y, z) and scaled by ``scale``
        (vertices at p * scale + offset), and makes it current."""
        lib = self._library()
        lib.AddGroup()
        lib.check("adding a group")
        group = Group(self)
        self._groups.append(group)
        self._current = group
        if offset is not None:
            group.offset = offset
        if scale is not None:
            group.scale = scale
        return group

    @property
    def strokes(self) -> Tuple["Stroke", ...]:
        """Every stroke, group by group, each group's oldest first."""
        return tuple(s for g in self.groups for s in g._strokes)

    def add_stroke(self, points: Any, orientation: Orientation = "front", mode: CombineMode = "union",
                   colour: Optional[Sequence[int]] = None, depth_offset: Optional[float] = None,
                   depth_scale: Optional[float] = None, tilt: Optional[Sequence[float]] = None,
                   thickness: Optional[float] = None, mirror: MirrorSetting = None,
                   relief: ReliefSetting = None, position: Optional[int] = None) -> "Stroke":
        """Adds a stroke to the current group; the arguments are those of
        :meth:`Group.add_stroke`."""
        return self.current_group.add_stroke(points, orientation=orientation, mode=mode, colour=colour,
                                             depth_offset=depth_offset, depth_scale=depth_scale, tilt=tilt,
                                             thickness=thickness, mirror=mirror, relief=relief,
                                             position=position)

    # ---- building and the mesh
    def build(self, progress: Optional[Callable[[float], Any]] = None) -> None:
        """Builds the final surface of every group (differences and intersections
        carved). Without it the previews are shown and exported.

        Args:
            progress: called on this thread with the fraction done (0..1, never
                decreasing) about ten times a second while the library builds, and
                with 1.0 when it is done.

        Ctrl+C (KeyboardInterrupt) or an exception raised by ``progress`` cancels the
        library's build, which leaves the scene as it was before (the previews), and
        is raised once the library has stopped (within some 50 ms)."""
        lib = self._library()
        # The library builds on a thread of its own so that this one stays free to
        # report the progress and to take Ctrl+C: Python raises KeyboardInterrupt in
        # the main thread only between its own steps, never inside a foreign call. This
        # thread holds the library's lock meanwhile (the method is serialised), so the
        # worker calls the entry point without it.
        done = threading.Event()
        worker = threading.Thread(target=lambda: (lib.unlocked.BuildAll(), done.set()), name="orvenna build",
                                  daemon=True)
        worker.start()
        try:
            while not done.wait(0.1):
                fraction = float(lib.GetCallProgress()) if progress is not None else 0.0
                # The library may say 1.0 before BuildAll has returned; 1.0 is reported
                # once, when the build is done.
                if progress is not None and fraction < 1.0:
                    progress(fraction)
        except BaseException:
            lib.CancelRunningCall()
            _join_uninterrupted(worker)
            lib.TakeErrorFlag()
            raise
        _join_uninterrupted(worker)
        lib.check("building the final surfaces", "a surface is too large for its resolution")
        if progress is not None:
            progress(1.0)

    @property
    def is_built(self) -> bool:
        """Whether every group's final surface is built."""
        lib = self._library()
        built = bool(lib.IsBuilt())
        lib.check("asking whether the scene is built")
        return built

    def mesh(self, final: bool = False, group: Optional["Group"] = None) -> Mesh:
        """The gathered mesh of every group (or of ``group`` only), in scene
        coordinates. With ``final`` the final surfaces are built first; otherwise the
        surfaces are taken as they stand (the previews, unless built)."""
        if final:
            self.build()
        lib = self._library()
        if group is not None:
            group._select()
        lib.FetchMesh(group is None)
        try:
            lib.check("gathering the mesh", "a surface is too large for its resolution")
            v = lib.GetFetchedVertexCount()
            t = lib.GetFetchedTriangleCount()
            q = lib.GetFetchedQuadCount()
            vertices = np.zeros((v, 3), np.float32)
            normals = np.zeros((v, 3), np.float32)
            colours = np.zeros((v, 3), np.int32)
            faces = np.zeros((t, 3), np.int32)
            quads = np.zeros((q, 4), np.int32)
            lib.CopyFetchedPositions(_address(vertices))
            lib.CopyFetchedNormals(_address(normals))
            lib.CopyFetchedColours(_address(colours))
            lib.CopyFetchedTriangles(_address(faces))
            lib.CopyFetchedQuads(_address(quads))
            lib.check("copying the mesh")
        finally:
            lib.ClearFetchedMesh()
        return Mesh(vertices, faces, quads, colours.astype(np.uint8), normals)

    def bounds(self, final: bool = False, group: Optional["Group"] = None) -> Optional[Bounds]:
        """The box of :meth:`mesh` (the same arguments), as the library computes it;
        None when the mesh is empty."""
        self.mesh(final=final, group=group)
        lib = self._library()
        out = _floats(6)
        lib.GetMeshBounds(*_addresses(out))
        lib.check("reading the mesh bounds")
        return bounds_or_none(tuple(v.value for v in out))

    def export(self, path: PathLike, final: bool = False, *, format: Optional[ExportFormat] = None,
               normals: Optional[bool] = None, colours: Optional[bool] = None, name: Optional[str] = None,
               binary: Optional[bool] = None, comment: Optional[str] = None, z_up: Optional[bool] = None,
               author: Optional[str] = None, on_plate: Optional[bool] = None,
               unit: Optional[Unit] = None) -> None:
        """Writes the mesh of every group to ``path``, in the format of its extension
        (or ``format``, an extension without the dot, whatever the file is called):

        ======  ===============================  ==============================
        .obj    Wavefront OBJ                    normals, colours, name
        .ply    PLY                              binary, normals, comment
        .stl    STL, z up                        binary
        .off    OFF
        .wrl    VRML97
        .glb    glTF 2.0 binary
        .dae    COLLADA 1.4.1                    z_up, author
        .x3d    X3D 3.3, XML encoding
        .dxf    DXF R12, z up
        .3mf    3MF, z up                        colours, on_plate, unit
        ======  ===============================  ==============================

        Flags are booleans (default False), texts are strings; ``unit`` is one of
        micron, millimeter (default), centimeter, inch, foot, meter. An option the
        format does not have raises TypeError. With ``final`` the final surfaces are
        built first. A folder that does not exist raises
        :class:`~orvenna.OutputFolderError` (a NotADirectoryError); a file that cannot
        be written raises :class:`OrvennaError` and leaves an existing file as it
        was."""
        given = {"normals": normals, "colours": colours, "name": name, "binary": binary, "comment": comment,
                 "z_up": z_up, "author": author, "on_plate": on_plate, "unit": unit}
        options = {key: value for key, value in given.items() if value is not None}
        extension = "." + format.lower() if format is not None else Path(path).suffix.lower()
        if extension not in _EXPORTERS:
            if format is not None:
                raise ValueError(f'unknown format "{format}": use one of '
                                 f'{", ".join(e[1:] for e in _EXPORTERS)}')
            raise ValueError(f'cannot tell the format of "{path}": use one of {", ".join(_EXPORTERS)}')
        check_output_folder(path)
        number, specs = _EXPORTERS[extension]
        known = {key for key, _, _ in specs}
        unknown = sorted(set(options) - known)
        if unknown:
            raise TypeError(f"export to {extension} takes the options {', '.join(sorted(known)) or 'none'}, "
                            f"not {', '.join(unknown)}")
        arguments: List[Any] = [c_path(os.fspath(path))]
        for key, kind, default in specs:
            value = options.get(key, default)
            if kind == "flag":
                if not isinstance(value, (bool, np.bool_)):
                    raise TypeError(f"the export option {key} is True or False, not {value!r}")
                arguments.append(bool(value))
            else:
                if not isinstance(value, str):
                    raise TypeError(f"the export option {key} is a text, not {value!r}")
                arguments.append(value.encode())
        if final:
            self.build()
        lib = self._library()
        getattr(lib, f"ExportMesh{number}")(*arguments)
        lib.check(f"writing {os.fspath(path)}", "a surface is too large for its resolution")

    def spheres(self, group: Optional["Group"] = None) -> Spheres:
        """The skeleton spheres of every group (or of ``group``), in each group's own
        frame."""
        lib = self._library()
        if group is not None:
            group._select()
        lib.FetchSpheres(group is None)
        try:
            lib.check("collecting the spheres")
            n = lib.GetFetchedSphereCount()
            columns = [np.zeros(n, np.float32) for _ in range(4)]
            lib.CopyFetchedSpheres(*(_address(c) for c in columns))
        finally:
            lib.ClearFetchedSpheres()
        return Spheres(np.stack(columns[:3], axis=1), columns[3])

    def find_stroke_at(self, point: Sequence[float], skip: Optional["Stroke"] = None,
                       stop: Optional["Stroke"] = None) -> Optional["Stroke"]:
        """The stroke whose boxes hold ``point`` (x, y, z in scene coordinates): the
        latest of its group's that do, in the first group that has one; ``skip`` is
        passed over; in ``stop``'s group the search ends at ``stop`` when it holds the
        point. None when no stroke does."""
        x, y, z = (_finite(v, "a point's coordinate") for v in point)
        skip_group, skip_shape = (skip.group.index, skip.index) if skip is not None else (-1, -1)
        first_group, stop_shape = (stop.group.index, stop.index) if stop is not None else (-1, -1)
        lib = self._library()
        found_group, found_shape = ctypes.c_int32(-1), ctypes.c_int32(-1)
        lib.FindShapeAt(x, y, z, skip_group, skip_shape, first_group, stop_shape, ctypes.byref(found_group),
                        ctypes.byref(found_shape))
        lib.check("finding the stroke at a point")
        if found_group.value < 0 or found_shape.value < 0:
            return None
        return self._groups[found_group.value]._strokes[found_shape.value]

    def dump_triangles(self) -> None:
        """Writes the gathered triangles to the library's triangle dump file (su.txt in
        $TMPDIR or /tmp)."""
        lib = self._library()
        lib.DumpMeshDebug()
        lib.check("writing the triangle dump")

    # ---- sketch files
    def load_sketch(self, path: PathLike) -> None:
        """Replaces the scene by the sketch file at ``path`` (the JSON format of
        ``orvenna``), built as ``orvenna`` builds it: the same strokes, settings and
        order, so the same mesh. The whole file is checked first; a file that is not a
        sketch raises :class:`~orvenna.SketchError` naming the place."""
        from .sketch import build_sketch, read_sketch

        build_sketch(self, read_sketch(path))

    def save_sketch(self, path: PathLike) -> None:
        """Writes the scene as a sketch file that ``orvenna`` and :meth:`load_sketch`
        read back into the same scene. Raises ValueError for what a sketch file cannot
        hold (groups of different resolutions, relief painted from cells rather than
        dabs)."""
        from .sketch import write_sketch

        write_sketch(self, path)

    def __repr__(self) -> str:
        if self._closed:
            return "<orvenna.Scene closed>"
        return f"<orvenna.Scene {len(self._groups)} groups, {len(self.strokes)} strokes>"


@serialised(lambda group: group.scene._lib.lock)
class Group:
    """One independent object of a scene, with its placement and its strokes. Made by
    the scene (:meth:`Scene.add_group`); unusable once deleted."""

    def __init__(self, scene: Scene):
        self.scene = scene
        self._strokes: List[Stroke] = []
        self._pending_resolution: Optional[int] = None

    @property
    def index(self) -> int:
        """0-based position among the scene's groups."""
        self.scene._library()
        try:
            return self.scene._groups.index(self)
        except ValueError:
            raise OrvennaError("the group was deleted") from None

    def _select(self) -> Library:
        lib = self.scene._library()
        lib.SelectGroup(self.index)
        return lib

    @property
    def strokes(self) -> Tuple["Stroke", ...]:
        """The history, oldest stroke first."""
        self.index
        return tuple(self._strokes)

    def _transform(self) -> Tuple[Tuple[float, float, float], float]:
        lib = self._select()
        out = _floats(4)
        lib.GetGroupTransform(*_addresses(out))
        lib.check("reading a group's transform")
        return (out[0].value, out[1].value, out[2].value), out[3].value

    @property
    def offset(self) -> Tuple[float, float, float]:
        """Translation (x, y, z) of the group's vertices, applied after the scale."""
        return self._transform()[0]

    @offset.setter
    def offset(self, value: Sequence[float]) -> None:
        x, y, z = (_finite(v, "an offset") for v in value)
        scale = self._transform()[1]
        lib = self._select()
        lib.SetGroupTransform(x, y, z, scale)
        lib.check("setting a group's offset")

    @property
    def scale(self) -> float:
        """Uniform scale of the group's vertices about the origin (> 0)."""
        return self._transform()[1]

    @scale.setter
    def scale(self, value: float) -> None:
        s = _finite(value, "a scale")
        if not s > 0.0:
            raise ValueError(f"a group's scale must be greater than 0, not {value!r}")
        offset = self._transform()[0]
        lib = self._select()
        lib.SetGroupTransform(offset[0], offset[1], offset[2], s)
        lib.check("setting a group's scale")

    @property
    def resolution(self) -> int:
        """Lattice cells per unit length of the group's surfaces, 1..1000 (40 by
        default). Set on a group without strokes, it applies from its first stroke."""
        if not self._strokes:
            return self._pending_resolution or 40
        lib = self._select()
        value = lib.GetResolution()
        lib.check("reading the resolution")
        return int(value)

    @resolution.setter
    def resolution(self, value: int) -> None:
        if isinstance(value, bool) or int(value) != value or not 1 <= int(value) <= 1000:
            raise ValueError(f"a resolution is a whole number 1..1000, not {value!r}")
        if not self._strokes:
            self.index
            self._pending_resolution = int(value)
            return
        lib = self._select()
        lib.SetResolution(int(value))
        lib.check("setting the resolution")

    def add_stroke(self, points: Any, orientation: Orientation = "front", mode: CombineMode = "union",
                   colour: Optional[Sequence[int]] = None, depth_offset: Optional[float] = None,
                   depth_scale: Optional[float] = None, tilt: Optional[Sequence[float]] = None,
                   thickness: Optional[float] = None, mirror: MirrorSetting = None,
                   relief: ReliefSetting = None, position: Optional[int] = None) -> "Stroke":
        """Adds a stroke: a closed outline that the library inflates into a rounded
        solid and joins to what the group held before it.

        Args:
            points: (n, 2) array of the outline's points (x, y), n >= 3, in drawing
                order (closed implicitly); see :func:`~orvenna.circle` and
                :func:`~orvenna.ellipse`.
            orientation: the view it was drawn under, a unit quaternion (w, x, y, z)
                (made one when it is not) or a view name (front, back, left, right,
                top, bottom).
            mode: how it joins the strokes before it: "union", "intersection",
                "subtract" (carved out of them) or "subtract-from".
            colour: (red, green, blue), whole numbers 0..255; by default the colour of
                the stroke before it (204, 204, 204 for the first).
            depth_offset: shift along the view axis; by default the stroke before's.
            depth_scale: stretch along the view axis, not 0 (default 1).
            tilt: (x, y) slope of the depth across the outline (default (0, 0)).
            thickness: half-width of a flat band between the halves, >= 0.
            mirror: its mirror twin: an axis name, a :class:`Mirror` or a dict of its
                fields.
            relief: a :class:`Relief` (factors and dabs) or a dict of its fields, or an
                (h, w) array of relief cells (see :attr:`Stroke.relief`).
            position: 0-based history position to insert at (default: the end); the
                strokes after it then contain the new one too.

        Raises ValueError for arguments out of range and :class:`OrvennaError` when the
        library makes no solid of the outline (too small, too few distinct points)."""
        outline = outline_array(points)
        quaternion = orientation_quaternion(orientation)
        if mode not in COMBINE_MODES:
            raise ValueError(f'unknown combine mode "{mode}" (known modes: {", ".join(COMBINE_MODES)})')
        count = len(self._strokes)
        at = count if position is None else int(position)
        if not 0 <= at <= count:
            raise ValueError(f"a stroke position in this group is 0..{count}, not {position!r}")
        xs, ys = _columns(outline)
        lib = self._select()
        lib.SelectShape(at)
        lib.AddStroke(len(outline), _address(xs), _address(ys), *quaternion)
        size = outline.max(axis=0) - outline.min(axis=0) if len(outline) else (0.0, 0.0)
        lib.check("adding the stroke", "the outline is too large for the resolution",
                  refused=f"; stroke {at + 1} of group {self.index}: its outline, {float(size[0]):.2f} x "
                          f"{float(size[1]):.2f}, is too large for the resolution {lib.GetResolution()}")
        if lib.GetShapeCount() != count + 1:
            raise OrvennaError("the library made no solid of this outline (it needs at least 3 points about "
                               "0.0316 or more apart that enclose an area)")
        stroke = Stroke(self, orientation)
        self._strokes.insert(at, stroke)
        if count == 0 and self._pending_resolution is not None:
            self.resolution = self._pending_resolution
            self._pending_resolution = None
        stroke.mode = mode
        if colour is not None:
            stroke.colour = colour
        if depth_offset is not None:
            stroke.depth_offset = depth_offset
        if depth_scale is not None:
            stroke.depth_scale = depth_scale
        if tilt is not None:
            stroke.tilt = tilt
        if thickness is not None:
            stroke.thickness = thickness
        if mirror is not None:
            stroke.mirror = mirror
        if relief is not None:
            stroke._apply_relief(relief)
        return stroke

    def mesh(self, final: bool = False) -> Mesh:
        """The gathered mesh of this group alone (see :meth:`Scene.mesh`)."""
        return self.scene.mesh(final=final, group=self)

    def spheres(self) -> Spheres:
        """The skeleton spheres of this group, in its own frame."""
        return self.scene.spheres(group=self)

    def delete(self) -> None:
        """Deletes the group with its strokes. Deleting the only group leaves a new
        empty one."""
        lib = self._select()
        at = self.index
        lib.DeleteGroup()
        lib.check("deleting a group")
        groups = self.scene._groups
        del groups[at]
        if not groups:
            groups.append(Group(self.scene))
        if self.scene._current is self:
            self.scene._current = groups[max(at - 1, 0)]

    def __repr__(self) -> str:
        try:
            return f"<orvenna.Group {self.index}: {len(self._strokes)} strokes>"
        except OrvennaError:
            return "<orvenna.Group deleted>"


@serialised(lambda stroke: stroke.group.scene._lib.lock)
class Stroke:
    """One stroke of a group's history, with its parameters as properties. Made by
    :meth:`Group.add_stroke`; unusable once deleted. Reading or setting a property
    talks to the library each time."""

    def __init__(self, group: Group, orientation: Orientation):
        self.group = group
        # As given (a view name or four numbers), so that a sketch file written from the
        # scene makes the same unit quaternion of it again.
        self._orientation_given: Union[str, Tuple[float, ...]] = (
            orientation if isinstance(orientation, str) else tuple(float(v) for v in orientation))
        self._dabs: Optional[Tuple[Dab, ...]] = ()  # None once painted from cells

    @property
    def index(self) -> int:
        """0-based position in its group's history."""
        self.group.index
        try:
            return self.group._strokes.index(self)
        except ValueError:
            raise OrvennaError("the stroke was deleted") from None

    def _select(self) -> Library:
        at = self.index
        lib = self.group._select()
        lib.SelectShape(at + 1)
        return lib

    def _get(self, command: str, what: str) -> Any:
        lib = self._select()
        value = getattr(lib, command)()
        lib.check(f"reading the {what}")
        return value

    def _set(self, command: str, what: str, *values: Any) -> None:
        lib = self._select()
        getattr(lib, command)(*values)
        lib.check(f"setting the {what}")

    # ---- the outline and the view
    @property
    def outline(self) -> np.ndarray:
        """(n, 2) float32 points of the outline (points that were not finite dropped).
        Set to redraw it: the relief raster is resized, painted relief resampled."""
        lib = self._select()
        lib.FetchStroke()
        try:
            lib.check("fetching the outline")
            n = lib.GetFetchedStrokeSize()
            xs, ys = np.zeros(n, np.float32), np.zeros(n, np.float32)
            lib.CopyFetchedStroke(_address(xs), _address(ys))
        finally:
            lib.ClearFetchedStroke()
        return np.stack([xs, ys], axis=1)

    @outline.setter
    def outline(self, points: Any) -> None:
        outline = outline_array(points)
        had_relief = self.has_relief
        xs, ys = _columns(outline)
        lib = self._select()
        lib.SetStroke(len(outline), _address(xs), _address(ys))
        lib.check("redrawing the outline", "the outline is too large for the resolution")
        if had_relief:
            self._dabs = None  # resampled onto the new raster: no longer the dabs' sum

    @property
    def orientation(self) -> Tuple[float, float, float, float]:
        """The view orientation (w, x, y, z) it was drawn under, as the library holds it."""
        lib = self._select()
        out = _floats(4)
        lib.GetStrokeOrientation(*_addresses(out))
        lib.check("reading the orientation")
        return tuple(v.value for v in out)  # type: ignore[return-value]

    # ---- how it joins, colour, placement
    @property
    def mode(self) -> str:
        """How it joins the strokes before it: union, intersection, subtract,
        subtract-from."""
        return COMBINE_MODES[self._get("GetCombineMode", "combine mode")]

    @mode.setter
    def mode(self, value: str) -> None:
        if value not in COMBINE_MODES:
            raise ValueError(f'unknown combine mode "{value}" (known modes: {", ".join(COMBINE_MODES)})')
        self._set("SetCombineMode", "combine mode", COMBINE_MODES.index(value))

    @property
    def colour(self) -> Tuple[int, int, int]:
        """(red, green, blue), whole numbers 0..255."""
        lib = self._select()
        out = [ctypes.c_int32() for _ in range(3)]
        lib.GetShapeColour(*_addresses(out))
        lib.check("reading the colour")
        return (out[0].value, out[1].value, out[2].value)

    @colour.setter
    def colour(self, value: Sequence[int]) -> None:
        rgb = list(value)
        if len(rgb) != 3 or any(isinstance(c, bool) or int(c) != c or not 0 <= int(c) <= 255 for c in rgb):
            raise ValueError(f"a colour is 3 whole numbers 0..255, not {value!r}")
        self._set("SetShapeColour", "colour", *(int(c) for c in rgb))

    @property
    def depth_offset(self) -> float:
        """Shift along the view axis."""
        return self._get("GetDepthOffset", "depth offset")

    @depth_offset.setter
    def depth_offset(self, value: float) -> None:
        self._set("SetDepthOffset", "depth offset", _finite(value, "a depth offset"))

    @property
    def depth_scale(self) -> float:
        """Stretch along the view axis (not 0)."""
        return self._get("GetDepthScale", "depth scale")

    @depth_scale.setter
    def depth_scale(self, value: float) -> None:
        if _finite(value, "a depth scale") == 0.0 or np.float32(value) == 0.0:
            raise ValueError("a depth scale must not be 0")
        self._set("SetDepthScale", "depth scale", float(value))

    @property
    def thickness(self) -> float:
        """Half-width of a flat band between the two halves (>= 0)."""
        return self._get("GetThickness", "thickness")

    @thickness.setter
    def thickness(self, value: float) -> None:
        if _finite(value, "a thickness") < 0.0:
            raise ValueError(f"a thickness must not be negative, not {value!r}")
        self._set("SetThickness", "thickness", float(value))

    @property
    def tilt(self) -> Tuple[float, float]:
        """(x, y) slope of the depth across the outline."""
        return (self._get("GetTiltX", "tilt"), self._get("GetTiltY", "tilt"))

    @tilt.setter
    def tilt(self, value: Sequence[float]) -> None:
        x, y = (_finite(v, "a tilt") for v in value)
        self._set("SetTiltX", "tilt", x)
        self._set("SetTiltY", "tilt", y)

    # ---- mirror
    @property
    def mirror_enabled(self) -> bool:
        """Whether the stroke has its mirror twin."""
        return bool(self._get("GetMirrorEnabled", "mirror switch"))

    @mirror_enabled.setter
    def mirror_enabled(self, value: bool) -> None:
        self._set("SetMirrorEnabled", "mirror switch", bool(value))

    @property
    def mirror_axis(self) -> str:
        """The axis the mirror plane is across: "x", "y" or "z" (default)."""
        return AXES[self._get("GetMirrorAxis", "mirror axis")]

    @mirror_axis.setter
    def mirror_axis(self, value: str) -> None:
        if value not in AXES:
            raise ValueError(f'unknown axis "{value}" (known axes: x, y, z)')
        self._set("SetMirrorAxis", "mirror axis", AXES.index(value))

    @property
    def mirror_plane(self) -> float:
        """Where the mirror plane lies on its axis (the library holds twice this)."""
        return float(np.float32(self._get("GetMirrorPlane", "mirror plane")) / np.float32(2.0))

    @mirror_plane.setter
    def mirror_plane(self, value: float) -> None:
        doubled = np.float32(2.0) * np.float32(_finite(value, "a mirror plane"))
        if not np.isfinite(doubled):
            raise ValueError(f"the mirror plane {value!r} is too large")
        self._set("SetMirrorPlane", "mirror plane", float(doubled))

    @property
    def mirror(self) -> Mirror:
        """The mirror settings together; set an axis name, a :class:`Mirror`, a dict of
        its fields, or None to switch the twin off."""
        return Mirror(self.mirror_axis, self.mirror_plane, self.mirror_enabled)

    @mirror.setter
    def mirror(self, value: Union[None, str, Mirror, Dict[str, Any]]) -> None:
        if value is None:
            self.mirror_enabled = False
            return
        mirror = Mirror(axis=value) if isinstance(value, str) else (
            Mirror(**value) if isinstance(value, dict) else value)
        if not isinstance(mirror, Mirror):
            raise TypeError(f"a mirror is an axis name, a Mirror or a dict, not {value!r}")
        self.mirror_axis = mirror.axis
        self.mirror_plane = mirror.plane
        self.mirror_enabled = mirror.enabled

    # ---- relief
    @property
    def relief_shape(self) -> Tuple[int, int]:
        """(height, width) of the relief raster, which covers the outline's bounding box
        grown by 10 % about its centre, row 0 at the smallest y."""
        return (int(self._get("GetReliefHeight", "relief size")), int(self._get("GetReliefWidth", "relief size")))

    @property
    def has_relief(self) -> bool:
        """Whether relief has been painted."""
        return bool(self._get("HasRelief", "relief state"))

    @property
    def relief(self) -> np.ndarray:
        """The relief raster as an (h, w) float32 array (see :attr:`relief_shape`): the
        painted values, and 2.0 on the outline where nothing was painted. Set an (h, w)
        array of values to paint it."""
        height, width = self.relief_shape
        cells = np.zeros((height, width), np.float32)
        lib = self._select()
        lib.GetReliefImage(_address(cells))
        lib.check("reading the relief")
        return cells

    @relief.setter
    def relief(self, cells: Any) -> None:
        self._paint(cells)
        self._dabs = None

    def _paint(self, cells: Any) -> None:
        shape = self.relief_shape
        values = np.ascontiguousarray(real_array(cells, "a relief").astype(np.float32))
        if values.shape != shape:
            raise ValueError(f"this stroke's relief is {shape[0]} x {shape[1]} cells, not {values.shape}")
        if not np.all(np.isfinite(values)):
            raise ValueError("relief values must be finite")
        lib = self._select()
        lib.SetReliefValues(values.size, _address(values))
        lib.check("painting the relief")

    def paint_relief(self, dabs: Sequence[Union[Dab, Dict[str, Any]]]) -> None:
        """Paints the relief as the sum of ``dabs`` (:class:`Dab` or dicts of its
        fields), replacing what was painted before."""
        made = tuple(d if isinstance(d, Dab) else Dab(**d) for d in dabs)
        self._paint(paint_relief_cells(self.outline, self.relief_shape, made))
        self._dabs = made

    @property
    def relief_dabs(self) -> Optional[Tuple[Dab, ...]]:
        """The dabs the relief was painted with (empty when none), or None when it was
        painted from cells or resampled onto a redrawn outline."""
        return self._dabs

    @property
    def front_relief(self) -> float:
        """How far a relief value of 1 moves the front surface (z > 0); default 0.025."""
        return self._get("GetFrontRelief", "front relief")

    @front_relief.setter
    def front_relief(self, value: float) -> None:
        self._set("SetFrontRelief", "front relief", _finite(value, "a relief factor"))

    @property
    def back_relief(self) -> float:
        """How far a relief value of 1 moves the back surface; default 0.025."""
        return self._get("GetBackRelief", "back relief")

    @back_relief.setter
    def back_relief(self, value: float) -> None:
        self._set("SetBackRelief", "back relief", _finite(value, "a relief factor"))

    def _apply_relief(self, relief: Union[Relief, Dict[str, Any], np.ndarray]) -> None:
        if isinstance(relief, dict):
            relief = Relief(front=relief.get("front"), back=relief.get("back"),
                            paint=tuple(relief.get("paint", ())))
        if isinstance(relief, Relief):
            if relief.front is not None:
                self.front_relief = relief.front
            if relief.back is not None:
                self.back_relief = relief.back
            if relief.paint:
                self.paint_relief(relief.paint)
        else:
            self.relief = relief

    # ---- the rest
    @property
    def bounds(self) -> Optional[Bounds]:
        """The box of the stroke's surface in its group's own frame (None when empty)."""
        lib = self._select()
        out = _floats(6)
        lib.GetShapeBounds(*_addresses(out))
        lib.check("reading the stroke's bounds")
        return bounds_or_none(tuple(v.value for v in out))

    def delete(self) -> None:
        """Deletes the stroke; the strokes after it no longer contain it."""
        lib = self._select()
        at = self.index
        lib.DeleteCurrentShape()
        lib.check("deleting the stroke")
        del self.group._strokes[at]

    def __repr__(self) -> str:
        try:
            return f"<orvenna.Stroke {self.index} of group {self.group.index}>"
        except OrvennaError:
            return "<orvenna.Stroke deleted>"
