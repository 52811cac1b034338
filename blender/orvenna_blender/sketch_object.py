"""Sketch objects: one Blender mesh object per group of a sketch, with a colour
attribute. The object of group 0 is the sketch object: it keeps the sketch as a
custom property holding the sketch file's text ("orvenna_sketch"), the group new
strokes go to and the selected stroke; the objects of the other groups are its
children. Everything that changes a sketch builds the new text in the worker and
then replaces the meshes, so Blender's undo, which restores the objects with their
properties and meshes, brings the mesh and the sketch back together."""

import json

import bpy
import numpy as np

from . import builder, geometry

SKETCH = "orvenna_sketch"
GROUP = "orvenna_group"
CURRENT_GROUP = "orvenna_current_group"
SELECTED = "orvenna_selected"
COLOUR_ATTRIBUTE = "Colour"
MATERIAL = "Orvenna colours"


def empty_document():
    return {"resolution": 40, "groups": [{"offset": [0.0, 0.0, 0.0], "scale": 1.0, "strokes": []}]}


def is_sketch(obj):
    return obj is not None and obj.type == 'MESH' and SKETCH in obj


def sketch_of(obj):
    """The sketch object of a sketch object or of one of its group objects, or None."""
    if is_sketch(obj):
        return obj
    if obj is not None and GROUP in obj and is_sketch(obj.parent):
        return obj.parent
    return None


def document(obj):
    return json.loads(obj[SKETCH])


def group_objects(obj):
    """The sketch's objects by group index (group 0: the sketch object)."""
    found = {0: obj}
    for child in obj.children:
        if GROUP in child and child.type == 'MESH':
            found[int(child[GROUP])] = child
    return found


def stroke_count(doc):
    return sum(len(g.get("strokes", [])) for g in doc["groups"])


def run_build(text=None, folder="", path=None, final=False):
    """Builds a sketch in the worker; an empty sketch gives empty groups at once."""
    if text is not None:
        doc = json.loads(text)
        if stroke_count(doc) == 0:
            return empty_result(doc)
    return builder.build(text=text, folder=folder, path=path, final=final)


class _Empty:
    def __init__(self, doc):
        self.sketch = json.dumps(doc, indent=1) + "\n"
        self.built = False
        empty = (np.zeros((0, 3), np.float32), np.zeros((0, 3), np.int32), np.zeros((0, 4), np.int32),
                 np.zeros((0, 3), np.uint8))
        self.groups = [empty for _ in doc["groups"]]


def empty_result(doc):
    return _Empty(doc)


def colour_material():
    """The material that shows each vertex's colour attribute (made once per file)."""
    material = bpy.data.materials.get(MATERIAL)
    if material is not None:
        return material
    material = bpy.data.materials.new(MATERIAL)
    material.use_nodes = True
    nodes = material.node_tree.nodes
    shader = nodes.get("Principled BSDF")
    attribute = nodes.new("ShaderNodeVertexColor")
    attribute.layer_name = COLOUR_ATTRIBUTE
    attribute.location = (-300, 300)
    if shader is not None:
        material.node_tree.links.new(attribute.outputs["Color"], shader.inputs["Base Color"])
    return material


def set_mesh(obj, vertices, faces, quads, colours):
    """Gives the object a new mesh of the library's arrays (the old one is removed when
    nothing else uses it): a fresh mesh each time, so nothing of the previous geometry,
    its attributes or its drawing caches is left."""
    old = obj.data
    name = old.name if old is not None else obj.name
    mesh = bpy.data.meshes.new(name)
    fill_mesh(mesh, vertices, faces, quads, colours)
    obj.data = mesh
    if old is not None and old.users == 0:
        bpy.data.meshes.remove(old)
        mesh.name = name


def fill_mesh(mesh, vertices, faces, quads, colours):
    """Fills an empty mesh with the library's arrays: positions after the axis rule,
    the triangles and quads in the library's order, the colours as a byte colour
    attribute per vertex (the library's sRGB bytes as they are)."""
    positions = geometry.to_blender(vertices)
    n = len(positions)
    corners = np.concatenate([np.asarray(faces, np.int32).reshape(-1), np.asarray(quads, np.int32).reshape(-1)])
    sizes = np.concatenate([np.full(len(faces), 3, np.int32), np.full(len(quads), 4, np.int32)])
    starts = np.concatenate([[0], np.cumsum(sizes)[:-1]]).astype(np.int32) if len(sizes) else sizes
    mesh.vertices.add(n)
    mesh.vertices.foreach_set("co", positions.reshape(-1))
    mesh.loops.add(len(corners))
    mesh.loops.foreach_set("vertex_index", corners)
    mesh.polygons.add(len(sizes))
    mesh.polygons.foreach_set("loop_start", starts)
    mesh.polygons.foreach_set("loop_total", sizes)
    mesh.polygons.foreach_set("use_smooth", np.ones(len(sizes), dtype=bool))
    attribute = mesh.color_attributes.new(COLOUR_ATTRIBUTE, 'BYTE_COLOR', 'POINT')
    rgba = np.ones((n, 4), np.float32)
    rgba[:, :3] = np.asarray(colours, np.float32) / 255.0
    attribute.data.foreach_set("color_srgb", rgba.reshape(-1))
    mesh.color_attributes.active_color = attribute
    mesh.materials.append(colour_material())
    mesh.update(calc_edges=True)


def new_sketch_object(context, name="Sketch"):
    """An empty sketch object in the active collection, made active and selected."""
    mesh = bpy.data.meshes.new(name)
    obj = bpy.data.objects.new(name, mesh)
    context.collection.objects.link(obj)
    obj[SKETCH] = json.dumps(empty_document(), indent=1) + "\n"
    obj[CURRENT_GROUP] = 0
    obj[SELECTED] = -1
    for other in context.selected_objects:
        other.select_set(False)
    obj.select_set(True)
    context.view_layer.objects.active = obj
    return obj


def apply_result(context, obj, result):
    """Stores the built sketch in the sketch object and gives each group's object its
    mesh: objects for new groups are made (children of the sketch object), those of
    groups that are gone are removed; then evaluates the view layer."""
    obj[SKETCH] = result.sketch
    groups = group_objects(obj)
    for g, arrays in enumerate(result.groups):
        target = groups.get(g)
        if target is None:
            mesh = bpy.data.meshes.new(f"{obj.name}.group{g}")
            target = bpy.data.objects.new(f"{obj.name}.group{g}", mesh)
            target[GROUP] = g
            for collection in obj.users_collection:
                collection.objects.link(target)
            target.parent = obj
        set_mesh(target, *arrays)
    for g, target in groups.items():
        if g >= len(result.groups):
            mesh = target.data
            bpy.data.objects.remove(target)
            if mesh.users == 0:
                bpy.data.meshes.remove(mesh)
    count = len(result.groups)
    if int(obj.get(CURRENT_GROUP, 0)) >= count:
        obj[CURRENT_GROUP] = count - 1
    obj["orvenna_final"] = bool(result.built)
    # The scene is evaluated now, before the operator's undo step stores it: Blender
    # fills an object's world matrix and its inverse in only when it evaluates it, and
    # an object stored unevaluated comes back from Ctrl+Z with them unfilled and is not
    # evaluated again (its transform counts as unchanged): the viewport draws it black.
    context.view_layer.update()


def rebuild(context, obj, doc=None, final=False):
    """Builds the sketch object's sketch (or ``doc`` in its place) and applies it.
    Raises builder.BuildError and then changes nothing."""
    text = obj[SKETCH] if doc is None else json.dumps(doc, indent=1) + "\n"
    apply_result(context, obj, run_build(text=text, final=final))


def flat_strokes(doc, group):
    return doc["groups"][group].get("strokes", [])
