"""The mesh and the skeleton spheres that a scene hands out, as numpy arrays."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any, NamedTuple, Optional, Tuple

import numpy as np


class Bounds(NamedTuple):
    """An axis-aligned box: ``minimum`` and ``maximum`` corners, (3,) float32 arrays."""

    minimum: np.ndarray
    maximum: np.ndarray


@dataclass(frozen=True)
class Mesh:
    """A triangle (and quad) mesh in scene coordinates, as the library gathered it.

    Attributes:
        vertices: (n, 3) float32 positions.
        faces: (m, 3) int32 vertex indices of the triangles.
        quads: (k, 4) int32 vertex indices of the quads, in order around each face
            (the library's surfaces are triangles; the array is usually empty).
        colours: (n, 3) uint8 red, green, blue of each vertex.
        normals: (n, 3) float32 unit vertex normals (zero for a vertex without faces).

    The arrays are those the library's exporters write, number for number.
    """

    vertices: np.ndarray
    faces: np.ndarray
    quads: np.ndarray
    colours: np.ndarray
    normals: np.ndarray

    @property
    def triangles(self) -> np.ndarray:
        """(m + 2k, 3) int32: the triangles, then each quad (a, b, c, d) split into
        (a, b, c) and (a, c, d), as the triangle-only formats hold them."""
        if len(self.quads) == 0:
            return self.faces
        split = np.concatenate([self.quads[:, [0, 1, 2]], self.quads[:, [0, 2, 3]]], axis=1).reshape(-1, 3)
        return np.concatenate([self.faces, split]).astype(np.int32)

    @property
    def bounds(self) -> Optional[Bounds]:
        """The box of the vertices, or None for an empty mesh."""
        if len(self.vertices) == 0:
            return None
        return Bounds(self.vertices.min(axis=0), self.vertices.max(axis=0))

    def __len__(self) -> int:
        return len(self.vertices)

    def __repr__(self) -> str:
        """Counts and bounds only: the arrays of a mesh run to thousands of rows."""
        counts = f"{len(self.vertices)} vertices, {len(self.faces)} triangles"
        if len(self.quads):
            counts += f", {len(self.quads)} quads"
        box = self.bounds
        if box is None:
            return f"<orvenna.Mesh {counts}, empty>"

        def point(values: Any) -> str:
            return "(" + ", ".join(f"{float(v):.4g}" for v in values) + ")"

        return f"<orvenna.Mesh {counts}, bounds {point(box.minimum)} .. {point(box.maximum)}>"

    def to_trimesh(self) -> Any:
        """The mesh as a ``trimesh.Trimesh`` (vertices, triangles with the quads split,
        vertex colours and normals, nothing merged or reordered). Needs the optional
        ``trimesh`` package; raises ImportError naming it when it is missing."""
        try:
            import trimesh
        except ImportError as error:
            raise ImportError("Mesh.to_trimesh needs the trimesh package, which is not installed") from error
        alpha = np.full((len(self.colours), 1), 255, dtype=np.uint8)
        return trimesh.Trimesh(vertices=self.vertices, faces=self.triangles,
                               vertex_normals=self.normals,
                               vertex_colors=np.concatenate([self.colours, alpha], axis=1),
                               process=False)


class Spheres(NamedTuple):
    """Skeleton spheres: ``centres`` (n, 3) float32 in each group's own frame (its
    offset and scale not applied) and ``radii`` (n,) float32."""

    centres: np.ndarray
    radii: np.ndarray


def empty_mesh() -> Mesh:
    return Mesh(np.zeros((0, 3), np.float32), np.zeros((0, 3), np.int32), np.zeros((0, 4), np.int32),
                np.zeros((0, 3), np.uint8), np.zeros((0, 3), np.float32))


def bounds_or_none(values: Tuple[float, ...]) -> Optional[Bounds]:
    """The box the library's bounds commands write, or None for their "no box" (minimum
    1e9 above maximum -1e9)."""
    low = np.array(values[:3], dtype=np.float32)
    high = np.array(values[3:], dtype=np.float32)
    if not np.all(low <= high):
        return None
    return Bounds(low, high)
