"""Many sketches at once: :func:`convert` turns sketch files, pictures and folders of
them into mesh files, on a local pool of processes or on a Dask cluster.

    >>> from orvenna import batch
    >>> rows = batch.convert(["drawings/"], "models/", format="glb", final=True)
    >>> sum(1 for r in rows if r["error"])           # how many failed
    0

The library holds one scene, and one random sequence, per process, so the unit of
work is a process. Each worker process loads the library once; for every input it
forks a child that starts from the library as loaded, builds that one input and
exits, so that every output is byte for byte what ``orvenna export`` makes of that
input alone (``orvenna batch`` works the same way). A child that runs past the
timeout is killed and its input recorded as failed.

Rows (and the lines of ``manifest.jsonl`` in the output folder, written as each
result arrives) have the keys ``input``, ``output`` (relative to the output folder),
``vertices``, ``triangles``, ``closed`` (a closed two-manifold surface), ``seconds``
and ``error`` (None, or the message). An input whose output and manifest line are
there from an earlier run is kept as it is unless ``force`` is true.

With a ``dask.distributed.Client`` the same tasks, one input each, run on the
cluster's workers (each worker process keeps the library it loaded for its later
tasks; a task whose worker dies is retried once), and the rows are the same as a
local run's. Every worker needs this package, numpy and the two libraries (the
designer and the tracer; name them with ``library=`` or ``$ORVENNA_LIBRARY``), and
must see the input and output folders at the same paths. Dask's own progress
display works on the futures as usual; ``progress=`` takes a callable
``progress(done, total, row)`` called as each row arrives.

The local pool starts its workers as new interpreters (multiprocessing's "spawn"),
never as copies of the calling process, whose library may already have built
other strokes: a script that calls :func:`convert` at its top level needs the usual
``if __name__ == "__main__":`` guard.
"""

from __future__ import annotations

import json
import math
import os
import select
import signal
import time
from concurrent.futures import ProcessPoolExecutor, as_completed
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable, Dict, Iterable, List, Literal, Optional, Sequence, Tuple, Union

import numpy as np

PathLike = Union[str, "os.PathLike[str]"]
Format = Literal["obj", "ply", "stl", "off", "wrl", "glb", "dae", "x3d", "dxf", "3mf"]
FORMATS: Tuple[str, ...] = ("obj", "ply", "stl", "off", "wrl", "glb", "dae", "x3d", "dxf", "3mf")
MANIFEST = "manifest.jsonl"
"""The manifest's file name in the output folder."""

_SKETCH_EXTENSIONS = (".json",)
_PICTURE_EXTENSIONS = (".png", ".jpg", ".jpeg")


class BatchError(ValueError):
    """The inputs or settings of a batch are wrong (nothing was converted)."""


@dataclass(frozen=True)
class Task:
    """One input of a batch: the file, its output (absolute, and relative to the output
    folder) and how to convert it. Plain data, so that it travels to any worker."""

    input: str
    output: str
    relative_output: str
    picture: bool
    final: bool
    library: Optional[str]
    timeout: float


# ---- the inputs -------------------------------------------------------------------

def _kind(path: Path) -> Optional[str]:
    suffix = path.suffix.lower()
    if suffix in _SKETCH_EXTENSIONS:
        return "sketch"
    if suffix in _PICTURE_EXTENSIONS:
        return "picture"
    return None


def collect_inputs(inputs: Iterable[PathLike], format: str = "glb") -> List[Tuple[str, str, bool]]:
    """The inputs expanded as ``orvenna batch`` expands them: (input, output name
    relative to the output folder, is a picture), in order. A folder gives every
    sketch (.json) and picture (.png .jpg .jpeg) below it, sorted, its relative
    folders kept; a .txt file lists inputs one a line (blank and # lines skipped,
    relative paths from the list's folder); any other file is one input, named by its
    file name. Raises :class:`BatchError` for a missing input, an unknown kind of file,
    a list in a list, an empty batch or two inputs that would write the same output."""
    if isinstance(inputs, (str, os.PathLike)):
        inputs = [inputs]
    found: List[Tuple[str, str, bool]] = []

    def add(path: Path, in_list: bool) -> None:
        if path.is_dir():
            files = sorted(str(p) for p in path.rglob("*") if p.is_file() and _kind(p))
            for name in files:
                p = Path(name)
                found.append((name, p.relative_to(path).with_suffix("." + format).as_posix(),
                              _kind(p) == "picture"))
            return
        if not path.exists():
            raise BatchError(f"no such file or folder: {path}")
        if path.suffix.lower() == ".txt":
            if in_list:
                raise BatchError(f"the list names another list, {path}")
            for line in path.read_text(encoding="utf-8").splitlines():
                line = line.strip()
                if line and not line.startswith("#"):
                    named = Path(line)
                    add(named if named.is_absolute() else path.parent / named, True)
            return
        kind = _kind(path)
        if kind is None:
            raise BatchError(f"cannot tell what {path} is: a batch takes sketches (.json), pictures "
                             "(.png .jpg .jpeg), folders of them and lists of them (.txt)")
        found.append((str(path), Path(path.name).with_suffix("." + format).as_posix(), kind == "picture"))

    for item in inputs:
        add(Path(os.fspath(item)), False)
    if not found:
        raise BatchError("no sketches or pictures found in the inputs")
    writers: Dict[str, str] = {}
    for name, output, _ in found:
        if output in writers:
            raise BatchError(f"{name} and {writers[output]} would both write {output}: give them in different "
                             "folders")
        writers[output] = name
    return found


# ---- one input, in a worker ---------------------------------------------------------

def _fixed4(value: float) -> float:
    """A number as ``orvenna trace`` writes it into its sketch (four decimals) and as
    the sketch reader reads it back."""
    v = float(f"{float(value):.4f}")
    return 0.0 if v == 0.0 else v


def _traced_sketch(picture: str) -> Any:
    """The sketch ``orvenna trace`` writes for the picture, with its default settings,
    as ``orvenna export`` reads it back: the outlines' points and the holes' depth
    scales and thicknesses rounded to the written digits."""
    from .sketch import Sketch, SketchGroup, SketchStroke, _traced_strokes
    from .trace import trace_image

    like = SketchStroke("the picture", np.zeros((0, 2), np.float32))
    strokes = []
    for s in _traced_strokes(trace_image(picture), like, "the picture"):
        outline = np.array([[_fixed4(x), _fixed4(y)] for x, y in np.asarray(s.outline, dtype=np.float32)],
                           dtype=np.float32)
        depth_scale = s.depth_scale
        if depth_scale is not None and float(np.float32(depth_scale)) != 1.0:
            depth_scale = float(np.float32(_fixed4(np.float32(depth_scale))))
        else:
            depth_scale = None
        thickness = s.thickness
        if thickness is not None and float(np.float32(thickness)) != 0.0:
            thickness = float(np.float32(_fixed4(np.float32(thickness))))
        else:
            thickness = None
        strokes.append(type(s)(where=s.where, outline=outline, outline_kind=s.outline_kind,
                               mode=s.mode, depth_scale=depth_scale, thickness=thickness))
    return Sketch(groups=[SketchGroup(strokes=strokes)])


def closed_two_manifold(faces: np.ndarray) -> bool:
    """Every edge of the faces (rows of corner indices) has exactly two faces, no face
    repeats or has a corner twice, and the faces around every vertex form one fan: the
    rule ``orvenna info`` calls a closed two-manifold. An empty face list is closed."""
    faces = np.asarray(faces, dtype=np.int64)
    if faces.size == 0:
        return True
    if any(len(set(f)) != len(f) for f in faces.tolist()):
        return False
    if len({tuple(sorted(f)) for f in faces.tolist()}) != len(faces):
        return False
    corners = faces.shape[1]
    a = faces.reshape(-1)
    b = np.roll(faces, -1, axis=1).reshape(-1)
    edges = np.sort(np.stack([a, b], axis=1), axis=1)
    _, uses = np.unique(edges, axis=0, return_counts=True)
    if np.any(uses != 2):
        return False
    # Around each vertex, the faces' other corners beside it join into one chain.
    parent: Dict[Tuple[int, int], Tuple[int, int]] = {}

    def root(key: Tuple[int, int]) -> Tuple[int, int]:
        while parent.setdefault(key, key) != key:
            parent[key] = parent[parent[key]]
            key = parent[key]
        return key

    for f in faces.tolist():
        for i in range(corners):
            v, after, before = f[i], f[(i + 1) % corners], f[i - 1]
            ra, rb = root((v, after)), root((v, before))
            if ra != rb:
                parent[ra] = rb
    fans: Dict[int, set] = {}
    for key in list(parent):
        fans.setdefault(key[0], set()).add(root(key))
    return all(len(r) == 1 for r in fans.values())


def _convert_here(task: Task) -> Dict[str, Any]:
    """Converts one input in this process (a fresh child): as ``orvenna export``."""
    from .scene import Scene
    from .sketch import build_sketch, read_sketch

    row = _row(task)
    start = time.monotonic()
    partial = _partial_path(task.output, os.getpid())
    try:
        sketch = _traced_sketch(task.input) if task.picture else read_sketch(task.input)
        with Scene(library=task.library) as scene:
            build_sketch(scene, sketch)
            if task.final:
                scene.build()
            os.makedirs(os.path.dirname(task.output), exist_ok=True)
            scene.export(partial)
            mesh = scene.mesh()
            row["vertices"] = int(len(mesh.vertices))
            row["triangles"] = int(len(mesh.faces))
            row["closed"] = closed_two_manifold(mesh.faces)
        os.replace(partial, task.output)
    except Exception as error:  # the row carries the message; the batch goes on
        row["error"] = str(error) or type(error).__name__
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    row["seconds"] = time.monotonic() - start
    return row


def _row(task: Task) -> Dict[str, Any]:
    return {"input": task.input, "output": task.relative_output, "vertices": 0, "triangles": 0,
            "closed": False, "seconds": 0.0, "error": None}


def _partial_path(output: str, pid: int) -> str:
    """Where a child writes before the file is complete (the extension kept: it
    chooses the exporter)."""
    folder, name = os.path.split(output)
    stem, extension = os.path.splitext(name)
    return os.path.join(folder, f".{stem}.partial-{pid}{extension}")


_worker_library: Any = None


def _load_once(library: Optional[str]) -> None:
    """The worker's library, loaded at its first task and kept for the later ones."""
    global _worker_library
    if _worker_library is None:
        from ._library import load_library
        from . import scene, sketch, trace  # noqa: F401  (imported before any fork)

        _worker_library = load_library(library)


def run_task(task: Task) -> Dict[str, Any]:
    """Converts one input in a child forked from this worker, which has loaded the
    library once and never built anything with it; returns the manifest row. A child
    past ``task.timeout`` seconds is killed and the row says so."""
    _load_once(task.library)
    read_end, write_end = os.pipe()
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:  # the child: one input, then out without running the parent's exit handlers
        code = 0
        try:
            os.close(read_end)
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            # One thread in the child: it is a copy of a worker that may run other
            # threads (a Dask worker does), whose locks, held at the fork, stay held
            # here, so the child must not start threads; the batch's parallelism is
            # its processes anyway.
            if getattr(_worker_library, "SetThreadCount", None) is not None:
                _worker_library.SetThreadCount(1)
            data = json.dumps(_convert_here(task)).encode()
            while data:
                data = data[os.write(write_end, data):]
        except BaseException:
            code = 1
        finally:
            os._exit(code)
    os.close(write_end)
    chunks: List[bytes] = []
    timed_out = False
    try:
        while True:
            left = task.timeout - (time.monotonic() - start)
            if left <= 0:
                os.kill(pid, signal.SIGKILL)
                timed_out = True
                break
            ready, _, _ = select.select([read_end], [], [], min(left, 1.0))
            if ready:
                chunk = os.read(read_end, 65536)
                if not chunk:
                    break
                chunks.append(chunk)
    except BaseException:
        os.kill(pid, signal.SIGKILL)
        raise
    finally:
        os.close(read_end)
        _, status = os.waitpid(pid, 0)
        partial = _partial_path(task.output, pid)
        if os.path.exists(partial):
            os.remove(partial)
    if timed_out:
        row = _row(task)
        row["seconds"] = time.monotonic() - start
        row["error"] = f"took longer than {task.timeout:g} s: the worker was stopped"
        return row
    try:
        return json.loads(b"".join(chunks))
    except ValueError:
        row = _row(task)
        row["seconds"] = time.monotonic() - start
        if os.WIFSIGNALED(status):
            row["error"] = f"the worker died ({signal.Signals(os.WTERMSIG(status)).name})"
        else:
            row["error"] = f"the worker ended without a result (exit status {os.waitstatus_to_exitcode(status)})"
        return row


# ---- the batch ---------------------------------------------------------------------

def _finished_rows(manifest: Path) -> Dict[str, Dict[str, Any]]:
    rows: Dict[str, Dict[str, Any]] = {}
    if not manifest.exists():
        return rows
    for line in manifest.read_text(encoding="utf-8", errors="replace").splitlines():
        try:
            row = json.loads(line)
        except ValueError:
            continue  # a torn last line
        if isinstance(row, dict) and row.get("error", "") is None and isinstance(row.get("input"), str):
            rows[row["input"]] = row
    return rows


def convert(inputs: Union[PathLike, Sequence[PathLike]], out_dir: PathLike, format: Format = "glb",
            final: bool = False, client: Any = None, jobs: Optional[int] = None, force: bool = False,
            timeout: float = 300.0, library: Optional[PathLike] = None,
            progress: Optional[Callable[[int, int, Dict[str, Any]], None]] = None) -> List[Dict[str, Any]]:
    """Converts every input (sketch files, pictures, folders and .txt lists of them;
    see :func:`collect_inputs`) into ``out_dir`` in ``format`` (its default options),
    with the final surfaces when ``final``; returns the manifest rows in input order.

    Args:
        client: a ``dask.distributed.Client`` to run the tasks on; None for a local
            pool of ``jobs`` processes (default: the processor count).
        force: convert inputs again that an earlier run finished.
        timeout: seconds one input may take before its child is killed.
        library: the designer library each worker loads (default as for
            :class:`~orvenna.Scene`).
        progress: called as ``progress(done, total, row)`` for each new row.

    Raises :class:`BatchError` for wrong inputs or settings; a failed input is a row
    with its ``error``, never an exception.
    """
    if format not in FORMATS:
        raise BatchError(f'unknown format "{format}" (known: {" ".join(FORMATS)})')
    if not (isinstance(timeout, (int, float)) and math.isfinite(timeout) and timeout > 0):
        raise BatchError("timeout must be a number of seconds greater than 0")
    if jobs is not None and (not isinstance(jobs, int) or jobs < 1):
        raise BatchError("jobs must be a whole number of at least 1")
    found = collect_inputs(inputs, format)
    out = Path(os.fspath(out_dir))
    out.mkdir(parents=True, exist_ok=True)
    manifest = out / MANIFEST
    library_path = os.path.abspath(os.fspath(library)) if library is not None else os.environ.get("ORVENNA_LIBRARY")
    kept: Dict[str, Dict[str, Any]] = {}
    previous = {} if force else _finished_rows(manifest)
    tasks: List[Task] = []
    for name, relative, picture in found:
        row = previous.get(name)
        if row is not None and row.get("output") == relative and (out / relative).is_file():
            kept[name] = row
            continue
        tasks.append(Task(input=name, output=str(out / relative), relative_output=relative, picture=picture,
                          final=final, library=library_path, timeout=float(timeout)))
    # The manifest starts again from the kept rows; each new row is added as it comes.
    temporary = out / f".{MANIFEST}.new"
    temporary.write_text("".join(json.dumps(kept[name]) + "\n" for name, _, _ in found if name in kept),
                         encoding="utf-8")
    os.replace(temporary, manifest)
    rows: Dict[str, Dict[str, Any]] = dict(kept)
    with open(manifest, "a", encoding="utf-8") as lines:
        def arrived(row: Dict[str, Any]) -> None:
            lines.write(json.dumps(row) + "\n")
            lines.flush()
            rows[row["input"]] = row
            if progress is not None:
                progress(len(rows) - len(kept), len(tasks), row)

        if client is not None:
            futures = client.map(run_task, tasks, pure=False, retries=1)
            try:
                from dask.distributed import as_completed as dask_completed

                for future in dask_completed(futures):
                    arrived(future.result())
            except BaseException:
                client.cancel(futures)
                raise
        elif tasks:
            import multiprocessing

            workers = jobs or os.cpu_count() or 1
            with ProcessPoolExecutor(max_workers=min(workers, len(tasks)),
                                     mp_context=multiprocessing.get_context("spawn")) as pool:
                futures = [pool.submit(run_task, t) for t in tasks]
                try:
                    for future in as_completed(futures):
                        arrived(future.result())
                except BaseException:
                    for f in futures:
                        f.cancel()
                    raise
    return [rows[name] for name, _, _ in found]
