"""Installs the add-on's zip into $BLENDER_USER_SCRIPTS and enables and disables it
twice: each enable registers the operators, panels, properties and menu entries,
each disable removes every one of them and leaves no handler behind."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import addon_utils  # noqa: E402
import bpy  # noqa: E402

from common import MODULE, check, environment, finish  # noqa: E402

OPERATORS = ["draw_outline", "strokes_from_grease_pencil", "trace_picture", "import_sketch", "export_sketch",
             "build_final", "select_stroke", "delete_stroke", "apply_stroke_settings", "add_group",
             "select_group", "set_resolution"]


def registered_operators():
    found = []
    for name in OPERATORS:
        try:
            getattr(bpy.ops.orvenna, name).get_rna_type()
            found.append(name)
        except (KeyError, AttributeError):
            pass
    return found


def state():
    """What the add-on may add to Blender: types, properties, menu entries, handlers."""
    return {
        "types": sorted(n for n in dir(bpy.types) if "orvenna" in n.lower()),
        "operators": registered_operators(),
        "scene property": hasattr(bpy.types.Scene, "orvenna"),
        "object property": hasattr(bpy.types.Object, "orvenna_edit"),
        "import menu": len(bpy.types.TOPBAR_MT_file_import._dyn_ui_initialize()),
        "export menu": len(bpy.types.TOPBAR_MT_file_export._dyn_ui_initialize()),
        "handlers": {n: len(getattr(bpy.app.handlers, n)) for n in dir(bpy.app.handlers)
                     if isinstance(getattr(bpy.app.handlers, n), list)},
    }


before = state()
check(before["operators"] == [] and before["types"] == [], "nothing of the add-on before it is installed")
result = bpy.ops.preferences.addon_install(filepath=environment("ORVENNA_ADDON_ZIP"), overwrite=True)
check(result == {'FINISHED'}, "the zip installs")
folder = os.path.join(environment("BLENDER_USER_SCRIPTS"), "addons", MODULE)
for part in ("__init__.py", "worker.py", "vendor/orvenna/__init__.py", "lib/libOrvennaDesigner.so.0",
             "lib/libOrvennaTracer.so.0"):
    check(os.path.isfile(os.path.join(folder, part)), f"the installed add-on holds {part}")

errors = []
for round_ in (1, 2):
    module = addon_utils.enable(MODULE, default_set=True, handle_error=errors.append)
    check(module is not None and not errors, f"enable {round_}: no error ({errors})")
    enabled = state()
    check(enabled["operators"] == OPERATORS, f"enable {round_}: every operator registered")
    check({"VIEW3D_PT_orvenna", "VIEW3D_PT_orvenna_sketch", "VIEW3D_PT_orvenna_next_stroke"}
          <= set(enabled["types"]),
          f"enable {round_}: the sidebar panels registered")
    check(enabled["scene property"] and enabled["object property"], f"enable {round_}: the settings registered")
    check(enabled["import menu"] == before["import menu"] + 1 and enabled["export menu"] == before["export menu"] + 1,
          f"enable {round_}: one File > Import and one File > Export entry")
    check(addon_utils.check(MODULE) == (True, True), f"enable {round_}: Blender counts it enabled")
    addon_utils.disable(MODULE, default_set=True, handle_error=errors.append)
    check(not errors, f"disable {round_}: no error ({errors})")
    after = state()
    check(after == before, f"disable {round_}: no leftover class, property, menu entry or handler "
                           f"({[k for k in after if after[k] != before[k]]})")
    check(addon_utils.check(MODULE) == (False, False), f"disable {round_}: Blender counts it disabled")
finish()
