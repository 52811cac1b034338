"""The "Orvenna" tab of the 3D viewport's sidebar and the File menu entries."""

import json

import bpy

from . import sketch_object as so


def _settings(layout, settings):
    layout.prop(settings, "mode")
    layout.prop(settings, "colour")
    column = layout.column(align=True)
    column.prop(settings, "depth_offset")
    column.prop(settings, "depth_scale")
    layout.prop(settings, "tilt")
    layout.prop(settings, "thickness")
    row = layout.row(align=True)
    row.prop(settings, "mirror_enabled")
    sub = row.row(align=True)
    sub.active = settings.mirror_enabled
    sub.prop(settings, "mirror_axis", text="")
    sub.prop(settings, "mirror_plane", text="Plane")


class VIEW3D_PT_orvenna(bpy.types.Panel):
    bl_label = "Orvenna"
    bl_idname = "VIEW3D_PT_orvenna"
    bl_space_type = 'VIEW_3D'
    bl_region_type = 'UI'
    bl_category = "Orvenna"

    def draw(self, context):
        layout = self.layout
        layout.operator("orvenna.draw_outline", icon='GREASEPENCIL')
        row = layout.row(align=True)
        row.operator("orvenna.strokes_from_grease_pencil", text="From Grease Pencil")
        row.operator("orvenna.trace_picture", text="Trace picture")
        row = layout.row(align=True)
        row.operator("orvenna.import_sketch", text="Import", icon='IMPORT')
        row.operator("orvenna.export_sketch", text="Export", icon='EXPORT')


class VIEW3D_PT_orvenna_sketch(bpy.types.Panel):
    bl_label = "Sketch"
    bl_idname = "VIEW3D_PT_orvenna_sketch"
    bl_space_type = 'VIEW_3D'
    bl_region_type = 'UI'
    bl_category = "Orvenna"

    def draw(self, context):
        layout = self.layout
        obj = so.sketch_of(context.active_object)
        if obj is None:
            layout.label(text="No sketch object is active")
            return
        try:
            doc = json.loads(obj[so.SKETCH])
            doc["groups"][0]
        except (TypeError, ValueError, KeyError, IndexError):
            layout.label(text=f"{obj.name}: its sketch text cannot be read", icon='ERROR')
            return
        current = int(obj.get(so.CURRENT_GROUP, 0))
        selected = int(obj.get(so.SELECTED, -1))
        layout.label(text=f"{obj.name}: {'final' if obj.get('orvenna_final') else 'preview'}")
        box = layout.box()
        row = box.row()
        row.label(text="Groups")
        row.operator("orvenna.add_group", text="", icon='ADD')
        for g, group in enumerate(doc["groups"]):
            operator = box.operator("orvenna.select_group", depress=(g == current),
                                    text=f"Group {g}: {len(group.get('strokes', []))} strokes")
            operator.index = g
        box = layout.box()
        box.label(text=f"History of group {current}")
        strokes = doc["groups"][current].get("strokes", []) if current < len(doc["groups"]) else []
        for s, stroke in enumerate(strokes):
            row = box.row(align=True)
            colour = stroke.get("colour", [204, 204, 204])
            operator = row.operator("orvenna.select_stroke", depress=(s == selected),
                                    text=f"{s}: {stroke.get('mode', 'union')}  {colour[0]} {colour[1]} {colour[2]}")
            operator.index = s
            operator = row.operator("orvenna.delete_stroke", text="", icon='X')
            operator.index = s
        if 0 <= selected < len(strokes):
            box = layout.box()
            box.label(text=f"Stroke {selected}")
            _settings(box, obj.orvenna_edit)
            box.operator("orvenna.apply_stroke_settings")
        row = layout.row(align=True)
        row.prop(context.scene.orvenna, "resolution")
        row.operator("orvenna.set_resolution", text="Set")
        layout.operator("orvenna.build_final", icon='MOD_REMESH')


class VIEW3D_PT_orvenna_next_stroke(bpy.types.Panel):
    bl_label = "Next stroke"
    bl_idname = "VIEW3D_PT_orvenna_next_stroke"
    bl_space_type = 'VIEW_3D'
    bl_region_type = 'UI'
    bl_category = "Orvenna"

    def draw(self, context):
        _settings(self.layout, context.scene.orvenna.stroke)
        self.layout.prop(context.scene.orvenna, "holes")


def menu_import(self, context):
    self.layout.operator("orvenna.import_sketch", text="Orvenna sketch (.json)")


def menu_export(self, context):
    self.layout.operator("orvenna.export_sketch", text="Orvenna sketch (.json)")


CLASSES = (VIEW3D_PT_orvenna, VIEW3D_PT_orvenna_sketch, VIEW3D_PT_orvenna_next_stroke)


def register():
    for cls in CLASSES:
        bpy.utils.register_class(cls)
    bpy.types.TOPBAR_MT_file_import.append(menu_import)
    bpy.types.TOPBAR_MT_file_export.append(menu_export)


def unregister():
    bpy.types.TOPBAR_MT_file_export.remove(menu_export)
    bpy.types.TOPBAR_MT_file_import.remove(menu_import)
    for cls in reversed(CLASSES):
        bpy.utils.unregister_class(cls)
