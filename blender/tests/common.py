"""Helpers of the Blender test scripts (run inside Blender): enabling the installed
add-on, reading a sketch object's meshes, reading the PLY files of `orvenna export`,
and collecting failed checks."""

import os
import sys

import bpy
import numpy as np

MODULE = "orvenna_blender"
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)


def finish():
    if failures:
        raise AssertionError(f"{len(failures)} checks failed: " + "; ".join(failures))
    print("all checks passed", flush=True)


def enable():
    import addon_utils

    def fail(error):
        raise error

    module = addon_utils.enable(MODULE, default_set=True, handle_error=fail)
    if module is None:
        raise RuntimeError(f"the add-on {MODULE} could not be enabled")
    return module


def addon():
    return sys.modules[MODULE]


def sketch_objects():
    so = addon().sketch_object
    return [o for o in bpy.data.objects if so.is_sketch(o)]


def group_meshes(obj):
    """The sketch object's groups as (positions (n, 3), polygons list of tuples,
    colours (n, 3) uint8), group by group."""
    so = addon().sketch_object
    out = []
    groups = so.group_objects(obj)
    for g in sorted(groups):
        mesh = groups[g].data
        positions = np.zeros(len(mesh.vertices) * 3, np.float32)
        mesh.vertices.foreach_get("co", positions)
        corners = np.zeros(len(mesh.loops), np.int32)
        mesh.loops.foreach_get("vertex_index", corners)
        starts = np.zeros(len(mesh.polygons), np.int32)
        sizes = np.zeros(len(mesh.polygons), np.int32)
        mesh.polygons.foreach_get("loop_start", starts)
        mesh.polygons.foreach_get("loop_total", sizes)
        polygons = [tuple(corners[s:s + n]) for s, n in zip(starts, sizes)]
        colours = np.zeros((len(mesh.vertices), 3), np.uint8)
        attribute = mesh.color_attributes.get(so.COLOUR_ATTRIBUTE)
        if attribute is not None and len(mesh.vertices):
            rgba = np.zeros(len(mesh.vertices) * 4, np.float32)
            attribute.data.foreach_get("color_srgb", rgba)
            colours = np.round(rgba.reshape(-1, 4)[:, :3] * 255.0).astype(np.uint8)
        out.append((positions.reshape(-1, 3), polygons, colours))
    return out


def joined(groups):
    """The groups' meshes as one, as the library gathers all groups: positions,
    polygons with the vertex numbers moved on group by group, colours."""
    positions, polygons, colours, base = [], [], [], 0
    for p, f, c in groups:
        positions.append(p)
        polygons += [tuple(int(i) + base for i in face) for face in f]
        colours.append(c)
        base += len(p)
    if not positions:
        return np.zeros((0, 3), np.float32), [], np.zeros((0, 3), np.uint8)
    return np.concatenate(positions), polygons, np.concatenate(colours)


def read_binary_ply(path):
    """Positions, faces and colours of a binary PLY file of `orvenna export`."""
    with open(path, "rb") as file:
        data = file.read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode("ascii").splitlines()
    assert header[1] == "format binary_little_endian 1.0", header[1]
    vertices = faces = 0
    properties = []
    element = None
    for line in header:
        words = line.split()
        if words[:1] == ["element"]:
            element = words[1]
            if element == "vertex":
                vertices = int(words[2])
            elif element == "face":
                faces = int(words[2])
        elif words[:1] == ["property"] and element == "vertex":
            properties.append((words[-1], words[1]))
    kinds = {"float": "<f4", "uchar": "u1"}
    record = np.dtype([(name, kinds[kind]) for name, kind in properties])
    table = np.frombuffer(data, dtype=record, count=vertices, offset=end)
    positions = np.stack([table["x"], table["y"], table["z"]], axis=1).astype(np.float32)
    colours = np.stack([table["red"], table["green"], table["blue"]], axis=1).astype(np.uint8)
    at = end + vertices * record.itemsize
    polygons = []
    for _ in range(faces):
        n = data[at]
        polygons.append(tuple(int(i) for i in np.frombuffer(data, "<i4", count=n, offset=at + 1)))
        at += 1 + 4 * n
    assert at == len(data), "trailing bytes in the PLY file"
    return positions, polygons, colours


def axis_rule(positions):
    """Library positions after the add-on's axis rule: (x, y, z) -> (x, -z, y)."""
    p = np.asarray(positions, np.float32)
    return np.stack([p[:, 0], -p[:, 2], p[:, 1]], axis=1)


def environment(name):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"the test needs ${name}")
    return value
