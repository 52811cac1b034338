"""orvenna.batch: generated sketches, pictures and broken files converted on a local
pool and on a Dask cluster, each output the bytes ``orvenna`` makes of it."""

from __future__ import annotations

import json
import random
import shutil
import subprocess
from pathlib import Path
from typing import Dict, List

import pytest

from orvenna import batch

MODES = ("union", "intersection", "subtract", "subtract-from")
SLOW = {"resolution": 100, "strokes": [{"ellipse": {"centre": [0, 0], "radii": [0.9, 0.85]}, "depthScale": 6}]}
QUICK = {"resolution": 20, "strokes": [{"circle": {"centre": [0, 0], "radius": 0.4}}]}


def _sketch(rng: random.Random) -> Dict:
    strokes = []
    for s in range(rng.randint(1, 3)):
        stroke = {"ellipse": {"centre": [rng.uniform(-0.2, 0.2), rng.uniform(-0.2, 0.2)],
                              "radii": [rng.uniform(0.25, 0.45), rng.uniform(0.25, 0.45)],
                              "angle": rng.uniform(0, 180)},
                  "colour": [rng.randrange(256) for _ in range(3)]}
        if s:
            stroke["mode"] = rng.choice(MODES)
        if rng.random() < 0.3:
            stroke["mirror"] = {"enabled": True, "axis": "x", "plane": 0.1}
        strokes.append(stroke)
    return {"resolution": rng.randint(16, 25), "strokes": strokes}


@pytest.fixture(scope="module")
def inputs(tmp_path_factory, examples: Path) -> Path:
    folder = tmp_path_factory.mktemp("batch") / "in"
    rng = random.Random(31)
    for i in range(60):
        path = folder / ("a" if i % 2 else "b") / f"s{i}.json"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(json.dumps(_sketch(rng)))
    (folder / "pictures").mkdir()
    for name in ("teddy.png", "carved.png"):
        shutil.copy(examples / "pictures" / name, folder / "pictures" / name)
    (folder / "bad").mkdir()
    (folder / "bad" / "broken.json").write_text("{ not json")
    (folder / "bad" / "fake.png").write_bytes(b"not a picture")
    return folder


def _files(folder: Path) -> Dict[str, bytes]:
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in sorted(folder.rglob("*.obj"))}


def _without_times(rows: List[Dict]) -> List[Dict]:
    return [{k: v for k, v in r.items() if k != "seconds"} for r in rows]


@pytest.fixture(scope="module")
def local_run(inputs: Path, library_path: str):
    out = inputs.parent / "local"
    seen = []
    rows = batch.convert([inputs], out, format="obj", jobs=4, library=library_path,
                         progress=lambda done, total, row: seen.append((done, total)))
    return out, rows, seen


def test_the_local_pool_gives_orvenna_batchs_bytes_and_a_row_for_every_input(inputs, local_run, program):
    out, rows, seen = local_run
    assert len(rows) == 64
    failed = {r["input"] for r in rows if r["error"]}
    assert failed == {str(inputs / "bad" / "broken.json"), str(inputs / "bad" / "fake.png")}
    assert all(r["closed"] and r["triangles"] > 0 for r in rows if not r["error"])
    assert [d for d, _ in seen] == list(range(1, 65)) and {t for _, t in seen} == {64}
    lines = [json.loads(line) for line in (out / batch.MANIFEST).read_text().splitlines()]
    assert sorted(r["input"] for r in lines) == sorted(r["input"] for r in rows)
    assert rows[0]["output"] == "a/s1.obj"
    # The program's own batch, whose outputs its tests hold against single exports.
    native = inputs.parent / "native"
    run = subprocess.run([program, "batch", str(inputs), "-o", str(native), "--format", "obj"],
                         capture_output=True, text=True)
    assert run.returncode == 1, run.stderr
    assert _files(out) == _files(native)
    single = inputs.parent / "single.obj"
    subprocess.run([program, "export", str(inputs / "b" / "s0.json"), "-o", str(single)], check=True,
                   capture_output=True)
    assert single.read_bytes() == (out / "b" / "s0.obj").read_bytes()


def test_a_second_run_keeps_what_is_finished(inputs, local_run, library_path):
    out, rows, _ = local_run
    stamp = (out / "a" / "s1.obj").stat().st_mtime_ns
    tried = []
    again = batch.convert([inputs], out, format="obj", jobs=2, library=library_path,
                          progress=lambda done, total, row: tried.append(row["input"]))
    assert sorted(tried) == sorted(r["input"] for r in rows if r["error"])
    assert (out / "a" / "s1.obj").stat().st_mtime_ns == stamp
    assert _without_times(again) == _without_times(rows)
    assert len((out / batch.MANIFEST).read_text().splitlines()) == 64


def test_a_dask_cluster_gives_the_local_rows_and_files(inputs, local_run, library_path):
    from dask import distributed
    out, rows, _ = local_run
    cluster_out = inputs.parent / "cluster"
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=2,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        cluster_rows = batch.convert([inputs], cluster_out, format="obj", client=client, library=library_path)
    assert _without_times(cluster_rows) == _without_times(rows)
    assert _files(cluster_out) == _files(out)


def test_an_input_past_the_timeout_is_stopped_and_the_rest_go_on(tmp_path: Path, library_path: str):
    (tmp_path / "in").mkdir()
    (tmp_path / "in" / "a-slow.json").write_text(json.dumps(SLOW))
    for i in range(3):
        (tmp_path / "in" / f"q{i}.json").write_text(json.dumps(QUICK))
    rows = batch.convert(tmp_path / "in", tmp_path / "out", final=True, jobs=1, timeout=3,
                         library=library_path)
    assert rows[0]["error"] == "took longer than 3 s: the worker was stopped"
    assert all(r["error"] is None for r in rows[1:])
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["manifest.jsonl", "q0.glb", "q1.glb",
                                                                    "q2.glb"]


@pytest.mark.parametrize("call, message", [
    (dict(format="fbx"), 'unknown format "fbx"'),
    (dict(timeout=0), "timeout must be"),
    (dict(jobs=0), "jobs must be"),
    (dict(inputs=["missing.json"]), "no such file or folder: missing.json"),
    (dict(inputs=["notes.md"]), "cannot tell what notes.md is"),
])
def test_wrong_inputs_and_settings_raise_before_anything_is_converted(tmp_path, monkeypatch, call, message):
    monkeypatch.chdir(tmp_path)
    Path("notes.md").write_text("not an input")
    Path("in").mkdir()
    Path("in/q.json").write_text(json.dumps(QUICK))
    arguments = dict(inputs=["in"], out_dir="out")
    arguments.update(call)
    with pytest.raises(batch.BatchError, match=message):
        batch.convert(**arguments)
    assert not Path("out").exists()
