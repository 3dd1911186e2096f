#!/usr/bin/env python3
"""Fails when a layer includes a header of a layer above it.

Each core layer may include its own folder and the layers below it; the two front ends sit on
top of all of them and never include each other. Tests and benchmarks may include anything.
Prints each offending include as file:line, so an editor jumps to it.

    CheckLayers.py SOURCE_DIR LAYER...   (the core layers, lowest first)
"""
import os
import re
import sys

# The core layers, lowest first, as the build names them (VELDRIN_LAYERS); set by main().
CORE = []
FRONT_ENDS = ["app", "cli"]
# Headers of a layer that every core layer may include: tables of plain data with a library of
# their own below the layers, so they may include no layer header themselves.
TABLES = {"node/ParamDef.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def allowed(layer):
    if layer in FRONT_ENDS:
        return set(CORE) | {layer}
    return set(CORE[: CORE.index(layer) + 1])


def included_layer(root, source, name):
    """The layer folder a quoted include resolves to, or None for a header outside the layers
    (a generated form header, a Qt header written in quotes)."""
    here = os.path.dirname(source)
    for base in (here, root):
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(path):
            rel = os.path.relpath(path, root).split(os.sep)
            return rel[0] if len(rel) > 1 and rel[0] in CORE + FRONT_ENDS else None
    # Not in the tree (yet): judge it by the folder it names.
    first = os.path.normpath(name).split(os.sep)[0]
    return first if first in CORE + FRONT_ENDS else None


def check(root):
    faults = []
    files = 0
    for layer in CORE + FRONT_ENDS:
        folder = os.path.join(root, layer)
        if not os.path.isdir(folder):
            continue
        may = allowed(layer)
        for dirpath, _, names in os.walk(folder):
            for fname in sorted(names):
                if not fname.endswith((".h", ".cpp")):
                    continue
                source = os.path.join(dirpath, fname)
                files += 1
                with open(source, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = included_layer(root, source, m.group(1))
                        rel_source = os.path.relpath(source, root).replace(os.sep, "/")
                        if rel_source in TABLES and target:
                            faults.append(f"{rel_source}:{number}: a table below the layers includes "
                                          f"\"{m.group(1)}\" of {target}/")
                            continue
                        if os.path.normpath(m.group(1)).replace(os.sep, "/") in TABLES:
                            continue
                        if target and target not in may:
                            rel = os.path.relpath(source, root)
                            faults.append(
                                f"{rel}:{number}: {layer}/ includes \"{m.group(1)}\" of {target}/; "
                                f"{layer}/ may include {', '.join(l + '/' for l in CORE + FRONT_ENDS if l in may)}")
    return files, faults


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = os.path.abspath(sys.argv[1])
    CORE[:] = sys.argv[2:]
    files, faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layer order "
              f"{' < '.join(CORE)} < {{{', '.join(FRONT_ENDS)}}}")
        return 1
    if files == 0:
        print(f"no layer folder under {root}", file=sys.stderr)
        return 2
    print(f"{files} files follow the layer order {' < '.join(CORE)} < {{{', '.join(FRONT_ENDS)}}}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
