#!/usr/bin/python3
"""Imports a mesh file with assimp (its `assimp dump` command, no post-processing
beyond assimp's own import) and prints what every mesh holds, for the export tests:

    meshes N
    mesh CORNERS FACES normals 0|1 colours 0|1
    c X Y Z [N NX NY NZ] [C R G B]     one line per vertex of the mesh as assimp holds it

Exit status: assimp's own when it fails, 0 otherwise."""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def numbers(element):
    return [float(v) for v in element.text.split()] if element is not None and element.text else []


def main():
    path = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        dump = os.path.join(folder, "dump.assxml")
        run = subprocess.run(["assimp", "dump", path, dump], capture_output=True, text=True)
        if run.returncode != 0:
            sys.stderr.write(run.stdout + run.stderr)
            return run.returncode
        root = ET.parse(dump).getroot()
    meshes = root.findall(".//MeshList/Mesh")
    print("meshes", len(meshes))
    for mesh in meshes:
        positions = numbers(mesh.find("Positions"))
        normals = numbers(mesh.find("Normals"))
        colours_element = mesh.find("Colors")
        colours = numbers(colours_element)
        width = int(colours_element.get("num_components", "4")) if colours_element is not None else 0
        faces = mesh.findall("FaceList/Face")
        count = len(positions) // 3
        print("mesh", count, len(faces), "normals", int(bool(normals)), "colours", int(bool(colours)))
        for i in range(count):
            line = "c %r %r %r" % tuple(positions[3 * i:3 * i + 3])
            if normals:
                line += " N %r %r %r" % tuple(normals[3 * i:3 * i + 3])
            if colours:
                line += " C %r %r %r" % tuple(colours[width * i:width * i + 3])
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
