"""Run inside a real Blender window (under Xvfb) by run_window.sh, which plays the
person: it moves and presses the real mouse with xdotool and takes the screenshots.
This script sets the scene up and, from a timer, watches what the person's input
did, one step after the other; the two talk through small files in $ORVENNA_WORK:

1. the add-on enabled, the default cube gone, the viewport turned to the front, the
   sidebar open: writes set-up; the person clicks the sidebar's Orvenna tab; the
   drawing operator is started: writes ready-1;
2. the person drags an outline: a sketch object with one stroke and a solid appears;
   writes drawn-1 (the person takes a screenshot: the solid is drawn in its colour at
   the point its centre projects to), starts the drawing operator again and writes
   ready-2;
3. a second outline: two strokes; writes drawn-2; the person presses Ctrl+Z;
4. undo: the first stroke's mesh and sketch are back; writes undone (screenshot: the
   solid is drawn as it was after the first outline, in its colour, not black);
5. Build final in the background: its timer keeps Blender's own timers running until
   it finishes; writes built (screenshot: the final solid is drawn in its colour);
6. a heavy final build is started and the person presses Esc: cancelled, nothing
   changed; writes result.json with every check and quits.
"""

import json
import os
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bpy  # noqa: E402
import numpy as np  # noqa: E402

import common  # noqa: E402
from common import check, enable, group_meshes  # noqa: E402

WORK = os.environ["ORVENNA_WORK"]
SHOTS = os.environ["ORVENNA_SHOT_FOLDER"]
bpy.context.preferences.view.show_splash = False
state = {"step": "setup", "since": time.time(), "ticks": 0}


def say(name, **values):
    with open(os.path.join(WORK, name + ".tmp"), "w") as file:
        json.dump(values, file)
    os.replace(os.path.join(WORK, name + ".tmp"), os.path.join(WORK, name))
    print(f"step: {name} {values}", flush=True)


def heard(name):
    return os.path.exists(os.path.join(WORK, name))


def viewport():
    window = bpy.context.window_manager.windows[0]
    area = next(a for a in window.screen.areas if a.type == 'VIEW_3D')
    region = next(r for r in area.regions if r.type == 'WINDOW')
    return window, area, region


def screen_rect(window, region):
    """The region's rectangle in X11 screen coordinates (the window sits at 0, 0)."""
    return {"left": region.x, "top": window.height - (region.y + region.height), "width": region.width,
            "height": region.height}


def start_drawing(name):
    window, area, region = viewport()
    with bpy.context.temp_override(window=window, area=area, region=region):
        result = bpy.ops.orvenna.draw_outline('INVOKE_DEFAULT')
    check(result == {'RUNNING_MODAL'}, f"{name}: the drawing operator waits for the mouse")
    say(name, **screen_rect(window, region))


def sketch():
    found = common.sketch_objects()
    return found[0] if found else None


def snapshot(obj):
    return obj["orvenna_sketch"], [(p.copy(), f, c.copy()) for p, f, c in group_meshes(obj)]


def same(a, b):
    return a[0] == b[0] and len(a[1]) == len(b[1]) and all(
        np.array_equal(x[0], y[0]) and x[1] == y[1] and np.array_equal(x[2], y[2]) for x, y in zip(a[1], b[1]))


def strokes(obj):
    return len(json.loads(obj["orvenna_sketch"])["groups"][0]["strokes"])


def solid_centre(obj):
    """The screen point (X11 coordinates) the centre of the object's bounds is drawn at."""
    from bpy_extras import view3d_utils
    from mathutils import Vector

    window, area, region = viewport()
    corners = [obj.matrix_world @ Vector(c) for c in obj.bound_box]
    point = view3d_utils.location_3d_to_region_2d(region, area.spaces.active.region_3d,
                                                  sum(corners, Vector()) / len(corners))
    return round(region.x + point.x), round(window.height - (region.y + point.y))


def shot_colour(shot, point, half=3):
    """The mean colour (0..255) of a screenshot's pixels in the square of side
    2 * half + 1 around the point (ImageMagick reads the PNG file)."""
    x, y = point
    side = 2 * half + 1
    pixels = subprocess.run(["convert", os.path.join(SHOTS, shot + ".png"), "-crop", f"{side}x{side}+{x - half}+{y - half}",
                             "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return np.frombuffer(pixels, np.uint8).reshape(-1, 3).mean(axis=0)


def check_drawn_colour(what, shot, point, colour):
    """The solid is drawn in its colour (sRGB, 0..255) at the point: lit, so darker or
    lighter than the colour, but of its hue (RGB directions within about 11 degrees)
    and at least a quarter as bright, never black."""
    pixel = shot_colour(shot, point)
    colour = np.asarray(colour, np.float64)
    alike = float(pixel @ colour) / max(float(np.linalg.norm(pixel) * np.linalg.norm(colour)), 1e-9)
    check(alike >= 0.98 and pixel.max() >= 0.25 * colour.max(),
          f"{what}: the solid is drawn in its colour {colour.round().tolist()} at its centre {point} "
          f"(pixels {pixel.round().tolist()})")
    return pixel


def solid_colour(obj):
    """The mean of the sketch object's vertex colours (sRGB, 0..255)."""
    return group_meshes(obj)[0][2].mean(axis=0)


def setup():
    import gpu

    print(f"OpenGL: {gpu.platform.vendor_get()}, {gpu.platform.renderer_get()}", flush=True)
    enable()
    window, area, region = viewport()
    for obj in list(bpy.data.objects):
        if obj.type == 'MESH':
            bpy.data.objects.remove(obj)
    space = area.spaces.active
    space.show_region_ui = True
    space.shading.type = 'SOLID'
    space.shading.color_type = 'VERTEX'
    with bpy.context.temp_override(window=window, area=area, region=region):
        bpy.ops.view3d.view_axis(type='FRONT')
        bpy.ops.view3d.view_selected() if bpy.context.selected_objects else None
    space.region_3d.view_distance = 4.0
    bpy.context.scene.cursor.location = (0.0, 0.0, 0.0)
    bpy.context.scene.orvenna.stroke.colour = (0.2, 0.55, 0.9)
    bpy.ops.ed.undo_push(message="window test start")
    ui = next(r for r in area.regions if r.type == 'UI')
    say("set-up", **screen_rect(window, ui))
    return "wait-tab"


def tick():
    state["ticks"] += 1
    step = state["step"]
    try:
        if step == "setup":
            state["step"] = setup()
        elif step == "wait-tab":
            if heard("tab-clicked"):
                start_drawing("ready-1")
                state["step"] = "drawing-1"
        elif step == "drawing-1":
            obj = sketch()
            if obj is not None and strokes(obj) == 1:
                meshes = group_meshes(obj)
                check(len(meshes[0][0]) > 100, f"the first outline made a solid ({len(meshes[0][0])} vertices)")
                state["first"] = snapshot(obj)
                state["centre"] = solid_centre(obj)
                state["colour"] = solid_colour(obj)
                say("drawn-1", vertices=len(meshes[0][0]))
                state["step"] = "wait-shot-1"
        elif step == "wait-shot-1":
            if heard("shot-1"):
                state["drawn"] = check_drawn_colour("the first outline", "1-first-outline", state["centre"],
                                                    state["colour"])
                bpy.context.scene.orvenna.stroke.colour = (0.95, 0.5, 0.15)
                start_drawing("ready-2")
                state["step"] = "drawing-2"
        elif step == "drawing-2":
            obj = sketch()
            if obj is not None and strokes(obj) == 2:
                check(not same(snapshot(obj), state["first"]), "the second outline changed the solid")
                say("drawn-2")
                state["step"] = "undo"
        elif step == "undo":
            obj = sketch()
            if obj is not None and strokes(obj) == 1:
                check(same(snapshot(obj), state["first"]), "Ctrl+Z: the first stroke's mesh and sketch are back")
                say("undone")
                state["step"] = "wait-shot-undone"
        elif step == "wait-shot-undone":
            if heard("shot-undone"):
                obj = sketch()
                check(solid_centre(obj) == state["centre"], "Ctrl+Z: the solid is where it was")
                pixel = check_drawn_colour("Ctrl+Z", "3-undone", state["centre"], solid_colour(obj))
                difference = float(np.abs(pixel - state["drawn"]).max())
                check(difference <= 8, f"Ctrl+Z: the solid is drawn as after the first outline (pixels "
                                       f"{pixel.round().tolist()} now, {state['drawn'].round().tolist()} then)")
                window, area, region = viewport()
                bpy.context.view_layer.objects.active = obj
                state["build_ticks"] = state["ticks"]
                with bpy.context.temp_override(window=window, area=area, region=region):
                    result = bpy.ops.orvenna.build_final('INVOKE_DEFAULT')
                check(result == {'RUNNING_MODAL'}, "Build final runs in the background")
                state["step"] = "building"
        elif step == "building":
            obj = sketch()
            if obj is not None and obj.get("orvenna_final"):
                ticks = state["ticks"] - state["build_ticks"]
                check(ticks >= 2, f"Blender's timers ran while the final surfaces were built ({ticks} ticks)")
                say("built")
                state["step"] = "wait-shot-2"
        elif step == "wait-shot-2":
            if heard("shot-2"):
                obj = sketch()
                check_drawn_colour("Build final", "4-built", solid_centre(obj), solid_colour(obj))
                # About 20 s of final build (a fine lattice, a deep stroke carved).
                doc = {"resolution": 200, "groups": [{"strokes": [
                    {"circle": {"centre": [0, 0], "radius": 0.5}, "depthScale": 3},
                    {"circle": {"centre": [0.3, 0], "radius": 0.3}, "mode": "subtract", "depthOffset": 0.2}]}]}
                sketch_module = common.addon().sketch_object
                sketch_module.rebuild(bpy.context, obj, doc)
                bpy.ops.ed.undo_push(message="heavy sketch")
                state["heavy"] = snapshot(obj)
                window, area, region = viewport()
                with bpy.context.temp_override(window=window, area=area, region=region):
                    result = bpy.ops.orvenna.build_final('INVOKE_DEFAULT')
                check(result == {'RUNNING_MODAL'}, "a heavy final build started")
                state["heavy_started"] = time.time()
                say("heavy", **screen_rect(window, region))
                state["step"] = "cancelling"
        elif step == "cancelling":
            if heard("escaped"):
                obj = sketch()
                if time.time() - state["heavy_started"] > 1.0:
                    check(not obj.get("orvenna_final") and same(snapshot(obj), state["heavy"]),
                          "Esc cancelled the final build and changed nothing")
                    state["step"] = "done"
        elif step == "done":
            say("result.json", failures=common.failures)
            bpy.ops.wm.quit_blender()
            return None
        if time.time() - state["since"] > 120:
            check(False, f"timed out at step {step}")
            say("result.json", failures=common.failures)
            bpy.ops.wm.quit_blender()
            return None
    except Exception:
        traceback.print_exc()
        check(False, f"step {step} raised")
        say("result.json", failures=common.failures)
        bpy.ops.wm.quit_blender()
        return None
    return 0.2


bpy.app.timers.register(tick, first_interval=1.0)
