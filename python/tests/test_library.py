"""Which library file the package loads, and the one scene of a process."""

import os
import shutil
from pathlib import Path

import pytest

import orvenna

from conftest import run_python

LOAD = """
import orvenna
with orvenna.Scene({argument}) as scene:
    scene.add_stroke(orvenna.circle((0, 0), 0.3))
    print(scene.library_path)
    print(len(scene.mesh().vertices) > 0)
"""


def clean_environment(**extra: str) -> dict:
    env = {k: v for k, v in os.environ.items() if k not in ("ORVENNA_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(extra)
    return env


def test_an_explicit_library_comes_first(library_path, tmp_path):
    env = clean_environment(ORVENNA_LIBRARY=str(tmp_path / "not-this.so"))
    out = run_python(LOAD.format(argument=repr(library_path)), env=env).split()
    assert out == [library_path, "True"]


def test_the_environment_variable_names_the_library(library_path):
    out = run_python(LOAD.format(argument=""), env=clean_environment(ORVENNA_LIBRARY=library_path)).split()
    assert out == [library_path, "True"]


def test_a_library_beside_the_package_is_found(library_path, tmp_path):
    package = Path(orvenna.__file__).parent
    copy = tmp_path / "site" / "orvenna"
    shutil.copytree(package, copy, ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(library_path, copy / "libOrvennaDesigner.so.0")
    env = clean_environment(PYTHONPATH=str(tmp_path / "site"))
    out = run_python(LOAD.format(argument=""), env=env).split()
    assert out == [str((copy / "libOrvennaDesigner.so.0").resolve()), "True"]


def test_the_dynamic_loader_finds_an_installed_library(library_path, tmp_path):
    lib = tmp_path / "lib"
    lib.mkdir()
    shutil.copy(library_path, lib / "libOrvennaDesigner.so.0")
    out = run_python(LOAD.format(argument=""), env=clean_environment(LD_LIBRARY_PATH=str(lib))).split()
    assert out == ["libOrvennaDesigner.so.0", "True"]


def test_a_missing_library_is_an_error_that_says_how_to_name_one(tmp_path):
    code = """
import orvenna
try:
    orvenna.Scene()
except orvenna.OrvennaError as error:
    print(error)
"""
    out = run_python(code, env=clean_environment(ORVENNA_LIBRARY=str(tmp_path / "missing.so")))
    assert "cannot load the Orvenna Designer library" in out
    assert "missing.so" in out and "$ORVENNA_LIBRARY" in out


def test_one_scene_at_a_time(scene):
    with pytest.raises(orvenna.OrvennaError, match="already open"):
        orvenna.Scene()
    scene.close()
    with pytest.raises(orvenna.OrvennaError, match="closed"):
        scene.add_stroke(orvenna.circle((0, 0), 0.3))
    with orvenna.Scene() as again:
        assert len(again.groups) == 1


def test_a_second_library_file_is_refused_once_one_is_loaded(scene, library_path, tmp_path):
    other = tmp_path / "libOrvennaDesigner.so.0"
    shutil.copy(library_path, other)
    scene.close()
    with pytest.raises(orvenna.OrvennaError, match="already loaded"):
        orvenna.Scene(library=other)


def test_product_information(scene):
    info = scene.product_info
    assert info["product"] == "Orvenna Designer"
    assert info["company"] == "Orvenna Company"
    assert "@" in info["contact"] and info["web"].startswith("https://")
