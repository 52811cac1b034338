#!/usr/bin/python3
"""Reads an X3D (XML encoding) file such as tovrmlx3d writes and prints, for the
export tests, what its IndexedFaceSets hold:

    shapes N
    points N / faces N            Coordinate points and -1-terminated coordIndex runs
    maxindex I                    largest coordIndex entry (-1 when there is none)
    colours N / normals N         Color and Normal entries
    min X Y Z / max X Y Z         box of the points (when there are any)"""
import sys
import xml.etree.ElementTree as ET


def values(element, attribute):
    if element is None:
        return []
    return [float(v) for v in element.get(attribute, "").replace(",", " ").split()]


def main():
    root = ET.parse(sys.argv[1]).getroot()
    sets = root.findall(".//IndexedFaceSet")
    points, indices, colours, normals = [], [], [], []
    for face_set in sets:
        points += values(face_set.find("Coordinate"), "point")
        indices += [int(v) for v in face_set.get("coordIndex", "").replace(",", " ").split()]
        colours += values(face_set.find("Color"), "color")
        normals += values(face_set.find("Normal"), "vector")
    print("shapes", len(root.findall(".//Shape")))
    print("points", len(points) // 3)
    print("faces", indices.count(-1))
    print("maxindex", max(indices) if indices else -1)
    print("colours", len(colours) // 3)
    print("normals", len(normals) // 3)
    if points:
        xyz = [points[k::3] for k in range(3)]
        print("min %r %r %r" % tuple(min(c) for c in xyz))
        print("max %r %r %r" % tuple(max(c) for c in xyz))
    return 0


if __name__ == "__main__":
    sys.exit(main())
