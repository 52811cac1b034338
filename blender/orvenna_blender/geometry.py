"""The axis rule and the outline of a stroke drawn in Blender.

The library's y axis is up; Blender's z axis is. One rule maps the library's
coordinates onto Blender's (and its inverse maps back):

    library (x, y, z)  ->  Blender (x, -z, y)

the turn of +90 degrees about x that the library's own z-up exporters apply. The
library's front view (looking along its -z) is then Blender's front view (looking
along +y), and one library unit is one Blender unit.
"""

import math

import numpy as np
from mathutils import Matrix, Quaternion, Vector

# The turn from the library's axes to Blender's.
AXES_TURN = Quaternion((math.sqrt(0.5), math.sqrt(0.5), 0.0, 0.0))

SPACING = 0.05  # distance between the points of a drawn outline, in library units
MIN_POINT_GAP = 0.035  # the library drops a point within about 0.0316 of an earlier one


def to_blender(points):
    """(n, 3) library positions as (n, 3) float32 Blender positions: (x, -z, y)."""
    points = np.asarray(points, dtype=np.float32).reshape(-1, 3)
    out = np.empty_like(points)
    out[:, 0] = points[:, 0]
    out[:, 1] = -points[:, 2]
    out[:, 2] = points[:, 1]
    return out


def from_blender(points):
    """(n, 3) Blender positions as library positions: (X, Y, Z) -> (X, Z, -Y)."""
    points = np.asarray(points, dtype=np.float64).reshape(-1, 3)
    out = np.empty_like(points)
    out[:, 0] = points[:, 0]
    out[:, 1] = points[:, 2]
    out[:, 2] = -points[:, 1]
    return out


def stable_unit(q):
    """Four 32-bit floats near the unit quaternion q that stay the same when divided
    by their length (in double precision) and rounded to 32 bits again. The library
    takes orientations as floats and turns exactly only by a unit one; `orvenna`
    keeps floats whose length is within rounding of 1 as they are while the Python
    package divides them by their length, so only such a fixed point is read the
    same way by both, and gives the same mesh everywhere."""
    values = np.asarray(q, dtype=np.float64)
    values = values / np.sqrt(np.sum(values * values))
    current = values.astype(np.float32)
    for _ in range(8):
        as_double = current.astype(np.float64)
        following = (as_double / np.sqrt(np.sum(as_double * as_double))).astype(np.float32)
        if np.array_equal(following, current):
            return tuple(float(v) for v in current)
        current = following
    # No fixed point reached (never seen): nudge the largest component until one is.
    largest = int(np.argmax(np.abs(current)))
    for step in range(1, 64):
        for sign in (1, -1):
            trial = current.copy()
            trial[largest] = np.nextafter(trial[largest], np.float32(sign * np.inf))
            for _ in range(step - 1):
                trial[largest] = np.nextafter(trial[largest], np.float32(sign * np.inf))
            as_double = trial.astype(np.float64)
            if np.array_equal((as_double / np.sqrt(np.sum(as_double * as_double))).astype(np.float32), trial):
                return tuple(float(v) for v in trial)
    return tuple(float(v) for v in current)


def view_orientation(view_to_local):
    """The library orientation (w, x, y, z) of a view: the rotation from the library's
    scene into the viewer's frame (x right, y up, looking along -z). ``view_to_local``
    is the Blender rotation from the view's frame into the sketch object's space (for
    a 3D viewport: the inverse of the object's rotation times the view rotation)."""
    q = view_to_local.conjugated() @ AXES_TURN
    q.normalize()
    if q.w < 0.0:
        q.negate()
    return stable_unit((q.w, q.x, q.y, q.z))


def to_view(orientation, points):
    """Library positions (n, 3) in the frame of the view ``orientation`` (world to
    view, the library's convention)."""
    rotation = np.array(Quaternion(orientation).to_matrix(), dtype=np.float64)
    return np.asarray(points, dtype=np.float64) @ rotation.T


def signed_area(outline):
    x, y = outline[:, 0], outline[:, 1]
    return 0.5 * float(np.sum(x * np.roll(y, -1) - np.roll(x, -1) * y))


def resample_closed(outline, spacing=SPACING):
    """A closed outline resampled to points about ``spacing`` apart along its length
    (its first point kept), counter-clockwise, with no two consecutive points closer
    than the library keeps. Fewer than 3 points when the outline is too small."""
    outline = np.asarray(outline, dtype=np.float64).reshape(-1, 2)
    if len(outline) >= 2 and np.allclose(outline[0], outline[-1]):
        outline = outline[:-1]
    if len(outline) < 3:
        return np.zeros((0, 2))
    closed = np.vstack([outline, outline[:1]])
    lengths = np.hypot(*np.diff(closed, axis=0).T)
    total = float(lengths.sum())
    if not total > 0.0:
        return np.zeros((0, 2))
    count = max(3, int(round(total / spacing)))
    along = np.concatenate([[0.0], np.cumsum(lengths)])
    targets = np.linspace(0.0, total, count, endpoint=False)
    xs = np.interp(targets, along, closed[:, 0])
    ys = np.interp(targets, along, closed[:, 1])
    points = np.stack([xs, ys], axis=1)
    kept = [points[0]]
    for p in points[1:]:
        if np.hypot(*(p - kept[-1])) >= MIN_POINT_GAP:
            kept.append(p)
    while len(kept) > 3 and np.hypot(*(kept[-1] - kept[0])) < MIN_POINT_GAP:
        kept.pop()
    points = np.array(kept)
    if len(points) >= 3 and signed_area(points) < 0.0:
        points = points[::-1].copy()
    return points


def plane_frame(points):
    """For points (n, 3) in library coordinates that lie about in one plane: the
    orientation (w, x, y, z) of the view that looks straight at that plane (its
    normal as the view's z, facing the library's front where it can) and the plane's
    depth along it."""
    points = np.asarray(points, dtype=np.float64)
    centre = points.mean(axis=0)
    # Newell's normal: robust for any simple closed polygon.
    shifted = points - centre
    nxt = np.roll(shifted, -1, axis=0)
    normal = np.array([np.sum((shifted[:, 1] - nxt[:, 1]) * (shifted[:, 2] + nxt[:, 2])),
                       np.sum((shifted[:, 2] - nxt[:, 2]) * (shifted[:, 0] + nxt[:, 0])),
                       np.sum((shifted[:, 0] - nxt[:, 0]) * (shifted[:, 1] + nxt[:, 1]))])
    length = float(np.linalg.norm(normal))
    if not length > 1e-12:
        return None
    normal /= length
    if normal @ np.array([0.2, 0.3, 1.0]) < 0.0:
        normal = -normal
    # The view's z axis is the normal; the rotation from the view to the scene is the
    # shortest turn of z onto it; the orientation is its inverse.
    view_to_scene = Vector((0.0, 0.0, 1.0)).rotation_difference(Vector(normal))
    q = view_to_scene.conjugated()
    q.normalize()
    if q.w < 0.0:
        q.negate()
    orientation = stable_unit((q.w, q.x, q.y, q.z))
    depth = float(to_view(orientation, centre[None, :])[0, 2])
    return orientation, depth


def local_matrix(obj):
    """The sketch object's world matrix (identity for none) and its rotation."""
    if obj is None:
        return Matrix.Identity(4), Quaternion()
    return obj.matrix_world.copy(), obj.matrix_world.to_quaternion()


def world_to_library(matrix_world, points, offset=(0.0, 0.0, 0.0), scale=1.0):
    """Blender world positions (n, 3) as library positions in a group's own frame
    (its offset and scale undone), the sketch object placed by ``matrix_world``."""
    inverse = np.array(matrix_world.inverted(), dtype=np.float64)
    points = np.asarray(points, dtype=np.float64).reshape(-1, 3)
    local = points @ inverse[:3, :3].T + inverse[:3, 3]
    return (from_blender(local) - np.asarray(offset, dtype=np.float64)) / float(scale)
