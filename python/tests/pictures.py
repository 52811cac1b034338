"""Pictures the tests draw themselves: shapes known exactly (their signed distance in
pixels, positive inside), drawn with anti-aliased edges, and a PNG writer.

Coordinates are those of the picture: x to the right, y down, the picture spanning
0..width and 0..height, pixel centres at half-integers."""

from __future__ import annotations

import struct
import zlib
from pathlib import Path
from typing import Callable, Sequence

import numpy as np

Shape = Callable[[np.ndarray, np.ndarray], np.ndarray]

INK, PAPER = 30, 235


def disc(cx: float, cy: float, r: float) -> Shape:
    return lambda x, y: r - np.hypot(x - cx, y - cy)


def ring(cx: float, cy: float, outer: float, inner: float) -> Shape:
    def distance(x: np.ndarray, y: np.ndarray) -> np.ndarray:
        d = np.hypot(x - cx, y - cy)
        return np.minimum(outer - d, d - inner)

    return distance


def union(*shapes: Shape) -> Shape:
    """Exact while the shapes do not overlap."""
    return lambda x, y: np.maximum.reduce([s(x, y) for s in shapes])


def bitmap(rows: Sequence[str], cell: float, left: float, top: float) -> Shape:
    """The cells marked '#' (the first row at the top), each cell pixels wide. Inside
    or not only (the tests use it for counts, not distances)."""
    grid = np.array([[c == "#" for c in row] for row in rows])

    def distance(x: np.ndarray, y: np.ndarray) -> np.ndarray:
        i = np.floor((y - top) / cell).astype(int)
        j = np.floor((x - left) / cell).astype(int)
        ok = (i >= 0) & (i < grid.shape[0]) & (j >= 0) & (j < grid.shape[1])
        inside = np.zeros(x.shape, dtype=bool)
        inside[ok] = grid[i[ok], j[ok]]
        return np.where(inside, 1.0, -1.0)

    return distance


def coverage(width: int, height: int, shape: Shape, samples: int = 4) -> np.ndarray:
    """(height, width) fraction of each pixel inside the shape, measured at
    samples x samples points."""
    offsets = (np.arange(samples) + 0.5) / samples
    ys, xs = np.meshgrid(np.arange(height), np.arange(width), indexing="ij")
    total = np.zeros((height, width))
    for dy in offsets:
        for dx in offsets:
            total += shape(xs + dx, ys + dy) > 0.0
    return total / (samples * samples)


def ink_on_paper(width: int, height: int, shape: Shape) -> np.ndarray:
    """(height, width) uint8 grey picture: ink 30 on paper 235, edges anti-aliased."""
    c = coverage(width, height, shape)
    return np.rint(PAPER - c * (PAPER - INK)).astype(np.uint8)


def cut_out(width: int, height: int, shape: Shape) -> np.ndarray:
    """(height, width, 4) uint8 RGBA picture: an orange shape whose alpha is its
    coverage, on transparent black."""
    c = coverage(width, height, shape)
    rgba = np.zeros((height, width, 4), dtype=np.uint8)
    rgba[..., 0], rgba[..., 1], rgba[..., 2] = 230, 140, 40
    rgba[..., 3] = np.rint(c * 255.0).astype(np.uint8)
    rgba[c == 0.0, :3] = 0
    return rgba


def write_png(path: Path, pixels: np.ndarray) -> Path:
    """Writes an (h, w) or (h, w, c) uint8 array (c = 1..4) as an 8-bit PNG file."""
    pixels = np.asarray(pixels, dtype=np.uint8)
    if pixels.ndim == 2:
        pixels = pixels[..., None]
    height, width, channels = pixels.shape
    colour_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    rows = b"".join(b"\x00" + pixels[i].tobytes() for i in range(height))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
                     + chunk(b"IEND", b""))
    return path


def ring_and_disc() -> np.ndarray:
    """A ring (outer radius 48 pixels, inner 21) and a disc (30) apart, in a 240 x 120
    grey picture: 1 region with 1 hole and 1 region without."""
    return ink_on_paper(240, 120, union(ring(60, 60, 48, 21), disc(190, 60, 30)))
