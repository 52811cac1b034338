"""The add-on's operations in one Blender process: strokes drawn on the view plane
through the 3D cursor (the drawing operator's core, for several views and a moved
sketch object), settings, the history, groups and resolution, Grease Pencil strokes
made in code and converted, pictures traced, sketch files exported (and checked with
`orvenna export`), the final build, and failures that are reported and change
nothing."""

import json
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bpy  # noqa: E402
import numpy as np  # noqa: E402
from mathutils import Euler, Quaternion, Vector  # noqa: E402

from common import addon, axis_rule, check, enable, environment, finish, group_meshes, joined, \
    read_binary_ply, sketch_objects  # noqa: E402

enable()
ops = addon().operators
so = addon().sketch_object
context = bpy.context
work = environment("ORVENNA_WORK")
cli = environment("ORVENNA_CLI")
examples = environment("ORVENNA_EXAMPLES")
for obj in list(bpy.data.objects):
    bpy.data.objects.remove(obj)

FRONT = Euler((math.radians(90), 0, 0)).to_quaternion()  # Blender's front view
TOP = Quaternion()  # Blender's top view


def circle_on_view(view, centre, radius, count=60):
    """World points of a circle in the view plane through ``centre``."""
    rotation = view.to_matrix()
    return np.array([Vector(centre) + rotation @ Vector((radius * math.cos(a), radius * math.sin(a), 0.0))
                     for a in np.linspace(0, 2 * math.pi, count, endpoint=False)])


def world_vertices(obj):
    out = []
    for child in so.group_objects(obj).values():
        local = np.zeros(len(child.data.vertices) * 3, np.float32)
        child.data.vertices.foreach_get("co", local)
        m = np.array(child.matrix_world)
        out.append(local.reshape(-1, 3) @ m[:3, :3].T + m[:3, 3])
    return np.concatenate(out)


def state():
    """Every object with its sketch text and mesh, to tell that nothing changed."""
    out = {}
    for obj in bpy.data.objects:
        mesh = ()
        if obj.type == 'MESH':
            co = np.zeros(len(obj.data.vertices) * 3, np.float32)
            obj.data.vertices.foreach_get("co", co)
            mesh = (len(obj.data.polygons), co.tobytes())
        out[obj.name] = (obj.get("orvenna_sketch"), mesh)
    return out


def fails_with(call, words, what):
    """The operator reports an error (Blender raises it from the call) naming
    ``words`` and changes nothing."""
    before = state()
    try:
        result = call()
        message = f"returned {result}"
    except RuntimeError as error:
        message = str(error)
    print(f"      reported: {message}")
    check(message.startswith("Error: Orvenna:") and all(w in message for w in words),
          f"{what}: reported as an error naming {words}")
    check(state() == before, f"{what}: nothing changed")


def same_as_cli(obj, final, what):
    """The sketch object's mesh equals `orvenna export` of its exported sketch file."""
    bpy.context.view_layer.objects.active = obj
    stem = "".join(c if c.isalnum() else "-" for c in what)
    path = os.path.join(work, f"{stem}.json")
    check(bpy.ops.orvenna.export_sketch(filepath=path) == {'FINISHED'}, f"{what}: sketch exported")
    with open(path, encoding="utf-8") as file:
        check(file.read() == obj["orvenna_sketch"], f"{what}: the file holds the sketch object's sketch")
    ply = os.path.join(work, f"{stem}.ply")
    subprocess.run([cli, "export", path, "-o", ply, "--binary"] + (["--final"] if final else []), check=True,
                   stdout=subprocess.DEVNULL)
    positions, polygons, colours = joined(group_meshes(obj))
    ref = read_binary_ply(ply)
    check(len(positions) > 0 and np.array_equal(positions, axis_rule(ref[0])) and polygons == ref[1]
          and np.array_equal(colours, ref[2]),
          f"{what}: the mesh equals orvenna export of the file ({len(positions)} vertices)")


# ---- drawing on the view plane through the 3D cursor
cursor = (0.1, 0.5, 0.2)
context.scene.cursor.location = cursor
settings = context.scene.orvenna.stroke
settings.colour = (1.0, 0.0, 0.0)
front = ops.add_strokes(context, None, [(circle_on_view(FRONT, cursor, 0.4), FRONT)])
doc = so.document(front)
stroke = doc["groups"][0]["strokes"][0]
check(np.allclose(stroke["orientation"], [1, 0, 0, 0], atol=1e-6), "front view: the front orientation")
check(abs(stroke["depthOffset"] + 0.5) < 1e-6, "front view: depth offset -0.5 (the cursor's y, turned)")
v = world_vertices(front)
low, high = v.min(axis=0), v.max(axis=0)
print(f"      front stroke bounds {low} {high}")
check(abs((low[1] + high[1]) / 2 - 0.5) < 0.01, "front view: the solid is centred on the cursor's plane")
check(np.allclose([(low[0] + high[0]) / 2, (low[2] + high[2]) / 2], [0.1, 0.2], atol=0.02)
      and np.allclose([high[0] - low[0], high[2] - low[2]], [0.8, 0.8], atol=0.05),
      "front view: the outline's circle, radius 0.4 about the cursor, in x and z")
check(np.all(group_meshes(front)[0][2] == [255, 0, 0]), "the stroke has the colour of the settings")
same_as_cli(front, False, "front stroke")

# A second stroke, carving, from the top view: the history grows.
settings.mode = "subtract"
settings.colour = (0.0, 0.0, 1.0)
ops.add_strokes(context, front, [(circle_on_view(TOP, (0.45, 0.5, 0.2), 0.15), TOP)])  # bites the edge
strokes = so.document(front)["groups"][0]["strokes"]
check(len(strokes) == 2 and strokes[1]["mode"] == "subtract", "a second stroke, subtract")
check(np.allclose(strokes[1]["orientation"], [math.sqrt(0.5), math.sqrt(0.5), 0, 0], atol=1e-6),
      "top view: the top orientation")
check(front["orvenna_selected"] == 1, "the new stroke is selected")
same_as_cli(front, False, "carved sketch, preview")
preview = group_meshes(front)[0][0]
check(bpy.ops.orvenna.build_final() == {'FINISHED'} and front["orvenna_final"], "built final")
final = group_meshes(front)[0][0]
check(final.shape != preview.shape or not np.array_equal(final, preview),
      f"the final surface differs from the preview ({len(preview)} -> {len(final)} vertices)")
check(final[:, 0].max() < preview[:, 0].max() - 0.02, "the bite is carved off the edge")
same_as_cli(front, True, "carved sketch, final")

# An oblique view into a moved, turned sketch object: the solid sits at the cursor.
moved = so.new_sketch_object(context, "Moved")
moved.location = (1.0, -2.0, 0.5)
moved.rotation_euler = (0.3, -0.2, 0.9)
context.view_layer.update()
view = Euler((0.7, 0.2, -0.4)).to_quaternion()
settings.mode = "union"
ops.add_strokes(context, moved, [(circle_on_view(view, (0.5, -1.0, 1.0), 0.3), view)])
centre = world_vertices(moved).mean(axis=0)
check(np.allclose(centre, (0.5, -1.0, 1.0), atol=0.02), f"oblique view, moved object: centred on the cursor "
      f"({centre})")
same_as_cli(moved, False, "oblique stroke")
try:
    ops.add_strokes(context, moved, [(circle_on_view(view, (0, 0, 0), 0.004), view)])
    check(False, "a tiny outline is refused")
except ValueError as error:
    check("too small" in str(error), f"a tiny outline is refused ({error})")

# ---- Blender's own exporters write a sketch object like any mesh, with its colours
for obj in context.selected_objects:
    obj.select_set(False)
front.select_set(True)
context.view_layer.objects.active = front
gltf = os.path.join(work, "front.gltf")
check(bpy.ops.export_scene.gltf(filepath=gltf, export_format='GLTF_SEPARATE', use_selection=True)
      == {'FINISHED'}, "Blender's glTF exporter ran")
with open(gltf, encoding="utf-8") as file:
    primitive = json.load(file)["meshes"][0]["primitives"][0]
accessors = json.load(open(gltf, encoding="utf-8"))["accessors"]
check("COLOR_0" in primitive["attributes"], "the glTF file has the vertex colours")
check(accessors[primitive["attributes"]["POSITION"]]["count"] >= len(group_meshes(front)[0][0]),
      "and every vertex (split where the normals differ)")

# ---- the history: select, edit, delete; groups; resolution
context.view_layer.objects.active = front
check(bpy.ops.orvenna.select_stroke(index=0) == {'FINISHED'}, "select stroke 0")
check(tuple(round(c, 3) for c in front.orvenna_edit.colour) == (1.0, 0.0, 0.0), "its settings are shown")
front.orvenna_edit.colour = (0.0, 1.0, 0.0)
front.orvenna_edit.depth_scale = 1.5
check(bpy.ops.orvenna.apply_stroke_settings() == {'FINISHED'}, "apply edited settings")
edited = so.document(front)["groups"][0]["strokes"][0]
check(edited["colour"] == [0, 255, 0] and edited["depthScale"] == 1.5, "the stroke took the settings")
colours = group_meshes(front)[0][2]
check(np.any(np.all(colours == [0, 255, 0], axis=1)) and not np.any(np.all(colours == [255, 0, 0], axis=1)),
      "the mesh took the new colour")
check(bpy.ops.orvenna.delete_stroke(index=1) == {'FINISHED'}, "delete stroke 1")
check(len(so.document(front)["groups"][0]["strokes"]) == 1 and not front["orvenna_final"],
      "one stroke left, back to the preview")
check(bpy.ops.orvenna.add_group() == {'FINISHED'} and front["orvenna_current_group"] == 1, "a second group")
settings.colour = (1.0, 1.0, 0.0)
ops.add_strokes(context, front, [(circle_on_view(FRONT, (-0.8, 0.5, 0.0), 0.3), FRONT)])
meshes = group_meshes(front)
check(len(meshes) == 2 and len(meshes[1][0]) > 0 and np.all(meshes[1][2] == [255, 255, 0]),
      "the new group's stroke is its own mesh object")
check(len(so.document(front)["groups"][0]["strokes"]) == 1, "group 0 kept its history")
before = len(joined(meshes)[0])
context.scene.orvenna.resolution = 20
check(bpy.ops.orvenna.set_resolution() == {'FINISHED'}, "resolution 20")
after = len(joined(group_meshes(front))[0])
check(so.document(front)["resolution"] == 20 and after < before, f"coarser mesh ({before} -> {after} vertices)")
same_as_cli(front, False, "two groups at resolution 20")

# ---- Grease Pencil strokes made in code
pencil_data = bpy.data.grease_pencils.new("Pencil")
layer = pencil_data.layers.new("Lines")
frame = layer.frames.new(1)


def pencil_stroke(points, cyclic):
    stroke = frame.strokes.new()
    stroke.points.add(len(points))
    stroke.points.foreach_set("co", np.asarray(points, np.float32).reshape(-1))
    stroke.use_cyclic = cyclic


pencil_stroke(circle_on_view(FRONT, (0.0, 0.3, 0.0), 0.35), True)   # upright, in the x-z plane at y = 0.3
pencil_stroke(circle_on_view(TOP, (0.0, 0.0, 1.0), 0.25), True)     # flat, in the x-y plane at z = 1
pencil_stroke(circle_on_view(FRONT, (2.0, 0.0, 0.0), 0.3)[:20], False)  # open: not a stroke
pencil = bpy.data.objects.new("Pencil", pencil_data)
context.collection.objects.link(pencil)
pencil.location = (0.0, 0.0, 0.5)
for obj in context.selected_objects:
    obj.select_set(False)
pencil.select_set(True)
context.view_layer.objects.active = pencil
context.view_layer.update()
check(bpy.ops.orvenna.strokes_from_grease_pencil() == {'FINISHED'}, "Grease Pencil converted")
converted = [o for o in sketch_objects() if o.name.startswith("Pencil")]
check(len(converted) == 1, "into a new sketch object")
strokes = so.document(converted[0])["groups"][0]["strokes"]
check(len(strokes) == 2, f"the two closed strokes became strokes, the open one not ({len(strokes)})")
q0, q1 = (Quaternion(s["orientation"]) for s in strokes)
check(abs(abs(q0.dot(Quaternion((1, 0, 0, 0)))) - 1) < 1e-6, "the upright one faces the front")
check(abs(abs(q1.dot(Quaternion((math.sqrt(0.5), math.sqrt(0.5), 0, 0)))) - 1) < 1e-6,
      "the flat one faces the top")
check(abs(strokes[0]["depthOffset"] + 0.3) < 1e-5 and abs(strokes[1]["depthOffset"] - 1.5) < 1e-5,
      f"each on its drawing plane ({strokes[0]['depthOffset']}, {strokes[1]['depthOffset']})")
v = world_vertices(converted[0])
check(v[:, 2].max() > 1.4 and v[:, 2].min() < 0.2, "both solids are there")
frame.strokes.remove(frame.strokes[1])
frame.strokes.remove(frame.strokes[0])
context.view_layer.objects.active = pencil
fails_with(lambda: bpy.ops.orvenna.strokes_from_grease_pencil(), ["no closed stroke"], "only an open stroke")

# ---- pictures
context.view_layer.objects.active = None
context.scene.cursor.location = (0, 0, 0)
settings.colour = (0.5, 0.5, 0.5)
check(bpy.ops.orvenna.trace_picture(filepath=os.path.join(examples, "fish-drawing.jpg")) == {'FINISHED'},
      "the fish drawing traced")
fish = context.view_layer.objects.active
strokes = so.document(fish)["groups"][0]["strokes"]
check(len(strokes) >= 2 and any(s["mode"] == "subtract" for s in strokes),
      f"into strokes: regions and carved holes ({len(strokes)} strokes)")
same_as_cli(fish, False, "traced fish")

blank = bpy.data.images.new("blank", 64, 64)
blank.pixels.foreach_set(np.ones(64 * 64 * 4, np.float32))
blank_path = os.path.join(work, "blank.png")
blank.filepath_raw = blank_path
blank.file_format = 'PNG'
blank.save()
not_a_picture = os.path.join(work, "notes.png")
with open(not_a_picture, "w") as file:
    file.write("not a picture\n")
context.view_layer.objects.active = fish
fails_with(lambda: bpy.ops.orvenna.trace_picture(filepath=blank_path), ["blank.png", "no region"],
           "a blank picture")
fails_with(lambda: bpy.ops.orvenna.trace_picture(filepath=not_a_picture), ["notes.png"], "a file that is no picture")
fails_with(lambda: bpy.ops.orvenna.trace_picture(filepath=os.path.join(work, "missing.png")), ["missing.png"],
           "a missing picture")

# ---- bad sketch files
bad_json = os.path.join(work, "bad.json")
with open(bad_json, "w") as file:
    file.write('{"strokes": [ {"circle": {"centre": [0, 0], "radius": 0.3}}, \n')
fails_with(lambda: bpy.ops.orvenna.import_sketch(filepath=bad_json, final=True), ["bad.json", "JSON"],
           "a sketch file that is not JSON")
bad_mode = os.path.join(work, "bad-mode.json")
with open(bad_mode, "w") as file:
    json.dump({"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}, "mode": "unoin"}]}, file)
fails_with(lambda: bpy.ops.orvenna.import_sketch(filepath=bad_mode), ["bad-mode.json", "strokes[0].mode", "unoin"],
           "a sketch with an unknown mode")
fails_with(lambda: bpy.ops.orvenna.import_sketch(filepath=os.path.join(work, "none.json")), ["none.json"],
           "a missing sketch file")
finish()
