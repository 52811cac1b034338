"""Runs the build worker (worker.py) from Blender: at once and waiting for it, or in
the background with its progress polled by a timer."""

import json
import os
import subprocess
import sys
import tempfile
import threading

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_FOLDER = os.path.join(HERE, "vendor")
LIBRARY = os.path.join(HERE, "lib", "libOrvennaDesigner.so.0")
WORKER = os.path.join(HERE, "worker.py")


class BuildError(Exception):
    """A build that failed; ``kind`` is "sketch" (the sketch or its picture cannot be
    read or is not valid), "library" (the library refused it) or "worker" (the worker
    could not run or stopped)."""

    def __init__(self, kind, message):
        super().__init__(message)
        self.kind = kind


class Result:
    """A finished build: the normalised sketch text, whether the final surfaces were
    built, and per group (vertices, faces, quads, colours) in the library's axes."""

    def __init__(self, arrays):
        self.sketch = str(arrays["sketch"])
        self.built = bool(arrays["built"])
        self.groups = []
        g = 0
        while f"vertices{g}" in arrays:
            self.groups.append((arrays[f"vertices{g}"], arrays[f"faces{g}"], arrays[f"quads{g}"],
                                arrays[f"colours{g}"]))
            g += 1


def python_interpreter():
    """Blender's own Python interpreter (the one whose numpy Blender uses): Blender's
    sys.executable is not always it (it may be a launcher found on PATH)."""
    version = f"python{sys.version_info.major}.{sys.version_info.minor}"
    for prefix in (sys.base_exec_prefix, sys.exec_prefix):
        candidate = os.path.join(prefix, "bin", version)
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return sys.executable


class Job:
    """One run of the worker. ``progress`` is the library's last reported fraction of
    the final build; ``finished`` tells whether the worker ended; ``result()`` then
    gives the Result or raises BuildError."""

    def __init__(self, text=None, folder="", path=None, final=False):
        self._folder = tempfile.mkdtemp(prefix="orvenna-build-")
        self._result_path = os.path.join(self._folder, "result.npz")
        request = {"package_folder": PACKAGE_FOLDER, "library": LIBRARY, "final": bool(final),
                   "result": self._result_path}
        if path is not None:
            request["file"] = os.path.abspath(path)
        else:
            request["text"] = text
            request["folder"] = folder
        request_path = os.path.join(self._folder, "request.json")
        with open(request_path, "w", encoding="utf-8") as file:
            json.dump(request, file)
        self.progress = 0.0
        self._outcome = None
        self._lock = threading.Lock()
        environment = dict(os.environ, ORVENNA_LIBRARY=LIBRARY)
        environment.pop("ORVENNA_TRACER_LIBRARY", None)
        environment.pop("PYTHONPATH", None)
        # Its error output goes to a file: read only when it failed, and never a pipe
        # that could fill up while nobody reads it.
        self._stderr_path = os.path.join(self._folder, "errors.txt")
        try:
            with open(self._stderr_path, "w", encoding="utf-8") as errors:
                self._process = subprocess.Popen([python_interpreter(), "-s", WORKER, request_path],
                                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                                 stderr=errors, env=environment, text=True)
        except OSError as error:
            self._cleanup()
            raise BuildError("worker", f"cannot start the build worker: {error}") from None
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self._process.stdout:
            line = line.rstrip("\n")
            if line.startswith("progress "):
                try:
                    self.progress = float(line.split()[1])
                except ValueError:
                    pass
            elif line == "done":
                with self._lock:
                    self._outcome = ("done", "")
            elif line.startswith("error "):
                parts = line.split(" ", 2)
                with self._lock:
                    self._outcome = (parts[1], parts[2] if len(parts) > 2 else "")
        self._process.wait()

    @property
    def finished(self):
        return not self._reader.is_alive()

    def wait(self):
        self._reader.join()
        return self.result()

    def cancel(self):
        """Stops the worker (nothing of the build is kept)."""
        if self._process.poll() is None:
            self._process.terminate()
        self._reader.join()
        self._cleanup()

    def result(self):
        try:
            outcome = self._outcome
            if outcome is None:
                try:
                    with open(self._stderr_path, encoding="utf-8", errors="replace") as file:
                        tail = file.read().strip().splitlines()[-3:]
                except OSError:
                    tail = []
                raise BuildError("worker", "the build worker stopped without an answer (exit "
                                 f"{self._process.returncode}): " + " / ".join(tail))
            if outcome[0] != "done":
                raise BuildError(outcome[0], outcome[1])
            with np.load(self._result_path, allow_pickle=False) as arrays:
                return Result({k: arrays[k] for k in arrays.files})
        finally:
            self._cleanup()

    def _cleanup(self):
        for name in ("result.npz", "request.json", "errors.txt"):
            try:
                os.remove(os.path.join(self._folder, name))
            except FileNotFoundError:
                pass
        try:
            os.rmdir(self._folder)
        except OSError:
            pass


def build(text=None, folder="", path=None, final=False):
    """Builds a sketch (its text, or the file at ``path``) and waits for the result."""
    return Job(text=text, folder=folder, path=path, final=final).wait()
