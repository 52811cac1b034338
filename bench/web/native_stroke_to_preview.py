"""The native half of stroke_to_preview.mjs: the same C calls on the shared library,
timed; prints {"times": [ms, ...]} as JSON.
    python3 native_stroke_to_preview.py LIBRARY RUNS"""
import ctypes
import json
import math
import sys
import time

lib = ctypes.CDLL(sys.argv[1])
runs = int(sys.argv[2])
n = 64
xs = (ctypes.c_float * n)(*[0.5 * math.cos(2 * math.pi * i / n) for i in range(n)])
ys = (ctypes.c_float * n)(*[0.5 * math.sin(2 * math.pi * i / n) for i in range(n)])
lib.AddStroke.argtypes = [ctypes.c_int32, ctypes.c_void_p, ctypes.c_void_p] + [ctypes.c_float] * 4
lib.FetchMesh.argtypes = [ctypes.c_bool]
times = []
for i in range(runs + 3):
    started = time.perf_counter()
    lib.ResetScene()
    lib.AddStroke(n, xs, ys, 1.0, 0.0, 0.0, 0.0)
    lib.FetchMesh(True)
    v = lib.GetFetchedVertexCount()
    t = lib.GetFetchedTriangleCount()
    q = lib.GetFetchedQuadCount()
    buffers = [(ctypes.c_float * (3 * v))(), (ctypes.c_float * (3 * v))(), (ctypes.c_int32 * (3 * v))(),
               (ctypes.c_int32 * (3 * t))(), (ctypes.c_int32 * (4 * q + 1))()]
    lib.CopyFetchedPositions(buffers[0])
    lib.CopyFetchedNormals(buffers[1])
    lib.CopyFetchedColours(buffers[2])
    lib.CopyFetchedTriangles(buffers[3])
    lib.CopyFetchedQuads(buffers[4])
    lib.ClearFetchedMesh()
    if i >= 3:
        times.append((time.perf_counter() - started) * 1000.0)
print(json.dumps({"times": times}))
