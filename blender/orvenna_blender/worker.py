"""The build worker: a separate Python process that builds one sketch with the
library and hands back its meshes.

The library holds one scene per process and its random sequence (which jitters the
triangulation of outlines) is never reset, so a sketch gives the mesh ``orvenna``
makes of it only when it is the first thing built in its process. Every build of the
add-on therefore runs here, in a fresh process: the same sketch gives the same mesh
every time, in any Blender session, and Blender's own process never holds the
library's single-threaded state.

Run as ``python worker.py REQUEST.json``; the request names the sketch (a file, or
the text with the folder its relative picture paths start from), whether to build
the final surfaces, and the result file. Standard output carries one line per event:
``progress F`` while the final surfaces build (the library's own estimate, 0..1),
then ``done`` or ``error KIND MESSAGE``. The result is a numpy .npz file with the
normalised sketch text and, per group g, its vertices, triangles, quads and colours.
"""

import json
import sys
import threading


def _say(line):
    sys.stdout.write(line.replace("\n", " ") + "\n")
    sys.stdout.flush()


def _bind_progress(path):
    import ctypes

    dll = ctypes.CDLL(path)
    dll.GetCallProgress.restype = ctypes.c_float
    dll.GetCallProgress.argtypes = []
    return dll.GetCallProgress


def _build_final(scene, library_path):
    """Builds the final surfaces on a second thread while this one reports the
    library's progress; raises what the build raised."""
    progress = _bind_progress(library_path)
    failure = []

    def run():
        try:
            scene.build()
        except BaseException as error:  # handed to the reporting thread
            failure.append(error)

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    while thread.is_alive():
        thread.join(0.1)
        _say(f"progress {float(progress()):.4f}")
    if failure:
        raise failure[0]


def main(argv):
    with open(argv[1], encoding="utf-8") as file:
        request = json.load(file)
    sys.path.insert(0, request["package_folder"])
    import numpy as np
    import orvenna
    from orvenna.sketch import build_sketch, parse_sketch, read_sketch, sketch_document

    try:
        if request.get("file"):
            sketch = read_sketch(request["file"])
        else:
            sketch = parse_sketch(request["text"], request.get("folder", ""))
    except orvenna.SketchError as error:
        _say(f"error sketch {error}")
        return 3
    except orvenna.OrvennaError as error:  # the tracer could not be loaded
        _say(f"error library {error}")
        return 1
    if not sketch.groups or not any(g.strokes for g in sketch.groups):
        _say("error sketch the sketch has no strokes")
        return 3
    try:
        scene = orvenna.Scene(library=request["library"])
        build_sketch(scene, sketch)
        if request.get("final"):
            _build_final(scene, request["library"])
        document = sketch_document(scene)
        arrays = {"sketch": np.array(json.dumps(document, indent=1) + "\n"),
                  "built": np.array(bool(scene.is_built))}
        for g, group in enumerate(scene.groups):
            mesh = scene.mesh(group=group)
            arrays[f"vertices{g}"] = mesh.vertices
            arrays[f"faces{g}"] = mesh.faces
            arrays[f"quads{g}"] = mesh.quads
            arrays[f"colours{g}"] = mesh.colours
        with open(request["result"], "wb") as file:
            np.savez(file, **arrays)
    except (orvenna.OrvennaError, ValueError, TypeError) as error:
        _say(f"error library {error}")
        return 1
    _say("done")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
