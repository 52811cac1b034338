"""The mesh as numpy arrays, the exports by extension and the trimesh conversion."""

import sys
import types

import numpy as np
import pytest

import orvenna

from conftest import read_binary_ply


def two_groups(scene):
    scene.add_stroke(orvenna.circle((0, 0), 0.3), colour=(200, 60, 40))
    scene.add_stroke(orvenna.circle((0.3, 0.2), 0.1), mirror={"axis": "x"}, colour=(40, 120, 200))
    scene.add_group(offset=(1.2, -0.3, 0.2), scale=0.6)
    scene.add_stroke(orvenna.ellipse((0, 0), (0.3, 0.18)))


def test_the_mesh_arrays(scene):
    two_groups(scene)
    mesh = scene.mesh()
    n = len(mesh.vertices)
    assert n > 0
    assert mesh.vertices.shape == (n, 3) and mesh.vertices.dtype == np.float32
    assert mesh.normals.shape == (n, 3) and mesh.normals.dtype == np.float32
    assert mesh.colours.shape == (n, 3) and mesh.colours.dtype == np.uint8
    assert mesh.faces.shape[1] == 3 and mesh.faces.dtype == np.int32
    assert mesh.quads.shape == (0, 4)
    assert mesh.faces.min() >= 0 and mesh.faces.max() < n
    assert np.allclose(np.linalg.norm(mesh.normals, axis=1), 1.0, atol=1e-5)
    # The body, the mirrored pair, and the second group's first stroke (the default grey).
    assert {tuple(c) for c in mesh.colours} == {(200, 60, 40), (40, 120, 200), (204, 204, 204)}
    assert np.array_equal(mesh.triangles, mesh.faces)
    box = scene.bounds()
    assert np.array_equal(box.minimum, mesh.bounds.minimum) and np.array_equal(box.maximum, mesh.bounds.maximum)


def test_a_groups_mesh_is_its_block_of_the_whole(scene):
    two_groups(scene)
    whole = scene.mesh()
    first, second = (g.mesh() for g in scene.groups)
    assert len(first) + len(second) == len(whole)
    assert np.array_equal(np.concatenate([first.vertices, second.vertices]), whole.vertices)
    assert np.array_equal(np.concatenate([first.faces, second.faces + len(first)]), whole.faces)


def test_an_empty_scene_has_an_empty_mesh(scene):
    mesh = scene.mesh()
    assert mesh.vertices.shape == (0, 3) and mesh.faces.shape == (0, 3)
    assert mesh.bounds is None and scene.bounds() is None


def test_final_builds_first(scene):
    scene.add_stroke(orvenna.circle((0, 0), 0.3))
    scene.add_stroke(orvenna.circle((0.3, 0), 0.15), mode="subtract")
    preview = scene.mesh()
    assert not scene.is_built
    carved = scene.mesh(final=True)
    assert scene.is_built
    assert carved.bounds.maximum[0] < preview.bounds.maximum[0] - 0.1


def test_the_mesh_is_what_the_ply_export_writes(scene, tmp_path):
    two_groups(scene)
    scene.export(tmp_path / "scene.ply", binary=True, normals=True)
    written = read_binary_ply(tmp_path / "scene.ply")
    mesh = scene.mesh()
    assert np.array_equal(mesh.vertices, written["positions"])
    assert np.array_equal(mesh.normals, written["normals"])
    assert np.array_equal(mesh.colours, written["colours"])
    assert np.array_equal(mesh.faces, written["triangles"])


@pytest.mark.parametrize("name, options, start", [
    ("scene.obj", {"normals": True, "colours": True, "name": "teddy"}, b"# "),
    ("scene.ply", {"binary": False, "comment": "made in a test"}, b"ply\n"),
    ("scene.stl", {"binary": True}, None),
    ("scene.off", {}, b"OFF\n"),
    ("scene.wrl", {}, b"#VRML V2.0"),
    ("scene.glb", {}, b"glTF"),
    ("scene.dae", {"z_up": True, "author": "a test"}, b"<?xml"),
    ("scene.x3d", {}, b"<?xml"),
    ("scene.dxf", {}, None),
    ("scene.3mf", {"colours": True, "on_plate": True, "unit": "inch"}, b"PK"),
    ("SCENE.OFF", {}, b"OFF\n"),
])
def test_export_chooses_the_format_by_extension(scene, tmp_path, name, options, start):
    scene.add_stroke(orvenna.circle((0, 0), 0.3))
    scene.export(tmp_path / name, **options)
    data = (tmp_path / name).read_bytes()
    assert len(data) > 100
    if start is not None:
        assert data.startswith(start), data[:20]


def test_export_errors(scene, tmp_path):
    scene.add_stroke(orvenna.circle((0, 0), 0.3))
    with pytest.raises(ValueError, match="cannot tell the format"):
        scene.export(tmp_path / "scene.fbx")
    with pytest.raises(TypeError, match="binary"):
        scene.export(tmp_path / "scene.off", binary=True)
    with pytest.raises(TypeError, match="True or False"):
        scene.export(tmp_path / "scene.stl", binary="yes")
    with pytest.raises(orvenna.OrvennaError, match="scene.3mf"):
        scene.export(tmp_path / "scene.3mf", unit="furlong")
    with pytest.raises(orvenna.OrvennaError, match="writing"):
        scene.export(tmp_path, format="off")
    assert not (tmp_path / "scene.3mf").exists()


def test_to_trimesh_hands_over_the_arrays_unchanged(scene, monkeypatch):
    """What the conversion gives trimesh, with a stand-in module that records it."""
    received = {}

    class Trimesh:
        def __init__(self, **arguments):
            received.update(arguments)

    monkeypatch.setitem(sys.modules, "trimesh", types.SimpleNamespace(Trimesh=Trimesh))
    scene.add_stroke(orvenna.circle((0, 0), 0.3), colour=(10, 20, 30))
    mesh = scene.mesh()
    mesh.to_trimesh()
    assert received["process"] is False
    assert np.array_equal(received["vertices"], mesh.vertices)
    assert np.array_equal(received["faces"], mesh.faces)
    assert np.array_equal(received["vertex_normals"], mesh.normals)
    assert received["vertex_colors"].shape == (len(mesh), 4)
    assert np.all(received["vertex_colors"] == [10, 20, 30, 255])


def test_to_trimesh_without_trimesh_says_what_is_missing(scene, monkeypatch):
    monkeypatch.setitem(sys.modules, "trimesh", None)
    with pytest.raises(ImportError, match="trimesh package"):
        scene.mesh().to_trimesh()


def test_to_trimesh_with_the_real_trimesh(scene):
    trimesh = pytest.importorskip("trimesh", reason="trimesh is not installed (Debian 12 has no python3-trimesh)")
    scene.add_stroke(orvenna.circle((0, 0), 0.3))
    mesh = scene.mesh()
    converted = mesh.to_trimesh()
    assert isinstance(converted, trimesh.Trimesh)
    assert np.array_equal(np.asarray(converted.vertices, np.float32), mesh.vertices)
    assert np.array_equal(np.asarray(converted.faces), mesh.faces)
    assert converted.is_watertight
