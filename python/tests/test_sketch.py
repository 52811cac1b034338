"""Sketch files: built here as orvenna builds them (the same arrays), written back,
and checked with orvenna's messages.

The library's random generator, which its triangulation draws from, continues
across every stroke of a process and is never reset. So each comparison with
orvenna builds its sketch in a new interpreter, where the generator starts as it
does in orvenna."""

import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

import orvenna

from conftest import export_with_orvenna, run_python
from pictures import disc, ink_on_paper, ring_and_disc, write_png

EXAMPLES = ["blob", "teddy", "carved", "intersection", "tilted", "relief", "groups", "fish-picture"]

BUILD_AND_SAVE = """
import numpy as np, orvenna
with orvenna.Scene() as scene:
    {build}
    mesh = scene.mesh(final={final})
    np.savez({out!r}, positions=mesh.vertices, normals=mesh.normals, colours=mesh.colours,
             triangles=mesh.faces, quads=mesh.quads)
"""


def python_arrays(build: str, final: bool, out: Path) -> dict:
    run_python(BUILD_AND_SAVE.format(build=build, final=final, out=str(out)))
    with np.load(out) as saved:
        return {key: saved[key] for key in saved.files}


def expect_same_arrays(ours: dict, theirs: dict) -> None:
    assert ours["quads"].shape == (0, 4)
    for key in ("positions", "normals", "colours", "triangles"):
        assert ours[key].shape == theirs[key].shape, key
        assert np.array_equal(ours[key], theirs[key]), f"{key} differ"


@pytest.mark.parametrize("final", [False, True], ids=["preview", "final"])
@pytest.mark.parametrize("name", EXAMPLES)
def test_a_sketch_file_gives_orvennas_arrays(program, examples, tmp_path, name, final):
    sketch = examples / f"{name}.json"
    theirs = export_with_orvenna(program, sketch, tmp_path / "orvenna.ply", final)
    ours = python_arrays(f"scene.load_sketch({str(sketch)!r})", final, tmp_path / "python.npz")
    expect_same_arrays(ours, theirs)


@pytest.mark.parametrize("orientation", [[0.70710683, 0.70710683, 0, 0], [0.94, 0.2, -0.25, 0]],
                         ids=["floats-of-a-unit-quaternion", "not-unit"])
def test_an_orientation_is_made_unit_as_orvenna_makes_it(program, tmp_path, orientation):
    # The first is kept as it is (its length is within 1e-6 of 1), the second divided by
    # its length: either way the arrays are orvenna's.
    sketch = tmp_path / "turned.json"
    sketch.write_text(json.dumps({"strokes": [{"ellipse": {"centre": [0, 0], "radii": [0.4, 0.25]},
                                               "orientation": orientation, "tilt": [0.2, 0]}]}))
    theirs = export_with_orvenna(program, sketch, tmp_path / "orvenna.ply", False)
    ours = python_arrays(f"scene.load_sketch({str(sketch)!r})", False, tmp_path / "python.npz")
    expect_same_arrays(ours, theirs)


# One sketch, once as a file for orvenna and once as calls of the Python interface.
SKETCH = {
    "resolution": 32,
    "groups": [
        {"strokes": [
            {"ellipse": {"centre": [0, -0.1], "radii": [0.4, 0.3], "angle": 15}, "colour": [176, 118, 66],
             "relief": {"front": 0.06, "paint": [{"centre": [0.1, 0], "radius": 0.15, "value": 0.8},
                                                 {"centre": [-0.1, -0.1], "radius": 0.1, "value": -0.5,
                                                  "profile": "flat"}]}},
            {"circle": {"centre": [0.25, 0.25], "radius": 0.1, "points": 24},
             "mirror": {"axis": "x", "plane": 0.0}, "depthOffset": 0.1},
            {"points": [[-0.1, -0.3], [0.1, -0.3], [0.12, -0.15], [-0.12, -0.15]], "mode": "subtract",
             "depthOffset": 0.25, "colour": [90, 30, 20]},
        ]},
        {"offset": [0.9, 0.2, 0], "scale": 0.5, "strokes": [
            {"circle": {"centre": [0, 0], "radius": 0.3}, "orientation": [0.94, 0.2, -0.25, 0],
             "tilt": [0.2, -0.1], "thickness": 0.05, "depthScale": 0.8},
            {"ellipse": {"centre": [0.1, 0], "radii": [0.3, 0.15]}, "orientation": "top", "mode": "intersection"},
        ]},
    ],
}

PYTHON_CALLS = """
    scene.current_group.resolution = 32
    scene.add_stroke(orvenna.ellipse((0, -0.1), (0.4, 0.3), angle=15), colour=(176, 118, 66),
                     relief=orvenna.Relief(front=0.06, paint=(orvenna.Dab((0.1, 0), 0.15, 0.8),
                                                               orvenna.Dab((-0.1, -0.1), 0.1, -0.5, "flat"))))
    scene.add_stroke(orvenna.circle((0.25, 0.25), 0.1, points=24), mirror=orvenna.Mirror("x", 0.0),
                     depth_offset=0.1)
    scene.add_stroke([(-0.1, -0.3), (0.1, -0.3), (0.12, -0.15), (-0.12, -0.15)], mode="subtract",
                     depth_offset=0.25, colour=(90, 30, 20))
    group = scene.add_group(offset=(0.9, 0.2, 0), scale=0.5)
    group.resolution = 32
    group.add_stroke(orvenna.circle((0, 0), 0.3), orientation=(0.94, 0.2, -0.25, 0), tilt=(0.2, -0.1),
                     thickness=0.05, depth_scale=0.8)
    group.add_stroke(orvenna.ellipse((0.1, 0), (0.3, 0.15)), orientation="top", mode="intersection")
"""


@pytest.mark.parametrize("final", [False, True], ids=["preview", "final"])
def test_a_sketch_built_with_python_calls_gives_orvennas_arrays(program, tmp_path, final):
    sketch = tmp_path / "sketch.json"
    sketch.write_text(json.dumps(SKETCH))
    theirs = export_with_orvenna(program, sketch, tmp_path / "orvenna.ply", final)
    ours = python_arrays(PYTHON_CALLS.strip().replace("\n    ", "\n    "), final, tmp_path / "python.npz")
    expect_same_arrays(ours, theirs)


@pytest.mark.parametrize("name", EXAMPLES)
def test_a_saved_sketch_is_the_same_sketch_to_orvenna(program, examples, tmp_path, name):
    saved = tmp_path / f"{name}-saved.json"
    run_python(f"""
import orvenna
with orvenna.Scene() as scene:
    scene.load_sketch({str(examples / f"{name}.json")!r})
    scene.save_sketch({str(saved)!r})
""")
    original = export_with_orvenna(program, examples / f"{name}.json", tmp_path / "original.ply", True)
    again = export_with_orvenna(program, saved, tmp_path / "again.ply", True)
    for key in original:
        assert np.array_equal(original[key], again[key]), key
    orvenna.read_sketch(saved)


def test_saved_parameters_read_back_unchanged(scene, examples, tmp_path):
    scene.load_sketch(examples / "groups.json")
    scene.groups[0].strokes[1].mirror = orvenna.Mirror("y", 0.125)
    before = [(s.group.index, s.colour, s.depth_offset, s.depth_scale, s.tilt, s.thickness, s.mirror,
               s.front_relief, s.back_relief, s.mode, s.outline.tobytes()) for s in scene.strokes]
    transforms = [(g.offset, g.scale, g.resolution) for g in scene.groups]
    scene.save_sketch(tmp_path / "saved.json")
    scene.load_sketch(tmp_path / "saved.json")
    after = [(s.group.index, s.colour, s.depth_offset, s.depth_scale, s.tilt, s.thickness, s.mirror,
              s.front_relief, s.back_relief, s.mode, s.outline.tobytes()) for s in scene.strokes]
    assert after == before
    assert [(g.offset, g.scale, g.resolution) for g in scene.groups] == transforms


def test_what_a_sketch_file_cannot_hold_is_refused(scene, tmp_path):
    stroke = scene.add_stroke(orvenna.circle((0, 0), 0.3))
    stroke.relief = np.full(stroke.relief_shape, 0.5, np.float32)
    with pytest.raises(ValueError, match="painted from cells"):
        scene.save_sketch(tmp_path / "cells.json")
    stroke.paint_relief([orvenna.Dab((0, 0), 0.2, 1.0)])
    scene.save_sketch(tmp_path / "dabs.json")
    scene.add_group().resolution = 20
    scene.add_stroke(orvenna.circle((0, 0), 0.3))
    with pytest.raises(ValueError, match="different resolutions"):
        scene.save_sketch(tmp_path / "resolutions.json")
    assert not (tmp_path / "resolutions.json").exists()


BAD_SKETCHES = [
    {"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}, "mode": "unoin"}]},
    {"strokes": [{"circle": {"centre": [0, 0], "radius": -1}}]},
    {"strokes": [{"points": [[0, 0], [1, 0]]}]},
    {"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}, "colour": [0, 300, 0]}]},
    {"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}, "colour": "red"}]},
    {"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}, "orientation": "sideways"}]},
    {"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}, "mirror": {"axis": "w"}}]},
    {"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}, "depthScale": 0}]},
    {"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}, "colour": [1, 2, 3], "shade": 1}]},
    {"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}, "relief": {"paint": [{"centre": [0, 0]}]}}]},
    {"groups": []},
    {"groups": [{"strokes": []}], "strokes": []},
    {"resolution": 0, "strokes": []},
    {"resolution": 2.5, "strokes": []},
    {"groups": [{"scale": 0, "strokes": []}]},
]


@pytest.mark.parametrize("document", BAD_SKETCHES, ids=[str(i) for i in range(len(BAD_SKETCHES))])
def test_a_bad_sketch_gets_orvennas_message(program, tmp_path, document):
    path = tmp_path / "bad.json"
    path.write_text(json.dumps(document))
    result = subprocess.run([program, "info", str(path)], capture_output=True, text=True)
    assert result.returncode == 3, result.stderr
    with pytest.raises(orvenna.SketchError) as error:
        orvenna.read_sketch(path)
    assert f"orvenna: {error.value}" == result.stderr.strip()


def test_only_a_regular_file_is_read_as_a_sketch(program, tmp_path):
    # A FIFO would wait for a writer for ever, a device give bytes without end, a file
    # above the limit is refused from its size: each with orvenna's message.
    fifo = tmp_path / "fifo.json"
    os.mkfifo(fifo)
    large = tmp_path / "large.json"
    with open(large, "wb") as file:
        file.truncate(orvenna.sketch.MAX_SKETCH_BYTES + 1)
    cases = [(fifo, "it is a FIFO, not a regular file"),
             (Path("/dev/zero"), "it is a character device, not a regular file"),
             (large, "the file is too large for a sketch (more than 67108864 bytes)")]
    for path, reason in cases:
        result = subprocess.run([program, "info", str(path)], capture_output=True, text=True, timeout=60)
        assert result.returncode == 3, result.stderr
        with pytest.raises(orvenna.SketchError) as error:
            orvenna.read_sketch(path)
        assert reason in str(error.value)
        assert f"orvenna: {error.value}" == result.stderr.strip()
    with pytest.raises(orvenna.SketchError, match=r"a\\0\.json: cannot read the file: a file name cannot hold a NUL"):
        orvenna.read_sketch(str(tmp_path / "a\0.json"))


def test_a_nul_in_a_pictures_file_name_gets_orvennas_message(program, tmp_path):
    path = tmp_path / "nul.json"
    path.write_text('{"strokes": [{"image": {"file": "a\\u0000b.png"}}]}')
    result = subprocess.run([program, "info", str(path)], capture_output=True, text=True)
    assert result.returncode == 3, result.stderr
    with pytest.raises(orvenna.SketchError) as error:
        orvenna.read_sketch(path)
    assert "a\\0b.png: cannot read the file: a file name cannot hold a NUL character" in str(error.value)
    assert f"orvenna: {error.value}" == result.stderr.strip()


def test_deeply_nested_json_is_a_sketch_error():
    with pytest.raises(orvenna.SketchError, match="nested too deeply"):
        orvenna.parse_sketch('{"strokes": ' + "[" * 100000 + "]" * 100000 + "}")


def test_a_field_given_twice_and_comments(tmp_path):
    path = tmp_path / "twice.json"
    path.write_text('{"strokes": [ // a comment\n /* and "another" */ {"circle": {"centre": [0, 0], '
                    '"radius": 0.3, "radius": 0.4}}]}')
    with pytest.raises(orvenna.SketchError, match=r"strokes\[0\]\.circle\.radius: the field is given twice"):
        orvenna.read_sketch(path)
    path.write_text('{"strokes": [ // a comment with "quotes"\n /* and /* more */ '
                    '{"circle": {"centre": [0, 0], "radius": 0.3}, "colour": [1, 2, 3]}]}')
    sketch = orvenna.read_sketch(path)
    assert sketch.groups[0].strokes[0].colour == (1, 2, 3)
    with pytest.raises(orvenna.SketchError, match="not valid JSON"):
        orvenna.parse_sketch('{"strokes": [}')


# A picture's strokes: a circle first, then the ring and the disc of the picture with
# the stroke's settings, the ring's hole carved through after it.
IMAGE_SKETCH = {"resolution": 30, "strokes": [
    {"circle": {"centre": [0, 0.6], "radius": 0.2}},
    {"image": {"file": "pictures/ring and disc.png", "holes": True}, "colour": [10, 20, 30], "depthScale": -2,
     "thickness": 0.1, "tilt": [0.1, 0], "relief": {"front": 0.05, "paint": [{"centre": [0, 0], "radius": 0.2,
                                                                             "value": 1}]}},
]}


@pytest.mark.parametrize("final", [False, True], ids=["preview", "final"])
def test_an_image_stroke_gives_orvennas_arrays(program, tmp_path, final):
    write_png(tmp_path / "pictures" / "ring and disc.png", ring_and_disc())
    sketch = tmp_path / "picture.json"
    sketch.write_text(json.dumps(IMAGE_SKETCH))
    theirs = export_with_orvenna(program, sketch, tmp_path / "orvenna.ply", final)
    ours = python_arrays(f"scene.load_sketch({str(sketch)!r})", final, tmp_path / "python.npz")
    expect_same_arrays(ours, theirs)


def test_an_image_stroke_becomes_its_regions_and_holes(tmp_path):
    write_png(tmp_path / "pictures" / "ring and disc.png", ring_and_disc())
    (tmp_path / "sketches").mkdir()
    sketch = tmp_path / "sketches" / "picture.json"
    sketch.write_text(json.dumps(IMAGE_SKETCH).replace("pictures/", "../pictures/"))
    strokes = orvenna.read_sketch(sketch).groups[0].strokes
    assert [(s.where, s.outline_kind, s.mode) for s in strokes] == [
        ("strokes[0]", "circle", "union"),
        ("strokes[1].image region 0", "image region", "union"),
        ("strokes[1].image hole 0", "image hole", "subtract"),
        ("strokes[1].image region 1", "image region", "union")]
    ring, hole, disc_stroke = strokes[1:]
    for s in (ring, hole, disc_stroke):
        assert s.colour == (10, 20, 30)
        assert s.outline.dtype == np.float32 and len(s.outline) >= 6
    for s in (ring, disc_stroke):
        assert s.thickness == np.float32(0.1) and s.tilt == (np.float32(0.1), 0.0) and s.depth_scale == -2.0
    assert ring.relief is not None
    # The hole carves without relief as a prism through the ring inflated at depth scale
    # -2 with a band of 0.1: its depth scale made positive and its tilt turned with it,
    # its band 0.1 + 2 x the ring's depth over it (the hole lies in the ring's middle:
    # 1.2 x 0.4, the ring's inradius).
    assert hole.relief is None
    assert hole.depth_scale == 2.0 and hole.tilt == (np.float32(-0.1), -0.0)
    assert hole.thickness == pytest.approx(0.1 + 2 * 1.2 * 0.4, abs=0.03)
    assert np.all(ring.outline[:, 0] < 0) and np.all(disc_stroke.outline[:, 0] > 0)


def _picture_folder(folder: Path) -> None:
    write_png(folder / "p.png", ring_and_disc())
    (folder / "notes.png").write_text("notes")
    # A speck of 3 x 3 pixels beside a disc: kept when no speck is dropped, too small for a solid.
    specks = ink_on_paper(200, 200, disc(100, 100, 40))
    specks[10:13, 10:13] = 30
    write_png(folder / "specks.png", specks)


# The fields of "image" and more fields of the stroke.
BAD_IMAGE_STROKES = [
    ('"file": "gone.png"', ""),
    ('"file": "notes.png"', ""),
    ('"file": "p.png", "threshold": 5', ""),
    ('"file": "specks.png", "minArea": 0', ""),
    ('"holes": true', ""),
    ('"file": ""', ""),
    ('"file": 3', ""),
    ('"file": "p.png", "thresold": 9', ""),
    ('"file": "p.png", "threshold": 256', ""),
    ('"file": "p.png", "channel": "red"', ""),
    ('"file": "p.png", "invert": 1', ""),
    ('"file": "p.png", "minArea": -1', ""),
    ('"file": "p.png", "scale": 0', ""),
    ('"file": "p.png", "offset": [1]', ""),
    ('"file": "p.png", "spacing": 0.02', ""),
    ('"file": "p.png"', ', "points": [[0, 0], [1, 0], [0, 1]]'),
    ('"file": "p.png"', ', "mode": "intersection"'),
    ('"file": "p.png"', ', "mode": "subtract-from"'),
    ('"file": "p.png", "holes": true', ', "mode": "subtract"'),
    ('"file": "p.png"', ', "colour": [1, 2]'),
]


@pytest.mark.parametrize("image, extra", BAD_IMAGE_STROKES, ids=[str(i) for i in range(len(BAD_IMAGE_STROKES))])
def test_a_bad_image_stroke_gets_orvennas_message(program, tmp_path, image, extra):
    _picture_folder(tmp_path)
    path = tmp_path / "bad.json"
    path.write_text('{"strokes": [{"image": {' + image + "}" + extra + "}]}")
    result = subprocess.run([program, "info", str(path)], capture_output=True, text=True)
    assert result.returncode == 3, result.stderr
    with pytest.raises(orvenna.SketchError) as error:
        orvenna.read_sketch(path)
    assert f"orvenna: {error.value}" == result.stderr.strip()
    assert str(error.value).startswith(f"{path}: strokes[0]")


def test_picture_paths_of_parsed_text_are_taken_from_the_folder_given(tmp_path, monkeypatch):
    write_png(tmp_path / "pictures" / "p.png", ring_and_disc())
    text = '{"strokes": [{"image": {"file": "pictures/p.png"}}]}'
    assert len(orvenna.parse_sketch(text, tmp_path).groups[0].strokes) == 2
    with pytest.raises(orvenna.SketchError, match="^strokes\\[0\\].image: pictures/p.png: cannot read the file"):
        orvenna.parse_sketch(text)
    monkeypatch.chdir(tmp_path)
    assert len(orvenna.parse_sketch(text).groups[0].strokes) == 2
