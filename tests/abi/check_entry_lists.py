#!/usr/bin/env python3
"""Compares the four places that name the library's entry points: the functions the
public header declares with ORVENNA_API (names and C types), the hosts' typed list
(tools/host_common/designer_entries.inc, which the ABI tests and the benchmarks expand
too), the Python package's SIGNATURES and the dynamic symbols the library exports.
Prints every difference and exits 1 on any.

  check_entry_lists.py HEADER LIST PYTHON_MODULE LIBRARY

LIBRARY is the shared library, or a text file of exported names, one per line (the
check's own test uses one).
"""

import ast
import re
import subprocess
import sys

# Words of the header's C types; any other last word of a parameter is its name.
TYPE_WORDS = {"const", "void", "bool", "float", "char", "int32_t"}
USES = {"required", "drawing", "optional"}
# The Python package's ctypes aliases, as the C types they stand for ("pointer": any
# array or out-variable, passed as an address).
PYTHON_TYPES = {"_F": "float", "_I": "int32_t", "_B": "bool", "_P": "pointer", "_S": "text"}


def normal_type(text):
    """A C type written one way: single blanks, "*" against the word before it."""
    text = re.sub(r"\s*\*", "*", " ".join(text.split()))
    return text


def parameter_type(parameter):
    words = parameter.replace("*", " * ").split()
    if len(words) > 1 and words[-1] not in TYPE_WORDS and words[-1] != "*":
        words = words[:-1]
    return normal_type(" ".join(words))


def parameter_types(inside):
    inside = inside.strip()
    if inside in ("", "void"):
        return []
    return [parameter_type(p) for p in inside.split(",")]


def header_entries(path):
    """{name: (result, [parameters])} of every ORVENNA_API declaration."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    entries = {}
    for m in re.finditer(r"^\s*ORVENNA_API\s+([^;(]*?)\b(\w+)\s*\(([^)]*)\)\s*;", text, flags=re.M):
        entries[m.group(2)] = (normal_type(m.group(1)), parameter_types(m.group(3)))
    return entries


def list_entries(path, problems):
    """{name: (result, [parameters])} of the typed list; checks each line's use."""
    entries = {}
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        if not line.startswith("ORVENNA_ENTRY"):
            continue
        m = re.match(r"ORVENNA_ENTRY\(\s*(\w+)\s*,\s*(\w+)\s*,\s*([^(]*)\((.*)\)\s*\)\s*$", line)
        if m is None:
            problems.append(f"{path}:{number}: not an entry line: {line.strip()}")
            continue
        name, use = m.group(1), m.group(2)
        if use not in USES:
            problems.append(f"{path}:{number}: {name}: unknown use {use}")
        if name in entries:
            problems.append(f"{path}:{number}: {name} is listed twice")
        entries[name] = (normal_type(m.group(3)), parameter_types(m.group(4)))
    return entries


def python_entries(path):
    """{name: (result, [parameters])} of SIGNATURES, in the C types they stand for."""
    tree = ast.parse(open(path, encoding="utf-8").read(), path)
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, "id", "") == "SIGNATURES" for t in node.targets):
            value = eval(compile(ast.Expression(node.value), path, "eval"), {"__builtins__": {}}, dict(PYTHON_TYPES))
            return {name: (result, list(arguments)) for name, (result, arguments) in value.items()}
    raise SystemExit(f"{path}: no SIGNATURES")


def as_python(c_type):
    """What a C type is in the Python package's terms (None for a void result)."""
    if c_type == "void":
        return None
    if c_type == "const char*":
        return "text"
    if c_type.endswith("*"):
        return "pointer"
    return c_type


def exported_names(path):
    if path.endswith(".txt"):
        return {line.strip() for line in open(path, encoding="utf-8") if line.strip()}
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in ("T", "t", "W", "i", "V"):
            names.add(fields[2].split("@")[0])
    return names


def describe(entry):
    result, parameters = entry
    return f"{result}({', '.join(str(p) for p in parameters)})"


def compare(header, other, where, problems, convert=lambda t: t):
    for name in sorted(header.keys() - other.keys()):
        problems.append(f"{where}: {name} is missing")
    for name in sorted(other.keys() - header.keys()):
        problems.append(f"{where}: {name} is not declared in the header")
    for name in sorted(header.keys() & other.keys()):
        result, parameters = header[name]
        expected = (convert(result), [convert(p) for p in parameters])
        if expected != (other[name][0], list(other[name][1])):
            problems.append(f"{where}: {name} is {describe(other[name])}, the header says {describe(expected)}")


def main(argv):
    if len(argv) != 5:
        raise SystemExit(__doc__)
    header_path, list_path, python_path, library_path = argv[1:]
    problems = []
    header = header_entries(header_path)
    if not header:
        problems.append(f"{header_path}: no ORVENNA_API declarations")
    compare(header, list_entries(list_path, problems), list_path, problems)
    compare(header, python_entries(python_path), python_path + " SIGNATURES", problems, as_python)
    exported = exported_names(library_path)
    for name in sorted(header.keys() - exported):
        problems.append(f"{library_path}: {name} is declared but not exported")
    for name in sorted(exported - header.keys()):
        problems.append(f"{library_path}: {name} is exported but not declared")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(header)} entry points agree: header, hosts' list, Python's signatures, exports")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
