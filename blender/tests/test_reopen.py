"""Run on a .blend saved with a sketch object, in a new Blender process: the sketch
object is still a sketch (its text kept), and rebuilding it (Build final) gives the
very mesh that was saved."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bpy  # noqa: E402
import numpy as np  # noqa: E402

from common import check, enable, finish, group_meshes, sketch_objects  # noqa: E402

enable()
objects = sketch_objects()
check(len(objects) == 1, f"{bpy.data.filepath}: the sketch object came back")
obj = objects[0]
text = obj["orvenna_sketch"]
saved = group_meshes(obj)
check(sum(len(p) for p, _, _ in saved) > 0, "the saved mesh is there")
bpy.context.view_layer.objects.active = obj
result = bpy.ops.orvenna.build_final()
check(result == {'FINISHED'}, "rebuilt")
rebuilt = group_meshes(obj)
check(obj["orvenna_sketch"] == text, "the sketch text is unchanged")
check(len(rebuilt) == len(saved), "as many groups")
for g, (a, b) in enumerate(zip(saved, rebuilt)):
    check(np.array_equal(a[0], b[0]) and a[1] == b[1] and np.array_equal(a[2], b[2]),
          f"group {g}: the same mesh ({len(a[0])} and {len(b[0])} vertices)")
finish()
