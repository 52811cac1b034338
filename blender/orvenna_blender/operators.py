"""The add-on's operators. Each one that changes a sketch builds the new sketch in the
worker first and touches Blender's data only when that succeeded, so a failure is
reported (self.report) and changes nothing."""

import json
import os

import bpy
import numpy as np
from bpy_extras.io_utils import ExportHelper, ImportHelper

from . import builder, geometry
from . import sketch_object as so


def _report_failure(operator, error):
    operator.report({'ERROR'}, f"Orvenna: {error}")
    return {'CANCELLED'}


def _target(context):
    """The active sketch object (also through one of its group objects), or None."""
    return so.sketch_of(context.active_object)


def _settle(context, obj, doc, name="Sketch", select_last=True):
    """Builds ``doc`` and applies it to ``obj`` (a new sketch object when None).
    Raises builder.BuildError and then changes nothing."""
    result = so.run_build(text=json.dumps(doc, indent=1) + "\n")
    if obj is None:
        obj = so.new_sketch_object(context, name)
    so.apply_result(context, obj, result)
    if select_last:
        group = int(obj.get(so.CURRENT_GROUP, 0))
        strokes = so.flat_strokes(so.document(obj), group)
        obj[so.SELECTED] = len(strokes) - 1
        if strokes:
            obj.orvenna_edit.from_stroke(strokes[-1])
    return obj


def _group_frame(doc, group):
    entry = doc["groups"][group]
    return entry.get("offset", [0.0, 0.0, 0.0]), float(entry.get("scale", 1.0))


def add_strokes(context, obj, outlines, name="Sketch"):
    """Adds strokes to the current group of the sketch object ``obj`` (a new sketch
    object when None). ``outlines`` holds (world_points, view_to_world) pairs: Blender
    world positions of a closed outline and the Blender rotation from the frame of
    the view it was drawn in (None: the plane the points lie in) into world space.
    Uses the scene's next-stroke settings. Returns the sketch object; raises
    builder.BuildError or ValueError, and then changes nothing."""
    doc = so.document(obj) if obj is not None else so.empty_document()
    group = int(obj.get(so.CURRENT_GROUP, 0)) if obj is not None else 0
    offset, scale = _group_frame(doc, group)
    matrix, rotation = geometry.local_matrix(obj)
    settings = context.scene.orvenna.stroke
    for world_points, view_to_world in outlines:
        points = geometry.world_to_library(matrix, world_points, offset, scale)
        if view_to_world is None:
            frame = geometry.plane_frame(points)
            if frame is None:
                raise ValueError("an outline that encloses no area")
            orientation, depth = frame
        else:
            orientation = geometry.view_orientation(rotation.conjugated() @ view_to_world)
            depth = None
        in_view = geometry.to_view(orientation, points)
        if depth is None:
            depth = float(np.mean(in_view[:, 2]))
        outline = geometry.resample_closed(in_view[:, :2])
        if len(outline) < 3:
            raise ValueError("the outline is too small to make a solid")
        stroke = {"points": [[float(x), float(y)] for x, y in outline], "orientation": list(orientation)}
        settings.to_stroke(stroke, depth_base=depth)
        doc["groups"][group]["strokes"].append(stroke)
    return _settle(context, obj, doc, name)


class ORVENNA_OT_draw_outline(bpy.types.Operator):
    """Drag in the viewport to draw a closed outline; on release it becomes a stroke on
    the view plane through the 3D cursor (Esc cancels)"""
    bl_idname = "orvenna.draw_outline"
    bl_label = "Draw outline"
    bl_options = {'REGISTER', 'UNDO'}

    def invoke(self, context, event):
        area = context.area
        if area is None or area.type != 'VIEW_3D':
            self.report({'ERROR'}, "Orvenna: draw in a 3D viewport")
            return {'CANCELLED'}
        self._region = next((r for r in area.regions if r.type == 'WINDOW'), None)
        self._view = area.spaces.active.region_3d
        if self._region is None or self._view is None:
            self.report({'ERROR'}, "Orvenna: the viewport has no drawing region")
            return {'CANCELLED'}
        self._area = area
        self._points = []
        self._drawing = False
        self._handle = bpy.types.SpaceView3D.draw_handler_add(self._draw, (), 'WINDOW', 'POST_PIXEL')
        area.header_text_set("Orvenna: drag to draw a closed outline, release to make it a solid; Esc cancels")
        context.window_manager.modal_handler_add(self)
        return {'RUNNING_MODAL'}

    def _inside(self, event):
        x, y = event.mouse_x - self._region.x, event.mouse_y - self._region.y
        return 0 <= x < self._region.width and 0 <= y < self._region.height, (x, y)

    def _draw(self):
        if len(self._points) < 2:
            return
        import gpu
        from gpu_extras.batch import batch_for_shader
        try:
            shader = gpu.shader.from_builtin('UNIFORM_COLOR')
        except ValueError:
            shader = gpu.shader.from_builtin('2D_UNIFORM_COLOR')
        batch = batch_for_shader(shader, 'LINE_STRIP', {"pos": [(x, y, 0.0) for x, y in self._points]})
        gpu.state.line_width_set(2.0)
        shader.bind()
        shader.uniform_float("color", (1.0, 0.55, 0.1, 1.0))
        batch.draw(shader)
        gpu.state.line_width_set(1.0)

    def _end(self):
        bpy.types.SpaceView3D.draw_handler_remove(self._handle, 'WINDOW')
        self._area.header_text_set(None)
        self._area.tag_redraw()

    def modal(self, context, event):
        if event.type in {'ESC', 'RIGHTMOUSE'} and event.value == 'PRESS':
            self._end()
            return {'CANCELLED'}
        if event.type == 'LEFTMOUSE' and event.value == 'PRESS':
            inside, point = self._inside(event)
            if inside:
                self._drawing = True
                self._points = [point]
            return {'RUNNING_MODAL'}
        if event.type in {'MOUSEMOVE', 'INBETWEEN_MOUSEMOVE'} and self._drawing:
            point = self._inside(event)[1]
            if point != self._points[-1]:
                self._points.append(point)
                self._area.tag_redraw()
            return {'RUNNING_MODAL'}
        if event.type == 'LEFTMOUSE' and event.value == 'RELEASE' and self._drawing:
            self._end()
            return self._finish(context)
        if not self._drawing and (event.type in {'MIDDLEMOUSE', 'WHEELUPMOUSE', 'WHEELDOWNMOUSE'}
                                  or not self._inside(event)[0]):
            return {'PASS_THROUGH'}  # the view can be turned and the rest of the window used meanwhile
        return {'RUNNING_MODAL'}

    def _finish(self, context):
        from bpy_extras import view3d_utils
        cursor = context.scene.cursor.location
        world = [tuple(view3d_utils.region_2d_to_location_3d(self._region, self._view, p, cursor))
                 for p in self._points]
        try:
            add_strokes(context, _target(context), [(np.array(world), self._view.view_rotation.copy())])
        except (builder.BuildError, ValueError) as error:
            return _report_failure(self, error)
        return {'FINISHED'}


class ORVENNA_OT_strokes_from_grease_pencil(bpy.types.Operator):
    """Each closed stroke of the active Grease Pencil object becomes a stroke, projected
    onto its drawing plane (into a selected sketch object, else a new one)"""
    bl_idname = "orvenna.strokes_from_grease_pencil"
    bl_label = "Strokes from Grease Pencil"
    bl_options = {'REGISTER', 'UNDO'}

    @classmethod
    def poll(cls, context):
        return context.active_object is not None and context.active_object.type == 'GPENCIL'

    def execute(self, context):
        pencil = context.active_object
        outlines = []
        for layer in pencil.data.layers:
            frame = layer.active_frame
            if layer.hide or frame is None:
                continue
            for stroke in frame.strokes:
                if not stroke.use_cyclic or len(stroke.points) < 3:
                    continue
                local = np.zeros(len(stroke.points) * 3, np.float32)
                stroke.points.foreach_get("co", local)
                matrix = np.array(pencil.matrix_world, dtype=np.float64)
                world = local.reshape(-1, 3).astype(np.float64) @ matrix[:3, :3].T + matrix[:3, 3]
                outlines.append((world, None))
        if not outlines:
            self.report({'ERROR'}, "Orvenna: the Grease Pencil object has no closed stroke "
                                   "(close a stroke with its Cyclic setting)")
            return {'CANCELLED'}
        target = next((so.sketch_of(o) for o in context.selected_objects if so.sketch_of(o) is not None), None)
        try:
            add_strokes(context, target, outlines, name=f"{pencil.name} sketch")
        except (builder.BuildError, ValueError) as error:
            return _report_failure(self, error)
        self.report({'INFO'}, f"Orvenna: {len(outlines)} strokes from {pencil.name}")
        return {'FINISHED'}


class ORVENNA_OT_trace_picture(bpy.types.Operator, ImportHelper):
    """Traces a picture's outlines (PNG or JPEG) into strokes of the active sketch object
    (a new one when none is active), facing the view, centred at the 3D cursor"""
    bl_idname = "orvenna.trace_picture"
    bl_label = "Trace picture"
    bl_options = {'REGISTER', 'UNDO'}
    filter_glob: bpy.props.StringProperty(default="*.png;*.jpg;*.jpeg", options={'HIDDEN'})

    def execute(self, context):
        path = os.path.abspath(bpy.path.abspath(self.filepath))
        obj = _target(context)
        doc = so.document(obj) if obj is not None else so.empty_document()
        group = int(obj.get(so.CURRENT_GROUP, 0)) if obj is not None else 0
        offset, scale = _group_frame(doc, group)
        matrix, rotation = geometry.local_matrix(obj)
        view = context.region_data if context.area is not None and context.area.type == 'VIEW_3D' else None
        view_to_world = view.view_rotation if view is not None else geometry.AXES_TURN
        orientation = geometry.view_orientation(rotation.conjugated() @ view_to_world)
        cursor = geometry.world_to_library(matrix, [tuple(context.scene.cursor.location)], offset, scale)
        centre = geometry.to_view(orientation, cursor)[0]
        settings = context.scene.orvenna
        stroke = {"image": {"file": path, "holes": bool(settings.holes),
                            "offset": [float(centre[0]), float(centre[1])]},
                  "orientation": list(orientation)}
        settings.stroke.to_stroke(stroke, depth_base=float(centre[2]))
        doc["groups"][group]["strokes"].append(stroke)
        place = f"groups[{group}].strokes[{len(doc['groups'][group]['strokes']) - 1}].image: "
        try:
            _settle(context, obj, doc, name=os.path.splitext(os.path.basename(path))[0])
        except builder.BuildError as error:
            # The place in the sketch text means nothing to the person: the picture's
            # name that follows it says what failed.
            return _report_failure(self, str(error).replace(place, "", 1))
        return {'FINISHED'}


class ORVENNA_OT_import_sketch(bpy.types.Operator, ImportHelper):
    """Imports a sketch file of orvenna as a sketch object"""
    bl_idname = "orvenna.import_sketch"
    bl_label = "Import Orvenna sketch"
    bl_options = {'REGISTER', 'UNDO'}
    filename_ext = ".json"
    filter_glob: bpy.props.StringProperty(default="*.json", options={'HIDDEN'})
    final: bpy.props.BoolProperty(name="Final", default=False,
                                  description="Build the final surfaces (carved), else the preview")

    def execute(self, context):
        path = os.path.abspath(bpy.path.abspath(self.filepath))
        try:
            result = so.run_build(path=path, final=self.final)
        except builder.BuildError as error:
            return _report_failure(self, error)
        obj = so.new_sketch_object(context, os.path.splitext(os.path.basename(path))[0])
        so.apply_result(context, obj, result)
        context.scene.orvenna.resolution = int(so.document(obj).get("resolution", 40))
        return {'FINISHED'}


class ORVENNA_OT_export_sketch(bpy.types.Operator, ExportHelper):
    """Writes the active sketch object's sketch file"""
    bl_idname = "orvenna.export_sketch"
    bl_label = "Export Orvenna sketch"
    filename_ext = ".json"
    filter_glob: bpy.props.StringProperty(default="*.json", options={'HIDDEN'})

    @classmethod
    def poll(cls, context):
        return _target(context) is not None

    def execute(self, context):
        obj = _target(context)
        path = os.path.abspath(bpy.path.abspath(self.filepath))
        temporary = f"{path}.tmp-{os.getpid()}"
        try:
            with open(temporary, "w", encoding="utf-8") as file:
                file.write(obj[so.SKETCH])
            os.replace(temporary, path)
        except OSError as error:
            return _report_failure(self, f"cannot write {path}: {error.strerror or error}")
        finally:
            if os.path.exists(temporary):
                os.remove(temporary)
        return {'FINISHED'}


class ORVENNA_OT_build_final(bpy.types.Operator):
    """Builds the final surfaces of the active sketch (differences and intersections
    carved) in the background; Esc cancels"""
    bl_idname = "orvenna.build_final"
    bl_label = "Build final"
    bl_options = {'REGISTER', 'UNDO'}

    @classmethod
    def poll(cls, context):
        return _target(context) is not None

    def execute(self, context):
        obj = _target(context)
        try:
            so.rebuild(context, obj, final=True)
        except builder.BuildError as error:
            return _report_failure(self, error)
        return {'FINISHED'}

    def invoke(self, context, event):
        obj = _target(context)
        self._name = obj.name
        self._text = obj[so.SKETCH]
        if so.stroke_count(json.loads(self._text)) == 0:
            return self.execute(context)
        try:
            self._job = builder.Job(text=self._text, final=True)
        except builder.BuildError as error:
            return _report_failure(self, error)
        self._timer = context.window_manager.event_timer_add(0.1, window=context.window)
        context.window_manager.modal_handler_add(self)
        self._status(context)
        return {'RUNNING_MODAL'}

    def _status(self, context, text=None):
        if context.workspace is None:
            return
        context.workspace.status_text_set(
            text if text is not None else
            f"Orvenna: building the final surfaces, {self._job.progress * 100:.0f} % (Esc cancels)")

    def _stop(self, context):
        context.window_manager.event_timer_remove(self._timer)
        if context.workspace is not None:
            context.workspace.status_text_set(None)

    def modal(self, context, event):
        if event.type == 'ESC' and event.value == 'PRESS':
            self._job.cancel()
            self._stop(context)
            self.report({'INFO'}, "Orvenna: final build cancelled")
            return {'CANCELLED'}
        if event.type != 'TIMER':
            return {'PASS_THROUGH'}
        if not self._job.finished:
            self._status(context)
            return {'PASS_THROUGH'}
        self._stop(context)
        obj = bpy.data.objects.get(self._name)
        try:
            result = self._job.result()
        except builder.BuildError as error:
            return _report_failure(self, error)
        if obj is None or obj.get(so.SKETCH) != self._text:
            self.report({'WARNING'}, "Orvenna: the sketch changed while it was built; build again")
            return {'CANCELLED'}
        so.apply_result(context, obj, result)
        return {'FINISHED'}


class ORVENNA_OT_select_stroke(bpy.types.Operator):
    """Selects a stroke of the history: its settings become editable"""
    bl_idname = "orvenna.select_stroke"
    bl_label = "Select stroke"
    bl_options = {'REGISTER', 'UNDO'}
    index: bpy.props.IntProperty(min=0)

    def execute(self, context):
        obj = _target(context)
        if obj is None:
            return {'CANCELLED'}
        strokes = so.flat_strokes(so.document(obj), int(obj.get(so.CURRENT_GROUP, 0)))
        if not 0 <= self.index < len(strokes):
            self.report({'ERROR'}, f"Orvenna: no stroke {self.index} in this group")
            return {'CANCELLED'}
        obj[so.SELECTED] = self.index
        obj.orvenna_edit.from_stroke(strokes[self.index])
        return {'FINISHED'}


class ORVENNA_OT_delete_stroke(bpy.types.Operator):
    """Deletes a stroke of the history"""
    bl_idname = "orvenna.delete_stroke"
    bl_label = "Delete stroke"
    bl_options = {'REGISTER', 'UNDO'}
    index: bpy.props.IntProperty(min=0)

    def execute(self, context):
        obj = _target(context)
        if obj is None:
            return {'CANCELLED'}
        doc = so.document(obj)
        group = int(obj.get(so.CURRENT_GROUP, 0))
        strokes = so.flat_strokes(doc, group)
        if not 0 <= self.index < len(strokes):
            self.report({'ERROR'}, f"Orvenna: no stroke {self.index} in this group")
            return {'CANCELLED'}
        del strokes[self.index]
        try:
            so.rebuild(context, obj, doc)
        except builder.BuildError as error:
            return _report_failure(self, error)
        obj[so.SELECTED] = min(int(obj.get(so.SELECTED, -1)), len(strokes) - 1)
        if obj[so.SELECTED] >= 0:
            obj.orvenna_edit.from_stroke(so.flat_strokes(so.document(obj), group)[obj[so.SELECTED]])
        return {'FINISHED'}


class ORVENNA_OT_apply_stroke_settings(bpy.types.Operator):
    """Gives the selected stroke the edited settings and rebuilds the sketch"""
    bl_idname = "orvenna.apply_stroke_settings"
    bl_label = "Apply to stroke"
    bl_options = {'REGISTER', 'UNDO'}

    def execute(self, context):
        obj = _target(context)
        if obj is None:
            return {'CANCELLED'}
        doc = so.document(obj)
        strokes = so.flat_strokes(doc, int(obj.get(so.CURRENT_GROUP, 0)))
        index = int(obj.get(so.SELECTED, -1))
        if not 0 <= index < len(strokes):
            self.report({'ERROR'}, "Orvenna: select a stroke of the history first")
            return {'CANCELLED'}
        obj.orvenna_edit.to_stroke(strokes[index])
        try:
            so.rebuild(context, obj, doc)
        except builder.BuildError as error:
            return _report_failure(self, error)
        return {'FINISHED'}


class ORVENNA_OT_add_group(bpy.types.Operator):
    """Adds a group (an independent object) to the active sketch; new strokes go to it"""
    bl_idname = "orvenna.add_group"
    bl_label = "Add group"
    bl_options = {'REGISTER', 'UNDO'}

    @classmethod
    def poll(cls, context):
        return _target(context) is not None

    def execute(self, context):
        obj = _target(context)
        doc = so.document(obj)
        doc["groups"].append({"offset": [0.0, 0.0, 0.0], "scale": 1.0, "strokes": []})
        try:
            so.rebuild(context, obj, doc)
        except builder.BuildError as error:
            return _report_failure(self, error)
        obj[so.CURRENT_GROUP] = len(doc["groups"]) - 1
        obj[so.SELECTED] = -1
        return {'FINISHED'}


class ORVENNA_OT_select_group(bpy.types.Operator):
    """Makes a group current: new strokes go to it and its history is listed"""
    bl_idname = "orvenna.select_group"
    bl_label = "Select group"
    bl_options = {'REGISTER', 'UNDO'}
    index: bpy.props.IntProperty(min=0)

    def execute(self, context):
        obj = _target(context)
        if obj is None or not 0 <= self.index < len(so.document(obj)["groups"]):
            return {'CANCELLED'}
        obj[so.CURRENT_GROUP] = self.index
        obj[so.SELECTED] = -1
        return {'FINISHED'}


class ORVENNA_OT_set_resolution(bpy.types.Operator):
    """Gives the active sketch the resolution of the panel and rebuilds it"""
    bl_idname = "orvenna.set_resolution"
    bl_label = "Set resolution"
    bl_options = {'REGISTER', 'UNDO'}

    @classmethod
    def poll(cls, context):
        return _target(context) is not None

    def execute(self, context):
        obj = _target(context)
        doc = so.document(obj)
        doc["resolution"] = int(context.scene.orvenna.resolution)
        try:
            so.rebuild(context, obj, doc)
        except builder.BuildError as error:
            return _report_failure(self, error)
        return {'FINISHED'}


CLASSES = (ORVENNA_OT_draw_outline, ORVENNA_OT_strokes_from_grease_pencil, ORVENNA_OT_trace_picture,
           ORVENNA_OT_import_sketch, ORVENNA_OT_export_sketch, ORVENNA_OT_build_final,
           ORVENNA_OT_select_stroke, ORVENNA_OT_delete_stroke, ORVENNA_OT_apply_stroke_settings,
           ORVENNA_OT_add_group, ORVENNA_OT_select_group, ORVENNA_OT_set_resolution)
