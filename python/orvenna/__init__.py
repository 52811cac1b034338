"""Orvenna Designer from Python: closed outlines drawn by a person become rounded
solids, joined, carved and intersected, and come back as numpy arrays.

    >>> import orvenna
    >>> scene = orvenna.Scene()                       # the process's one scene
    >>> stroke = scene.add_stroke(orvenna.circle((0, 0), 0.3), colour=(200, 60, 40))
    >>> bite = scene.add_stroke(orvenna.circle((0.25, 0), 0.12), mode="subtract")
    >>> mesh = scene.mesh(final=True)                 # vertices, faces, colours, normals
    >>> scene.export("carved.glb")

The package talks to the library (``libOrvennaDesigner.so``) through its C interface
with ctypes: :class:`Scene` (groups, building, the mesh, exports, spheres, sketch
files), :class:`Group` and :class:`Stroke` with their parameters as properties.
:func:`outline_from_image` traces a picture's silhouette into outlines for strokes
(through the picture tracer, ``libOrvennaTracer.so``).
Failures of the library raise :class:`OrvennaError`; arguments it would refuse raise
ValueError or TypeError; a sketch file that is not there raises
:class:`SketchNotFoundError` (a FileNotFoundError), a file to be written into a
folder that is not there :class:`OutputFolderError` (a NotADirectoryError).
:meth:`Scene.build` reports its progress to a callback, and Ctrl+C cancels it.
"""

from ._library import LIBRARY_VARIABLE, OrvennaError, library_candidates
from ._paths import OutputFolderError
from .mesh import Bounds, Mesh, Spheres
from .scene import ExportFormat, Group, Scene, Stroke, Unit
from .shapes import COMBINE_MODES, VIEWS, CombineMode, Dab, Mirror, Relief, circle, ellipse, paint_relief_cells
from .sketch import Sketch, SketchError, SketchNotFoundError, parse_sketch, read_sketch
from .trace import (TRACER_VARIABLE, Trace, TracedOutline, TraceError, outline_from_image, trace_image,
                    tracer_candidates, tracer_path)

__version__ = "0.1.0"

__all__ = [
    "LIBRARY_VARIABLE",
    "OrvennaError",
    "OutputFolderError",
    "library_candidates",
    "Bounds",
    "Mesh",
    "Spheres",
    "Group",
    "Scene",
    "Stroke",
    "ExportFormat",
    "Unit",
    "CombineMode",
    "COMBINE_MODES",
    "VIEWS",
    "Dab",
    "Mirror",
    "Relief",
    "circle",
    "ellipse",
    "paint_relief_cells",
    "Sketch",
    "SketchError",
    "SketchNotFoundError",
    "parse_sketch",
    "read_sketch",
    "TRACER_VARIABLE",
    "Trace",
    "TracedOutline",
    "TraceError",
    "outline_from_image",
    "trace_image",
    "tracer_candidates",
    "tracer_path",
]
