"""Outlines from pictures: the tests draw pictures of known shapes (arrays and PNG
files), trace them, and check the counts of regions and holes, that every outline
lies within a pixel of the true boundary and turns counter-clockwise, that arrays
and files give the same outlines, and the failures."""

import os
import shutil
from pathlib import Path

import numpy as np
import pytest

import orvenna

from conftest import run_python
from pictures import bitmap, cut_out, disc, ink_on_paper, ring, ring_and_disc, union, write_png

# The letter A, 5 x 7 cells of 20 pixels: one region with one hole.
LETTER_A = [
    " ### ",
    "#   #",
    "#   #",
    "#####",
    "#   #",
    "#   #",
    "#   #",
]


def signed_area(points: np.ndarray) -> float:
    x, y = points[:, 0], points[:, 1]
    return 0.5 * float(np.sum(x * np.roll(y, -1) - np.roll(x, -1) * y))


def drawing_units(width: int, height: int, x: float, y: float, r: float = 0.0):
    """A point and a length of the picture (x right, y down, pixels) in drawing units:
    the picture fitted into -1..1, y up."""
    s = 2.0 / max(width, height)
    return s * (x - 0.5 * width), s * (0.5 * height - y), s * r


def distance_to_circle(points: np.ndarray, centre, radius: float) -> np.ndarray:
    return np.abs(np.hypot(points[:, 0] - centre[0], points[:, 1] - centre[1]) - radius)


# name, picture, regions, holes (traced with holes=True)
PICTURES = [
    ("disc", lambda: ink_on_paper(200, 200, disc(100, 100, 60)), 1, 0),
    ("ring", lambda: ink_on_paper(200, 200, ring(100, 100, 70, 30)), 1, 1),
    ("two blobs", lambda: ink_on_paper(200, 120, union(disc(50, 50, 35), disc(150, 70, 40))), 2, 0),
    ("ring and disc", ring_and_disc, 2, 1),
    ("letter A", lambda: ink_on_paper(140, 180, bitmap(LETTER_A, 20, 20, 20)), 1, 1),
    ("cut-out", lambda: cut_out(160, 160, union(disc(45, 45, 30), disc(115, 115, 30))), 2, 0),
]


@pytest.mark.parametrize("make, regions, holes", [p[1:] for p in PICTURES], ids=[p[0] for p in PICTURES])
def test_regions_and_holes_are_counted(make, regions, holes):
    trace = orvenna.trace_image(make(), holes=True)
    assert (trace.regions, trace.holes) == (regions, holes)
    assert trace.kinds.count("region") == regions and trace.kinds.count("hole") == holes
    for outline in trace.outlines:
        assert outline.points.ndim == 2 and outline.points.shape[1] == 2 and len(outline.points) >= 6
        assert outline.points.dtype == np.float64
        assert signed_area(outline.points) > 0.0, f"{outline.kind} {outline.region} turns clockwise"
    # Without holes, they are filled: the regions only.
    assert orvenna.trace_image(make()).kinds == ["region"] * regions


def test_a_disc_is_traced_within_a_pixel_of_its_edge():
    outlines = orvenna.outline_from_image(ink_on_paper(200, 160, disc(120, 70, 50)))
    assert isinstance(outlines, list) and len(outlines) == 1
    x, y, r = drawing_units(200, 160, 120, 70, 50)
    pixel = 2.0 / 200
    assert distance_to_circle(outlines[0], (x, y), r).max() <= pixel
    # Points about 0.05 apart, all the way round.
    gaps = np.hypot(*(np.roll(outlines[0], -1, axis=0) - outlines[0]).T)
    assert gaps.min() >= 0.035 and abs(gaps.mean() - 0.05) < 0.005


def test_a_ring_and_its_hole_are_traced_within_a_pixel_of_their_edges():
    trace = orvenna.trace_image(ink_on_paper(200, 200, ring(90, 110, 70, 30)), holes=True)
    outer, hole = trace.outlines
    assert (outer.kind, outer.hole, hole.kind, hole.region, hole.hole) == ("region", None, "hole", 0, 0)
    x, y, r_outer = drawing_units(200, 200, 90, 110, 70)
    r_inner = drawing_units(200, 200, 0, 0, 30)[2]
    pixel = trace.pixel_size
    assert pixel == pytest.approx(0.01)
    assert distance_to_circle(outer.points, (x, y), r_outer).max() <= pixel
    assert distance_to_circle(hole.points, (x, y), r_inner).max() <= pixel
    assert hole.inradius == pytest.approx(r_inner, abs=pixel)
    # The hole lies in the ring's middle: the ring's solid reaches its full depth over
    # it (1.2 x its inradius), and the two outlines share their centre.
    assert hole.cut_depth == pytest.approx(1.2 * outer.inradius, abs=0.01)
    assert hole.cut_shift == pytest.approx((0.0, 0.0), abs=pixel)
    assert outer.cut_depth == 0.0 and outer.cut_shift == (0.0, 0.0)
    assert orvenna.trace.hole_thickness(hole.cut_depth, hole.cut_shift, -2.0, 0.1, (0.3, 0.2)) == pytest.approx(
        0.1 + 2.0 * (hole.cut_depth + abs(0.3 * hole.cut_shift[0] + 0.2 * hole.cut_shift[1])), abs=1e-12)


def test_scale_offset_and_spacing_place_the_outline():
    picture = ink_on_paper(200, 200, disc(100, 100, 60))
    (points,) = orvenna.outline_from_image(picture, scale=0.5, offset=(0.3, -0.2), spacing=0.04)
    assert distance_to_circle(points, (0.3, -0.2), 0.3).max() <= 0.005
    gaps = np.hypot(*(np.roll(points, -1, axis=0) - points).T)
    assert abs(gaps.mean() - 0.04) < 0.004


def test_the_channel_threshold_and_invert():
    # A cut-out is traced by its alpha. By brightness its transparent pixels count as
    # white paper: the orange (brightness about 156) is inside below 200, not below 100.
    picture = cut_out(160, 160, disc(80, 80, 40))
    trace = orvenna.trace_image(picture)
    assert trace.channel == "alpha" and trace.regions == 1
    by_brightness = orvenna.trace_image(picture, channel="brightness", threshold=200)
    assert (by_brightness.channel, by_brightness.regions) == ("brightness", 1)
    with pytest.raises(orvenna.TraceError, match="no region found"):
        orvenna.trace_image(picture, channel="brightness", threshold=100)
    # Inverted, the paper around a disc is the region and the disc its hole.
    inverted = orvenna.trace_image(ink_on_paper(200, 200, disc(100, 100, 50)), invert=True, holes=True)
    assert inverted.kinds == ["region", "hole"]
    assert distance_to_circle(inverted.outlines[1].points, (0.0, 0.0), 0.5).max() <= 0.01
    # A threshold darker than the ink finds nothing.
    with pytest.raises(orvenna.TraceError) as error:
        orvenna.trace_image(ink_on_paper(100, 100, disc(50, 50, 30)), threshold=20, name="ink")
    assert error.value.kind == "no region" and str(error.value).startswith("ink: no region found")


@pytest.mark.parametrize("name, make", [(p[0], p[1]) for p in PICTURES if p[0] in ("ring", "two blobs", "cut-out")],
                         ids=["ring", "two blobs", "cut-out"])
def test_an_array_gives_the_outlines_of_its_file(tmp_path, name, make):
    picture = make()
    path = write_png(tmp_path / f"{name}.png", picture)
    from_array = orvenna.trace_image(picture, holes=True)
    for given in (path, str(path)):
        from_file = orvenna.trace_image(given, holes=True)
        assert from_file.kinds == from_array.kinds
        assert (from_file.width, from_file.height, from_file.threshold) == (
            from_array.width, from_array.height, from_array.threshold)
        for a, b in zip(from_array.points, from_file.points):
            assert np.array_equal(a, b)


def test_masks_fractions_and_wide_integers_are_pixels_too():
    picture = ink_on_paper(160, 120, union(disc(40, 60, 30), disc(120, 60, 30)))
    expected = orvenna.outline_from_image(picture, threshold=128)
    for given in (picture.astype(np.int64), picture.astype(np.float32) / 255.0, picture[..., None],
                  np.repeat(picture[..., None], 3, axis=2)):
        got = orvenna.outline_from_image(given, threshold=128)
        assert len(got) == len(expected)
        for a, b in zip(expected, got):
            assert np.array_equal(a, b)
    # A mask: true inside.
    mask = picture < 128
    assert [len(o) for o in orvenna.outline_from_image(mask)] == [len(o) for o in expected]


def test_pictures_that_cannot_be_traced(tmp_path):
    (tmp_path / "notes.png").write_text("notes")
    specks = ink_on_paper(200, 200, disc(100, 100, 40))
    specks[10:13, 10:13] = 30
    cases = [
        (tmp_path / "gone.png", {}, "unreadable", f"{tmp_path / 'gone.png'}: cannot read the file"),
        (tmp_path / "notes.png", {}, "unreadable", f"{tmp_path / 'notes.png'}: not a PNG or JPEG"),
        (np.full((20, 20), 90, np.uint8), {}, "no region", "the picture: no region found"),
        (specks, {"min_area": 0, "name": "specks"}, "region too small", "specks: region 0 (9 pixels"),
        (specks, {"spacing": 0.01}, "bad options", "the picture: the point spacing must be between 0.035 and 1"),
        (specks, {"scale": 0}, "bad options", "the picture: the scale must be greater than 0"),
        (np.zeros((0, 5), np.uint8), {}, "bad picture", "the picture: "),
    ]
    for image, options, kind, message in cases:
        with pytest.raises(orvenna.TraceError) as error:
            orvenna.outline_from_image(image, **options)
        assert error.value.kind == kind, str(error.value)
        assert str(error.value).startswith(message), str(error.value)
    # Options and pixels refused before tracing.
    for image, options, error_type, message in [
        (specks, {"channel": "red"}, ValueError, 'unknown channel "red"'),
        (specks, {"threshold": -1}, ValueError, "threshold must be between 0 and 255"),
        (specks, {"min_area": -5}, ValueError, "minimum area must be 0 or more"),
        (specks, {"offset": (1, 2, 3)}, ValueError, "an offset is 2 numbers"),
        (np.zeros((4, 4, 5), np.uint8), {}, ValueError, "not an array of shape"),
        (np.full((4, 4), 300), {}, ValueError, "0..255"),
        (np.full((4, 4), 1.5), {}, ValueError, "0..1"),
        (np.full((4, 4), "a"), {}, TypeError, "cannot be traced"),
    ]:
        with pytest.raises(error_type, match=message):
            orvenna.outline_from_image(image, **options)


def test_traced_outlines_become_solids(scene):
    for outline in orvenna.outline_from_image(ring_and_disc()):
        scene.add_stroke(outline)
    assert len(scene.strokes) == 2
    bounds = scene.bounds()
    assert bounds is not None and bounds.minimum[0] < -0.8 and bounds.maximum[0] > 0.8


# ---- finding the tracer library ---------------------------------------------------

FIND = """
import orvenna
print(orvenna.tracer_path({argument}))
print(len(orvenna.outline_from_image({picture!r}{tracer})))
"""


def clean_environment(**extra: str) -> dict:
    hidden = ("ORVENNA_LIBRARY", "ORVENNA_TRACER_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")
    env = {k: v for k, v in os.environ.items() if k not in hidden}
    env.update(extra)
    return env


@pytest.fixture
def picture_file(tmp_path) -> str:
    return str(write_png(tmp_path / "discs.png", ink_on_paper(120, 60, union(disc(30, 30, 20), disc(90, 30, 20)))))


def find(picture: str, env: dict, argument: str = "", tracer: str = "") -> list:
    code = FIND.format(argument=argument, picture=picture, tracer=f", tracer={tracer}" if tracer else "")
    return run_python(code, env=env).split()


def test_the_tracer_is_found_beside_the_library(library_path, tracer_file, picture_file):
    out = find(picture_file, clean_environment(ORVENNA_LIBRARY=library_path))
    assert os.path.realpath(out[0]) == os.path.realpath(tracer_file) and out[1] == "2"
    # So is it beside a library loaded by its path.
    code = f"""
import orvenna
with orvenna.Scene({library_path!r}):
    print(orvenna.tracer_path())
"""
    assert os.path.realpath(run_python(code, env=clean_environment()).strip()) == os.path.realpath(tracer_file)


def test_an_explicit_tracer_and_the_environment_variable_come_first(library_path, tracer_file, tmp_path,
                                                                   picture_file):
    copy = str(tmp_path / "libOrvennaTracer.so")
    shutil.copy(tracer_file, copy)
    env = clean_environment(ORVENNA_LIBRARY=library_path)
    assert find(picture_file, env, argument=repr(copy), tracer=repr(copy)) == [copy, "2"]
    assert find(picture_file, dict(env, ORVENNA_TRACER_LIBRARY=copy)) == [copy, "2"]


def test_a_tracer_beside_the_package_is_found(tracer_file, tmp_path, picture_file):
    package = Path(orvenna.__file__).parent
    copy = tmp_path / "site" / "orvenna"
    shutil.copytree(package, copy, ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(tracer_file, copy / "libOrvennaTracer.so.0")
    out = find(picture_file, clean_environment(PYTHONPATH=str(tmp_path / "site")))
    assert out == [str((copy / "libOrvennaTracer.so.0").resolve()), "2"]


def test_the_dynamic_loader_finds_an_installed_tracer(tracer_file, tmp_path, picture_file):
    lib = tmp_path / "lib"
    lib.mkdir()
    shutil.copy(tracer_file, lib / "libOrvennaTracer.so.0")
    assert find(picture_file, clean_environment(LD_LIBRARY_PATH=str(lib))) == ["libOrvennaTracer.so.0", "2"]


def test_a_missing_tracer_is_an_error_that_says_how_to_name_one(tmp_path, picture_file):
    code = f"""
import orvenna
try:
    orvenna.outline_from_image({picture_file!r})
except orvenna.OrvennaError as error:
    print(error)
"""
    out = run_python(code, env=clean_environment(ORVENNA_TRACER_LIBRARY=str(tmp_path / "missing.so")))
    assert "cannot load the picture tracer" in out
    assert "missing.so" in out and "$ORVENNA_TRACER_LIBRARY" in out
