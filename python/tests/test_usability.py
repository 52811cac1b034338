"""What a person meets using the package from an editor and a terminal: the
parameters spelled out for help() and type checkers, the standard errors for files
and folders that are not there, a short repr of a mesh, and a build that reports its
progress and stops on Ctrl+C."""

from __future__ import annotations

import inspect
import os
import pydoc
import re
import signal
import subprocess
import sys
import textwrap
import typing

import numpy as np
import pytest

import orvenna
from orvenna.scene import _EXPORTERS

# Stretched sixfold at 60 cells per unit: its final surface takes seconds.
SLOW_OUTLINE = "orvenna.ellipse((0, 0), (0.9, 0.85))"
SLOW_SETTINGS = "depth_scale=6"


def test_add_stroke_and_export_spell_out_their_parameters_with_types():
    scene_stroke = inspect.signature(orvenna.Scene.add_stroke)
    group_stroke = inspect.signature(orvenna.Group.add_stroke)
    export = inspect.signature(orvenna.Scene.export)
    for signature in (scene_stroke, export):
        kinds = {p.kind for p in signature.parameters.values()}
        assert inspect.Parameter.VAR_KEYWORD not in kinds, signature
    # The scene's add_stroke has the group's parameters, with the same defaults.
    assert list(scene_stroke.parameters.values()) == list(group_stroke.parameters.values())
    assert list(export.parameters)[1:] == ["path", "final", "format", "normals", "colours", "name", "binary",
                                            "comment", "z_up", "author", "on_plate", "unit"]
    # Every option of every exporter is a parameter.
    assert {key for _, specs in _EXPORTERS.values() for key, _, _ in specs} <= set(export.parameters)

    hints = typing.get_type_hints(orvenna.Scene.add_stroke)
    assert typing.get_origin(hints["mode"]) is typing.Literal
    assert typing.get_args(hints["mode"]) == orvenna.COMBINE_MODES
    export_hints = typing.get_type_hints(orvenna.Scene.export)
    (formats,) = [a for a in typing.get_args(export_hints["format"]) if a is not type(None)]
    assert set(typing.get_args(formats)) == {e[1:] for e in _EXPORTERS}
    (units,) = [a for a in typing.get_args(export_hints["unit"]) if a is not type(None)]
    assert typing.get_args(units) == ("micron", "millimeter", "centimeter", "inch", "foot", "meter")

    # What help() shows.
    text = pydoc.render_doc(orvenna.Scene.add_stroke, renderer=pydoc.plaintext)
    assert "mode: Literal['union', 'intersection', 'subtract', 'subtract-from'] = 'union'" in text, text
    assert "**" not in text.splitlines()[2], text
    text = pydoc.render_doc(orvenna.Scene.export, renderer=pydoc.plaintext)
    assert "unit: Optional[Literal['micron'" in text, text


def test_spelled_out_parameters_reach_the_library(scene, tmp_path):
    scene.add_stroke(orvenna.circle((0, 0), 0.3), colour=(10, 20, 30))
    bite = scene.add_stroke(orvenna.circle((0.25, 0), 0.12), mode="subtract", depth_offset=0.1)
    assert (bite.mode, bite.colour, bite.depth_offset) == ("subtract", (10, 20, 30), pytest.approx(0.1))
    # A format named whatever the file is called; its options by name.
    scene.export(tmp_path / "mesh.data", format="obj", normals=True, name="ball")
    text = (tmp_path / "mesh.data").read_text()
    assert text.count("\nvn ") > 0 and "ball" in text
    scene.export(tmp_path / "mesh.3mf", unit="inch")
    assert (tmp_path / "mesh.3mf").read_bytes().startswith(b"PK")
    with pytest.raises(TypeError, match="not binary"):
        scene.export(tmp_path / "mesh.obj", binary=True)
    with pytest.raises(ValueError, match='unknown format "fbx"'):
        scene.export(tmp_path / "mesh.obj", format="fbx")


def test_files_and_folders_that_are_not_there_raise_the_standard_errors(scene, tmp_path):
    missing = tmp_path / "no-such-sketch.json"
    for read in (orvenna.read_sketch, scene.load_sketch):
        with pytest.raises(FileNotFoundError) as caught:
            read(missing)
        assert isinstance(caught.value, orvenna.SketchError)
        assert caught.value.filename == str(missing)
        assert str(caught.value) == f"{missing}: cannot read the file: No such file or directory"

    scene.add_stroke(orvenna.circle((0, 0), 0.3))
    target = tmp_path / "no-such-folder" / "out.glb"
    for write in (scene.export, scene.save_sketch):
        with pytest.raises(NotADirectoryError) as caught:
            write(target)
        assert isinstance(caught.value, orvenna.OrvennaError)
        assert caught.value.filename == str(target)
        assert str(caught.value) == f"cannot write {target}: the folder {target.parent} does not exist"
    assert not target.parent.exists()


def test_a_mesh_shows_its_counts_and_bounds(scene):
    scene.add_stroke(orvenna.ellipse((0.1, 0), (0.4, 0.3)))
    mesh = scene.mesh()
    text = repr(mesh)
    low, high = mesh.bounds
    expected = (f"<orvenna.Mesh {len(mesh.vertices)} vertices, {len(mesh.faces)} triangles, bounds "
                f"({low[0]:.4g}, {low[1]:.4g}, {low[2]:.4g}) .. ({high[0]:.4g}, {high[1]:.4g}, {high[2]:.4g})>")
    assert text == expected
    assert len(mesh.vertices) > 100 and "\n" not in text
    scene.reset()
    assert repr(scene.mesh()) == "<orvenna.Mesh 0 vertices, 0 triangles, empty>"


def test_the_build_reports_its_progress(scene):
    scene.add_stroke(orvenna.ellipse((0, 0), (0.9, 0.85)), depth_scale=6)
    seen = []
    scene.build(progress=seen.append)
    assert scene.is_built
    assert len(seen) >= 3, seen
    assert seen == sorted(seen), seen
    assert all(0.0 <= f <= 1.0 for f in seen), seen
    assert seen[-1] == 1.0 and seen[-2] < 1.0, seen


def test_an_exception_of_the_progress_callback_cancels_the_build(scene):
    scene.add_stroke(orvenna.ellipse((0, 0), (0.9, 0.85)), depth_scale=6)
    preview = scene.mesh()

    def stop(fraction):
        raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        scene.build(progress=stop)
    assert not scene.is_built
    np.testing.assert_array_equal(scene.mesh().vertices, preview.vertices)


def test_ctrl_c_cancels_the_running_build_cleanly(tmp_path):
    """A script built as a person writes it, stopped with SIGINT (what Ctrl+C sends)
    while the library builds."""
    script = textwrap.dedent(f"""
        import sys
        import orvenna
        scene = orvenna.Scene()
        scene.add_stroke({SLOW_OUTLINE}, {SLOW_SETTINGS})
        preview = len(scene.mesh().vertices)
        try:
            scene.build(progress=lambda f: print("progress", f, flush=True))
        except KeyboardInterrupt:
            print("interrupted", flush=True)
        print("built", scene.is_built, flush=True)
        print("same preview", len(scene.mesh().vertices) == preview, flush=True)
        scene.add_stroke(orvenna.circle((0, 0), 0.2))
        print("then", len(scene.mesh().vertices) > 0, flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-P", "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=dict(os.environ))
    lines = []
    for line in child.stdout:
        lines.append(line.strip())
        if line.startswith("progress") and len(lines) == 1:
            child.send_signal(signal.SIGINT)
    child.wait(timeout=120)
    error = child.stderr.read()
    assert child.returncode == 0, (lines, error)
    progress = [line for line in lines if line.startswith("progress")]
    assert progress and lines[len(progress)] == "interrupted", lines
    assert all(float(line.split()[1]) < 1.0 for line in progress), lines
    assert lines[len(progress) + 1:] == ["built False", "same preview True", "then True"], lines
    assert error == "", error
