"""Orvenna Designer in Blender: closed outlines drawn in the 3D viewport, Grease Pencil
strokes or traced pictures become rounded solids, kept as sketch objects (one mesh
object per group, the sketch in a custom property).

The library runs in a worker process per build (see worker.py); the library's axes
map onto Blender's by (x, y, z) -> (x, -z, y) (see geometry.py)."""

bl_info = {
    "name": "Orvenna Designer",
    "author": "Orvenna Designer",
    "version": (0, 1, 0),
    "blender": (3, 4, 0),
    "location": "3D Viewport > Sidebar > Orvenna",
    "description": "Turns drawn outlines into rounded solids",
    "category": "Add Mesh",
}

if "operators" in locals():
    import importlib

    for _module in (geometry, builder, sketch_object, properties, operators, ui):  # noqa: F821
        importlib.reload(_module)
else:
    from . import builder, geometry, operators, properties, sketch_object, ui

import bpy


def register():
    properties.register()
    for cls in operators.CLASSES:
        bpy.utils.register_class(cls)
    ui.register()


def unregister():
    ui.unregister()
    for cls in reversed(operators.CLASSES):
        bpy.utils.unregister_class(cls)
    properties.unregister()
