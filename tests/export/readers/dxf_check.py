#!/usr/bin/python3
"""Reads a DXF file with ezdxf, audits it and prints, for the export tests:

    version ACxxxx
    logged N / log TEXT           messages ezdxf logged while reading (warnings and up)
    auditerrors N / auditfixes N  what ezdxf's auditor found and repaired
    entities N                    entities in model space
    faces N                       3DFACE entities in model space
    layers NAME ...               layers those faces are on
    min X Y Z / max X Y Z         box of their corners (when there are any)"""
import logging
import sys

import ezdxf


class Collect(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())


def main():
    collect = Collect()
    logging.getLogger("ezdxf").addHandler(collect)
    doc = ezdxf.readfile(sys.argv[1])
    auditor = doc.audit()
    space = doc.modelspace()
    faces = space.query("3DFACE")
    print("version", doc.dxfversion)
    print("logged", len(collect.messages))
    for message in collect.messages:
        print("log", message.replace("\n", " "))
    print("auditerrors", len(auditor.errors))
    print("auditfixes", len(auditor.fixes))
    print("entities", len(space))
    print("faces", len(faces))
    print("layers", " ".join(sorted(set(face.dxf.layer for face in faces))))
    corners = [v for face in faces for v in face.wcs_vertices()]
    if corners:
        print("min %r %r %r" % (min(p.x for p in corners), min(p.y for p in corners), min(p.z for p in corners)))
        print("max %r %r %r" % (max(p.x for p in corners), max(p.y for p in corners), max(p.z for p in corners)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
