"""Arguments that would reach the library other than meant: refused in Python with a
message, before any call."""

import warnings

import numpy as np
import pytest

import orvenna


def test_a_file_name_with_a_nul_is_refused(scene, tmp_path):
    # The C function would see only the part before the NUL and write "out".
    scene.add_stroke(orvenna.circle((0, 0), 0.4))
    target = tmp_path / "out"
    with pytest.raises(ValueError, match="a file name cannot hold a NUL character"):
        scene.export(str(tmp_path / "out\0.obj"))
    assert not target.exists()
    with pytest.raises(ValueError, match="a file name cannot hold a NUL character"):
        orvenna.trace_image(str(tmp_path / "cat\0.png"))


def _redraw(scene):
    scene.add_stroke(orvenna.circle((0, 0), 0.4)).outline = orvenna.circle((0, 0), 0.3) * (1 + 1j)


def _relief(scene):
    stroke = scene.add_stroke(orvenna.circle((0, 0), 0.4))
    stroke.relief = np.zeros(stroke.relief_shape, complex)


@pytest.mark.parametrize("call", [
    lambda scene: scene.add_stroke(orvenna.circle((0, 0), 0.4) + 0j),
    _redraw,
    _relief,
    lambda scene: orvenna.trace_image(np.zeros((8, 8), complex)),
], ids=["outline", "redrawn outline", "relief", "picture"])
def test_complex_arrays_are_refused_without_a_warning(scene, call):
    # numpy would drop the imaginary parts with a warning and go on.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(TypeError, match="takes real numbers, not complex ones"):
            call(scene)


def test_a_refusal_by_the_work_limit_names_the_limit(scene):
    assert scene.work_limit == 32
    scene.work_limit = 1
    try:
        scene.add_stroke(orvenna.circle((0, 0), 0.1))
        scene.current_group.resolution = 1000
        with pytest.raises(orvenna.OrvennaError,
                           match=r"; stroke 2 of group 0: its outline, 1\.80 x 1\.80, is too large for the "
                                 r"resolution 1000; it would need more than the library's "
                                 r"work limit of 1 million lattice nodes \(the outline is too large for the "
                                 r"resolution\).*raise Scene\.work_limit"):
            scene.add_stroke(orvenna.circle((0, 0), 0.9))
        with pytest.raises(ValueError, match="1..2000"):
            scene.work_limit = 0
    finally:
        scene.work_limit = 32
    assert scene.work_limit == 32


def test_a_refusal_by_the_memory_limit_names_the_limit_and_leaves_the_scene(scene):
    assert scene.memory_limit == 1024
    scene.add_stroke(orvenna.circle((0, 0), 0.1))
    scene.memory_limit = 16
    try:
        # A circle across the drawing area: some 40 MB of surface, estimated before any
        # of it is allocated.
        with pytest.raises(orvenna.OrvennaError,
                           match=r"past the memory limit of 16 MB.*raise Scene\.memory_limit"):
            scene.add_stroke(orvenna.circle((0, 0), 0.9))
        assert len(scene.strokes) == 1
        for refused in (0, 1048577, 2.5, True):
            with pytest.raises(ValueError, match="1..1048576"):
                scene.memory_limit = refused
        assert scene.memory_limit == 16
    finally:
        scene.memory_limit = 1024
    scene.add_stroke(orvenna.circle((0, 0), 0.9))
    assert len(scene.strokes) == 2
