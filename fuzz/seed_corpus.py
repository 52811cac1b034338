#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/ (run it again after
changing how a target reads its input; the fuzzers only read these files).

The byte layouts mirror fuzz_input.h and the targets: a command is one byte (its
number modulo the number of commands), then its arguments; an outline is a point
count, a kind byte (small, large or wild), two bytes per point and a byte for the
count told; an orientation is one byte (below 128: the identity)."""
import math
import os
import shutil
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

# Command numbers of command_fuzzer.cpp.
RESET, ADD_GROUP, SET_TRANSFORM, ADD_STROKE, DELETE_SHAPE, SELECT_SHAPE = 0, 1, 3, 9, 12, 14
SET_MODE, SET_RESOLUTION, BUILD_ALL, IS_BUILT, FIND = 17, 19, 20, 21, 22
FETCH_STROKE, COPY_STROKE, SET_STROKE, FETCH_SPHERES, COPY_SPHERES = 23, 25, 27, 28, 30
SET_COLOUR, SET_DEPTH_OFFSET, SET_DEPTH_SCALE, SET_THICKNESS, SET_TILT_X = 34, 36, 38, 40, 42
SET_MIRROR, SET_MIRROR_AXIS, RELIEF_IMAGE, SET_RELIEF = 46, 50, 53, 54
SHAPE_BOUNDS, EXPORTS, DUMP, DRAW, PICK, CANCEL, PROGRESS, SET_LIMIT = 60, range(62, 72), 72, 73, 74, 76, 77, 78
SET_MEMORY_LIMIT, GET_MEMORY_LIMIT = 80, 81
# Queries that change nothing (GetGroupCount, GetCurrentGroup, GetTotalShapeCount, as
# any byte of their number modulo 82): the padding that puts a seed into the class of
# inputs that may run all their surface-building commands.
QUERY_BYTES = [c + 82 * k for c in (5, 7, 8) for k in range(4) if c + 82 * k < 256]


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def with_all_builds(data):
    """data followed by up to three queries, so that the target's hash of the input
    (buildBudget) lets it run every surface-building command; the queries past the
    target's 48 calls are not run."""
    for a in QUERY_BYTES:
        for b in QUERY_BYTES:
            for c in QUERY_BYTES:
                padded = data + [a, b, c]
                if fnv1a(padded) % 64 == 0:
                    return padded
    raise SystemExit("no padding gives the seed every build")


def coordinate(c, scale=0.08):
    return max(0, min(255, round(c / scale * 127.5 + 127.5)))


# The kind bytes of an outline: points within 0.03 of the origin, or within 0.08.
SMALL_OUTLINE, LARGE_OUTLINE = 0, 192


def outline(points, kind=LARGE_OUTLINE):
    scale = 0.03 if kind == SMALL_OUTLINE else 0.08
    data = [len(points), kind]
    for x, y in points:
        data += [coordinate(x, scale), coordinate(y, scale)]
    return data + [0]


def circle(cx, cy, r, n):
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def resolution(v):
    """The byte that resolution() reads as v."""
    return [1, 2, 3, 5, 8, 12, 16, 24, 40, 0, -1, 1001].index(v)


def integer(v):
    """The byte that integer() reads as v, for -2 .. 9."""
    return (v + 2) % 12


def real(v, scale=1.0):
    return [0, max(0, min(255, round(v / scale * 127.5 + 127.5)))]


def special(index):
    """The bytes that real() reads as kSpecial[index]."""
    for how in range(200, 248):
        if how % 22 == index:
            return [how]
    raise ValueError(index)


def stroke(points, orientation=0, kind=LARGE_OUTLINE):
    return [ADD_STROKE] + outline(points, kind) + [orientation]


BODY = circle(0, 0, 0.07, 10)
ARM = circle(0.06, 0.01, 0.04, 7)
CUT = circle(-0.04, 0, 0.035, 6)

COMMANDS = {
    "one-stroke": stroke(BODY),
    "stroke-and-build": stroke(BODY) + [BUILD_ALL, IS_BUILT],
    "every-mode": stroke(BODY) + stroke(ARM) + [SET_MODE, integer(1)] + stroke(CUT) + [SET_MODE, integer(2)]
    + stroke(circle(0, 0.04, 0.04, 7)) + [SET_MODE, integer(3), BUILD_ALL] + [EXPORTS[3], 0],
    "settings": stroke(BODY) + [SET_RESOLUTION, resolution(8), SET_COLOUR, 200, 60, 40, SET_DEPTH_OFFSET] + real(0.1)
    + [SET_DEPTH_SCALE] + real(2.0, 4.0) + [SET_THICKNESS] + real(0.05, 0.3) + [SET_TILT_X] + real(0.2)
    + [SET_MIRROR, 1, SET_MIRROR_AXIS, integer(0), BUILD_ALL],
    "huge-depth-scale": stroke(BODY) + [SET_DEPTH_SCALE] + special(13) + [BUILD_ALL, IS_BUILT],
    "relief-and-redraw": stroke(BODY) + [SET_RELIEF, integer(0), 0, RELIEF_IMAGE, 0] + [SET_STROKE]
    + outline(circle(0.02, 0, 0.075, 10)) + [SHAPE_BOUNDS, 0],
    "groups-and-queries": stroke(BODY) + [ADD_GROUP, SET_TRANSFORM] + real(0.5) + real(0) + real(0) + real(0.5)
    + stroke(ARM) + [FIND, 0, 0, 0, 0, 0, 0, integer(-1), integer(-1), integer(-1), integer(-1), 0]
    + [FETCH_STROKE, COPY_STROKE, 0, FETCH_SPHERES, 1, COPY_SPHERES, 0, SELECT_SHAPE, integer(1), DELETE_SHAPE],
    "exports-draw-pick": stroke(BODY) + stroke(ARM) + [BUILD_ALL] + sum(([e, 0, 0, 0, 1] for e in EXPORTS), [])
    + [DUMP, DRAW, integer(0), 0, 0, integer(4)] + real(0) + real(0) + real(0) + real(1)
    + [PICK, 0] + real(0) * 7 + [integer(5), integer(5), integer(9), integer(9), 1, 0],
    "limit-and-cancel": [SET_LIMIT, 1, CANCEL] + stroke(circle(0, 0, 0.075, 12)) + [BUILD_ALL, PROGRESS, RESET],
    "small-strokes": stroke(circle(0, 0, 0.025, 8), kind=SMALL_OUTLINE)
    + stroke(circle(0.015, 0, 0.02, 6), kind=SMALL_OUTLINE) + [SET_MODE, integer(1), BUILD_ALL, IS_BUILT]
    + [EXPORTS[0], 0, 0, 0, 1],
    "memory-limit": [SET_MEMORY_LIMIT, 0] + stroke(BODY) + [SET_MEMORY_LIMIT, 3, GET_MEMORY_LIMIT] + stroke(ARM)
    + [BUILD_ALL, SET_MEMORY_LIMIT, 1, BUILD_ALL, IS_BUILT],
}

OFF = {
    "tetrahedron.off": "OFF\n4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n",
    "cube-quads-refused.off": "OFF\n8 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n4 0 1 2 3\n",
    "short.off": "OFF\n5 2 0\n0 0 0\n1 0\n",
    "bad-index.off": "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n",
}

SKETCHES = {
    "small.json": '{"strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}}]}',
    "settings.json": '{"resolution": 24, "view": {"orientation": "left"}, "groups": [{"offset": [0.1, 0, 0], '
    '"scale": 0.5, "strokes": [{"ellipse": {"centre": [0, 0], "radii": [0.3, 0.2], "angle": 30, "points": 24}, '
    '"mode": "union", "colour": [10, 20, 30], "depthOffset": 0.1, "depthScale": 2, "tilt": [0.1, 0], '
    '"thickness": 0.05, "mirror": {"axis": "x", "plane": 0.1}, "relief": {"front": 0.03, "back": 0.02, '
    '"paint": [{"centre": [0, 0], "radius": 0.1, "value": 1, "profile": "flat"}]}}, '
    '{"points": [[0, 0], [0.2, 0], [0.1, 0.2]], "mode": "subtract", "orientation": [1, 0, 0, 0]}]}]}',
    "comments.json": '// a comment\n{"strokes": [/* inline */ {"circle": {"centre": [0, 0], "radius": 0.3, '
    '"points": 12}}]}',
}


def skeleton_seed(points, coarse=True):
    data = [1 if coarse else 0, len(points)]
    for x, y in points:
        data += real(x) + real(y)
    return data


def star(n, outer, inner):
    return [((outer if i % 2 == 0 else inner) * math.cos(math.pi * i / n),
             (outer if i % 2 == 0 else inner) * math.sin(math.pi * i / n)) for i in range(2 * n)]


SKELETONS = {
    "circle": skeleton_seed(circle(0, 0, 0.5, 24)),
    "star": skeleton_seed(star(5, 0.6, 0.25)),
    "thin-rectangle": skeleton_seed([(-0.8, -0.06), (0, -0.06), (0.8, -0.06), (0.8, 0.06), (0, 0.06), (-0.8, 0.06)]),
    "triangle": skeleton_seed([(0, 0), (0.5, 0), (0, 0.5)]),
}


def octahedron_seed():
    """A subdivided octahedron on the 0.25 lattice: vertices and triangles."""
    vertices = [(2, 2, 0), (4, 2, 2), (2, 4, 2), (0, 2, 2), (2, 0, 2), (2, 2, 4)]
    faces = [(0, 2, 1), (0, 3, 2), (0, 4, 3), (0, 1, 4), (5, 1, 2), (5, 2, 3), (5, 3, 4), (5, 4, 1)]
    data = [len(vertices), 1]
    for v in vertices:
        data += list(v)
    data += [len(faces)]
    for f in faces:
        for c in f:
            data += [c, 0]
    return data + [5]


DECIMATIONS = {"octahedron": octahedron_seed()}


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, colour_type, rows, claimed=None, idat=None):
    """A PNG file of 8-bit rows (each row's bytes, filter 0 put before them); claimed
    (width, height) goes into the header instead when given, idat replaces the
    compressed pixels."""
    w, h = claimed or (width, height)
    header = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", idat or zlib.compress(raw)) +
            png_chunk(b"IEND", b""))


def disc_rows(size, channels):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            inside = (x - size / 2 + 0.5) ** 2 + (y - size / 2 + 0.5) ** 2 < (size / 3) ** 2
            row += [30 if inside else 230] * channels
        rows.append(row)
    return rows


def jpeg(huffman_counts=None):
    """An 8 x 8 grey baseline JPEG, every coefficient 0 (mid grey); with huffman_counts
    (16 numbers) a further Huffman table segment listing that many codes comes first."""
    soi, eoi = b"\xff\xd8", b"\xff\xd9"

    def segment(marker, data):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(data) + 2) + data

    extra = b""
    if huffman_counts:
        extra = segment(0xC4, bytes([0x03]) + bytes(huffman_counts) + bytes(sum(huffman_counts)))
    dqt = segment(0xDB, bytes([0]) + bytes([1] * 64))
    sof = segment(0xC0, bytes([8]) + struct.pack(">HH", 8, 8) + bytes([1, 1, 0x11, 0]))
    one_code = bytes([1] + [0] * 15) + bytes([0])  # one code of one bit, for symbol 0
    dht = segment(0xC4, bytes([0x00]) + one_code + bytes([0x10]) + one_code)
    sos = segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0]))
    # One block: DC difference of category 0 (code 0), end of block (code 0), padded
    # with ones.
    return soi + extra + dqt + sof + dht + sos + bytes([0x3F]) + eoi


TRACER = {
    "disc-grey.png": png(16, 16, 0, disc_rows(16, 1)),
    "disc-rgba.png": png(12, 12, 6, [[v if i % 4 != 3 else 255 for i, v in enumerate(row)]
                                     for row in disc_rows(12, 4)]),
    "grey.jpg": jpeg(),
    # What the decoders must refuse: a Huffman table of 4,080 codes (at most 256 fit),
    # compressed pixels that do not inflate, a header claiming 60000 x 60000 pixels.
    "huffman-4080-codes.jpg": jpeg([255] * 16),
    "corrupt-stream.png": png(16, 16, 0, disc_rows(16, 1), idat=b"\x78\x9c" + b"\xff" * 30),
    "claims-60000x60000.png": png(16, 16, 0, disc_rows(16, 1), claimed=(60000, 60000)),
}


def write(folder, name, content):
    path = os.path.join(CORPUS, folder, name)
    mode = "w" if isinstance(content, str) else "wb"
    with open(path, mode) as f:
        f.write(content if isinstance(content, str) else bytes(content))


def main():
    for folder in ("commands", "off_import", "sketch", "skeleton", "decimate", "tracer"):
        shutil.rmtree(os.path.join(CORPUS, folder), ignore_errors=True)
        os.makedirs(os.path.join(CORPUS, folder))
    for name, data in COMMANDS.items():
        write("commands", name, with_all_builds(data))
    for name, text in OFF.items():
        write("off_import", name, text)
    for name, text in SKETCHES.items():
        write("sketch", name, text)
    examples = os.path.join(HERE, "..", "examples")
    for name in sorted(os.listdir(examples)):
        if name.endswith(".json"):
            shutil.copy(os.path.join(examples, name), os.path.join(CORPUS, "sketch", "example-" + name))
    for name, data in SKELETONS.items():
        write("skeleton", name, data)
    for name, data in DECIMATIONS.items():
        write("decimate", name, data)
    for name, data in TRACER.items():
        write("tracer", name, data)


if __name__ == "__main__":
    main()
