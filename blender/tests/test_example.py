"""Imports one example sketch with `final` on and compares the sketch object's meshes,
group after group, with the binary PLY that `orvenna export --final` wrote of the
same sketch: the vertex and polygon counts, every position after the axis rule
(exactly), every polygon's vertices and every vertex colour. With $ORVENNA_SAVE set,
saves the .blend there for the reopening test."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bpy  # noqa: E402
import numpy as np  # noqa: E402

from common import axis_rule, check, enable, environment, finish, group_meshes, joined, read_binary_ply, \
    sketch_objects  # noqa: E402

enable()
sketch = environment("ORVENNA_EXAMPLE")
name = os.path.basename(sketch)
result = bpy.ops.orvenna.import_sketch(filepath=sketch, final=True)
check(result == {'FINISHED'}, f"{name}: imported")
objects = sketch_objects()
check(len(objects) == 1, f"{name}: one sketch object")
obj = objects[0]
document = json.loads(obj["orvenna_sketch"])
groups = group_meshes(obj)
check(len(groups) == len(document["groups"]), f"{name}: one mesh object per group ({len(groups)})")
check(bool(obj.get("orvenna_final")), f"{name}: built to the final level")
positions, polygons, colours = joined(groups)
ref_positions, ref_polygons, ref_colours = read_binary_ply(environment("ORVENNA_REFERENCE"))
print(f"{name}: {len(positions)} vertices, {len(polygons)} polygons; orvenna export: "
      f"{len(ref_positions)} vertices, {len(ref_polygons)} polygons")
check(len(positions) == len(ref_positions) and len(positions) > 0, f"{name}: vertex count")
check(len(polygons) == len(ref_polygons), f"{name}: polygon count")
if len(positions) == len(ref_positions):
    expected = axis_rule(ref_positions)
    check(np.array_equal(positions, expected),
          f"{name}: positions equal the library's after the axis rule "
          f"(largest difference {np.abs(positions - expected).max() if len(expected) else 0})")
    check(np.array_equal(colours, ref_colours), f"{name}: vertex colours")
check(polygons == ref_polygons, f"{name}: polygons, vertex for vertex")
if os.environ.get("ORVENNA_SAVE"):
    bpy.ops.wm.save_as_mainfile(filepath=os.environ["ORVENNA_SAVE"])
    check(os.path.isfile(os.environ["ORVENNA_SAVE"]), f"{name}: saved the .blend")
finish()
