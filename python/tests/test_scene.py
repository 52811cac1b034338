"""Groups, strokes and their parameters through the Python interface."""

import math

import numpy as np
import pytest

import orvenna


def body(scene, **settings):
    return scene.add_stroke(orvenna.circle((0, 0), 0.3), **settings)


def test_a_new_scene_is_one_empty_group(scene):
    assert len(scene.groups) == 1
    assert scene.strokes == ()
    assert scene.is_built
    assert scene.current_group.resolution == 40
    assert scene.groups[0].offset == (0.0, 0.0, 0.0) and scene.groups[0].scale == 1.0


def test_parameters_read_back_what_was_set(scene):
    stroke = body(scene)
    assert stroke.colour == (204, 204, 204)
    assert (stroke.depth_offset, stroke.depth_scale, stroke.thickness, stroke.tilt) == (0.0, 1.0, 0.0, (0.0, 0.0))
    assert stroke.mirror == orvenna.Mirror("z", 0.0, False)
    rows = [
        ("colour", (255, 128, 0)),
        ("depth_offset", np.float32(0.12)),
        ("depth_scale", np.float32(0.7)),
        ("thickness", np.float32(0.04)),
        ("tilt", (np.float32(0.3), np.float32(-0.2))),
        ("mirror_axis", "x"),
        ("mirror_plane", np.float32(0.05)),
        ("mirror_enabled", True),
        ("front_relief", np.float32(0.08)),
        ("back_relief", np.float32(0.01)),
        ("mode", "intersection"),
    ]
    for name, value in rows:
        setattr(stroke, name, value)
        assert getattr(stroke, name) == value, name
    assert stroke.mirror == orvenna.Mirror("x", np.float32(0.05), True)
    assert stroke.orientation == (1.0, 0.0, 0.0, 0.0)


def test_a_new_stroke_takes_colour_and_depth_offset_from_the_one_before(scene):
    first = body(scene, colour=(10, 20, 30), depth_offset=0.1, thickness=0.05)
    second = scene.add_stroke(orvenna.circle((0.2, 0), 0.2))
    assert second.colour == first.colour
    assert second.depth_offset == first.depth_offset
    assert second.thickness == 0.0, "every other setting starts at its default"


def test_strokes_insert_at_a_position_and_delete_from_the_middle(scene):
    a = body(scene)
    c = scene.add_stroke(orvenna.circle((0.4, 0), 0.2))
    b = scene.add_stroke(orvenna.circle((0.2, 0.3), 0.2), position=1, mode="subtract")
    assert [s.index for s in (a, b, c)] == [0, 1, 2]
    assert scene.current_group.strokes == (a, b, c)
    assert (a.mode, b.mode, c.mode) == ("union", "subtract", "union")
    b.delete()
    assert scene.current_group.strokes == (a, c)
    assert c.index == 1 and c.mode == "union"
    with pytest.raises(orvenna.OrvennaError, match="deleted"):
        b.colour
    with pytest.raises(ValueError, match="position"):
        scene.add_stroke(orvenna.circle((0, 0), 0.2), position=5)


def test_groups_are_placed_selected_and_deleted(scene):
    first = scene.current_group
    body(scene)
    second = scene.add_group(offset=(1.5, 0, 0), scale=0.5)
    assert scene.current_group is second
    stroke = scene.add_stroke(orvenna.circle((0, 0), 0.3))
    assert stroke.group is second and first.strokes != second.strokes
    assert second.offset == (1.5, 0.0, 0.0) and second.scale == 0.5
    box = second.mesh().bounds
    assert box.minimum[0] == pytest.approx(1.5 - 0.15, abs=0.03)
    scene.current_group = first
    assert scene.add_stroke(orvenna.circle((0.1, 0), 0.2)).group is first
    first.delete()
    assert scene.groups == (second,) and second.index == 0
    assert scene.current_group is second
    second.delete()
    assert len(scene.groups) == 1 and scene.groups[0].strokes == ()
    with pytest.raises(ValueError, match="scale"):
        scene.current_group.scale = 0


def test_a_resolution_set_before_the_first_stroke_applies_from_it(scene):
    group = scene.current_group
    group.resolution = 24
    assert group.resolution == 24
    body(scene)
    assert group.resolution == 24
    group.resolution = 30
    assert group.resolution == 30
    for bad in (0, 1001, 2.5, True):
        with pytest.raises(ValueError, match="resolution"):
            group.resolution = bad


@pytest.mark.parametrize("settings, message", [
    ({"colour": (256, 0, 0)}, "colour"),
    ({"colour": (1, 2)}, "colour"),
    ({"mode": "unoin"}, "unknown combine mode"),
    ({"depth_scale": 0}, "depth scale"),
    ({"thickness": -0.1}, "thickness"),
    ({"depth_offset": math.nan}, "depth offset"),
    ({"orientation": "sideways"}, "unknown view"),
    ({"orientation": (0, 0, 0, 0)}, "all zeros"),
    ({"mirror": "w"}, "unknown axis"),
])
def test_settings_the_library_would_refuse_raise_value_errors(scene, settings, message):
    with pytest.raises(ValueError, match=message):
        body(scene, **settings)


def test_outlines_that_give_no_solid_raise(scene):
    with pytest.raises(ValueError, match="at least 3 points"):
        scene.add_stroke([(0, 0), (1, 1)])
    with pytest.raises(ValueError, match=r"\(n, 2\)"):
        scene.add_stroke([0, 1, 2, 3])
    with pytest.raises(orvenna.OrvennaError, match="no solid"):
        scene.add_stroke([(0, 0), (0.001, 0), (0, 0.001)])
    assert scene.strokes == ()


def test_the_orientation_is_made_a_unit_quaternion(scene):
    stroke = body(scene, orientation=(2, 0, 2, 0))
    w, x, y, z = stroke.orientation
    assert (w, y) == (np.float32(math.sqrt(0.5)), np.float32(math.sqrt(0.5)))
    assert body(scene, orientation="right").orientation[2] == np.float32(-math.sqrt(0.5))


def test_the_outline_reads_back_and_redraws(scene):
    outline = orvenna.ellipse((0.1, 0.2), (0.3, 0.2), angle=30, points=24)
    stroke = scene.add_stroke(outline)
    assert np.array_equal(stroke.outline, outline)
    smaller = orvenna.circle((0, 0), 0.2, points=20)
    before = stroke.bounds
    stroke.outline = smaller
    assert np.array_equal(stroke.outline, smaller)
    assert stroke.bounds.maximum[0] < before.maximum[0]


def test_relief_is_an_image_of_the_rasters_shape(scene):
    stroke = body(scene)
    height, width = stroke.relief_shape
    assert height > 0 and width > 0 and not stroke.has_relief
    image = stroke.relief
    assert image.shape == (height, width) and image.dtype == np.float32
    cells = np.zeros((height, width), np.float32)
    cells[height // 2, width // 2] = 0.5
    stroke.relief = cells
    assert stroke.has_relief and stroke.relief[height // 2, width // 2] == 0.5
    assert stroke.relief_dabs is None
    with pytest.raises(ValueError, match="cells"):
        stroke.relief = np.zeros((height + 1, width), np.float32)


def test_relief_painted_with_dabs_raises_the_front(scene):
    flat = body(scene)
    flat_front = flat.bounds.maximum[2]
    raised = scene.add_stroke(orvenna.circle((1, 0), 0.3),
                              relief={"front": 0.1, "paint": [orvenna.Dab((1, 0), 0.2, 1.0)]})
    assert raised.has_relief and raised.relief_dabs == (orvenna.Dab((1, 0), 0.2, 1.0),)
    assert raised.bounds.maximum[2] > flat_front + 0.05


def test_the_stroke_at_a_point(scene):
    a = body(scene)
    b = scene.add_stroke(orvenna.circle((0.1, 0), 0.3))
    assert scene.find_stroke_at((0.05, 0, 0)) is b
    assert scene.find_stroke_at((0.05, 0, 0), skip=b) is a
    assert scene.find_stroke_at((0.05, 0, 0), stop=a) is a
    assert scene.find_stroke_at((5, 5, 5)) is None


def test_build_carves_a_difference(scene):
    body(scene)
    bite = scene.add_stroke(orvenna.circle((0.3, 0), 0.15), mode="subtract")
    assert not scene.is_built
    preview = scene.mesh()
    scene.build()
    assert scene.is_built
    carved = scene.mesh()
    assert carved.bounds.maximum[0] < preview.bounds.maximum[0] - 0.1
    assert bite.bounds is not None


def test_spheres_of_every_group_or_of_one(scene):
    body(scene)
    group = scene.add_group(offset=(3, 0, 0))
    scene.add_stroke(orvenna.circle((0, 0), 0.2))
    every = scene.spheres()
    own = group.spheres()
    assert every.centres.shape == (len(every.radii), 3) and every.centres.dtype == np.float32
    assert 0 < len(own.radii) < len(every.radii)
    assert np.all(every.radii > 0)
    assert np.all(np.abs(own.centres[:, 0]) < 0.2), "centres stay in the group's own frame"


def test_the_triangle_dump_is_written(scene, tmp_path, monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    body(scene)
    scene.dump_triangles()
    assert (tmp_path / "su.txt").stat().st_size > 0
