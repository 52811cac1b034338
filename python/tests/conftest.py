"""Shared pieces of the Python package's tests. The test command (see
tests/package/run_python_tests.sh) installs the package into a virtual environment
and names, through the environment:

    ORVENNA_LIBRARY      the library built with these sources
    ORVENNA_PROGRAM      the orvenna program of the same build
    ORVENNA_EXAMPLES     the example sketches
    ORVENNA_BUILT_TRACER the tracer library of the same build (which the package
                         finds beside the library on its own; the tests of how it
                         is found copy it)
"""

from __future__ import annotations

import os
import subprocess
import sys
import textwrap
from pathlib import Path
from typing import Dict, Optional

import numpy as np
import pytest

import orvenna


def _required(name: str) -> str:
    value = os.environ.get(name, "")
    if not value:
        pytest.fail(f"${name} is not set: run the tests through tests/package/run_python_tests.sh")
    return value


@pytest.fixture(scope="session")
def library_path() -> str:
    return _required("ORVENNA_LIBRARY")


@pytest.fixture(scope="session")
def program() -> str:
    return _required("ORVENNA_PROGRAM")


@pytest.fixture(scope="session")
def tracer_file() -> str:
    return _required("ORVENNA_BUILT_TRACER")


@pytest.fixture(scope="session")
def examples() -> Path:
    return Path(_required("ORVENNA_EXAMPLES"))


@pytest.fixture
def scene(library_path: str):
    """The process's scene, fresh for each test and closed after it."""
    with orvenna.Scene() as s:
        yield s


def run_python(code: str, env: Optional[Dict[str, str]] = None, cwd: Optional[str] = None) -> str:
    """Runs code in a new interpreter of this environment (a fresh library: its random
    generator starts where orvenna's does) and returns what it printed; fails the
    test with its output when it fails. The working folder is not put on the module
    path (-P), so the package comes from the environment (or $PYTHONPATH)."""
    result = subprocess.run([sys.executable, "-P", "-c", textwrap.dedent(code)], capture_output=True, text=True,
                            env=env if env is not None else dict(os.environ), cwd=cwd)
    if result.returncode != 0:
        pytest.fail(f"the script failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result.stdout


def read_binary_ply(path: Path) -> Dict[str, np.ndarray]:
    """The arrays of a binary little-endian PLY file as `orvenna export --binary
    --normals` writes it: positions, normals, colours and triangles."""
    data = path.read_bytes()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode().splitlines()
    properties = [line.split()[-1] for line in header if line.startswith("property ") and " list " not in line]
    assert properties == ["x", "y", "z", "nx", "ny", "nz", "red", "green", "blue"], header
    vertices = int(next(line for line in header if line.startswith("element vertex")).split()[-1])
    faces = int(next(line for line in header if line.startswith("element face")).split()[-1])
    record = np.dtype([("p", "<f4", 3), ("n", "<f4", 3), ("c", "u1", 3)])
    table = np.frombuffer(data, record, vertices, end)
    at = end + vertices * record.itemsize
    # Every face of the library's meshes is a triangle: 1 count byte and 3 indices.
    face_record = np.dtype([("k", "u1"), ("i", "<i4", 3)])
    table_faces = np.frombuffer(data, face_record, faces, at)
    assert np.all(table_faces["k"] == 3), "a face that is not a triangle"
    assert at + faces * face_record.itemsize == len(data), "bytes after the faces"
    return {"positions": table["p"].copy(), "normals": table["n"].copy(), "colours": table["c"].copy(),
            "triangles": table_faces["i"].copy()}


def export_with_orvenna(program: str, sketch: Path, out: Path, final: bool) -> Dict[str, np.ndarray]:
    """The sketch built and exported by orvenna, as arrays."""
    args = [program, "export", str(sketch), "-o", str(out), "--binary", "--normals"] + (["--final"] if final else [])
    result = subprocess.run(args, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return read_binary_ply(out)
