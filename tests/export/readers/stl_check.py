#!/usr/bin/python3
"""Reads an STL file (ASCII or binary) with numpy-stl and prints, for the export tests:

    facets N
    closed 0|1                    every edge shared by two facets (numpy-stl's is_closed)
    volume V                      enclosed volume (numpy-stl's mass properties)
    min X Y Z / max X Y Z         box of the facets' corners
    normalerror E                 largest distance between a stored facet normal and
                                  the unit normal of its corners (right-hand rule)

Only "facets 0" for a file without facets."""
import sys
import warnings

warnings.simplefilter("ignore")  # numpy's deprecation notices about numpy-stl's types

import numpy  # noqa: E402
from stl import mesh  # noqa: E402


def main():
    with open(sys.argv[1], "rb") as handle:
        _, data = mesh.Mesh.load(handle)
    print("facets", len(data))
    if len(data) == 0:
        return 0
    solid = mesh.Mesh(data, calculate_normals=False, remove_empty_areas=False)
    stored = numpy.array(solid.normals, dtype=numpy.float64)
    v = numpy.array(solid.vectors, dtype=numpy.float64)
    computed = numpy.cross(v[:, 1] - v[:, 0], v[:, 2] - v[:, 0])
    lengths = numpy.linalg.norm(computed, axis=1)
    lengths[lengths == 0] = 1
    computed /= lengths[:, None]
    volume, _, _ = solid.get_mass_properties()
    print("closed", int(bool(solid.is_closed())))
    print("volume %r" % float(volume))
    print("min %r %r %r" % tuple(float(x) for x in v.reshape(-1, 3).min(axis=0)))
    print("max %r %r %r" % tuple(float(x) for x in v.reshape(-1, 3).max(axis=0)))
    print("normalerror %r" % float(numpy.abs(stored - computed).max()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
