"""The stroke settings: those of the next stroke (per scene) and those of the
selected stroke of a sketch object (editable after drawing)."""

import bpy

MODES = [("union", "Union", "Joined to what the group held before"),
         ("subtract", "Subtract", "Carved out of what the group held before"),
         ("intersection", "Intersection", "Keeps only what it shares with what came before"),
         ("subtract-from", "Subtract from", "What came before is carved out of it")]
AXES = [("x", "X", ""), ("y", "Y", ""), ("z", "Z", "")]


class OrvennaStrokeSettings(bpy.types.PropertyGroup):
    mode: bpy.props.EnumProperty(name="Mode", items=MODES, default="union")
    colour: bpy.props.FloatVectorProperty(name="Colour", subtype='COLOR_GAMMA', size=3, min=0.0, max=1.0,
                                          default=(0.8, 0.8, 0.8))
    depth_offset: bpy.props.FloatProperty(name="Depth offset", default=0.0,
                                          description="Shift along the view axis (for a new stroke: from "
                                                      "the plane through the 3D cursor)")
    depth_scale: bpy.props.FloatProperty(name="Depth scale", default=1.0,
                                         description="Stretch along the view axis, not 0")
    tilt: bpy.props.FloatVectorProperty(name="Tilt", size=2, default=(0.0, 0.0),
                                        description="Slope of the depth across the outline (x, y)")
    thickness: bpy.props.FloatProperty(name="Thickness", default=0.0, min=0.0,
                                       description="Half-width of a flat band between the halves")
    mirror_enabled: bpy.props.BoolProperty(name="Mirror", default=False)
    mirror_axis: bpy.props.EnumProperty(name="Mirror axis", items=AXES, default="x")
    mirror_plane: bpy.props.FloatProperty(name="Mirror plane", default=0.0)

    def to_stroke(self, stroke, depth_base=0.0):
        """Writes the settings into a stroke of a sketch document."""
        stroke["mode"] = self.mode
        stroke["colour"] = [int(round(max(0.0, min(1.0, c)) * 255.0)) for c in self.colour]
        stroke["depthOffset"] = depth_base + self.depth_offset
        stroke["depthScale"] = self.depth_scale
        stroke["tilt"] = [self.tilt[0], self.tilt[1]]
        stroke["thickness"] = self.thickness
        stroke["mirror"] = {"enabled": self.mirror_enabled, "axis": self.mirror_axis,
                            "plane": self.mirror_plane}

    def from_stroke(self, stroke):
        """Takes the settings of a stroke of a (normalised) sketch document."""
        self.mode = stroke.get("mode", "union")
        self.colour = [c / 255.0 for c in stroke.get("colour", [204, 204, 204])]
        self.depth_offset = stroke.get("depthOffset", 0.0)
        self.depth_scale = stroke.get("depthScale", 1.0)
        self.tilt = stroke.get("tilt", [0.0, 0.0])
        self.thickness = stroke.get("thickness", 0.0)
        mirror = stroke.get("mirror", {})
        self.mirror_enabled = mirror.get("enabled", False)
        self.mirror_axis = mirror.get("axis", "z")
        self.mirror_plane = mirror.get("plane", 0.0)


class OrvennaSceneSettings(bpy.types.PropertyGroup):
    stroke: bpy.props.PointerProperty(type=OrvennaStrokeSettings)
    holes: bpy.props.BoolProperty(name="Carve holes", default=True,
                                  description="Traced pictures: carve the holes of their regions")
    resolution: bpy.props.IntProperty(name="Resolution", min=1, max=1000, default=40,
                                      description="Lattice cells per unit length")


CLASSES = (OrvennaStrokeSettings, OrvennaSceneSettings)


def register():
    for cls in CLASSES:
        bpy.utils.register_class(cls)
    bpy.types.Scene.orvenna = bpy.props.PointerProperty(type=OrvennaSceneSettings)
    bpy.types.Object.orvenna_edit = bpy.props.PointerProperty(type=OrvennaStrokeSettings)


def unregister():
    del bpy.types.Object.orvenna_edit
    del bpy.types.Scene.orvenna
    for cls in reversed(CLASSES):
        bpy.utils.unregister_class(cls)
