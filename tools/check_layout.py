#!/usr/bin/env python3
"""Checks the layering of built trees:

  folders   no folder includes from a folder that builds on it: the graph of
            includes between folders (from the compiler's dependency files)
            has no cycle; a folder's tests and fixtures count as a folder
            above it;
  files     lists the source files of one target whose object files call
            each other both ways (link level: calls through an interface
            handed in are not seen).

  tools/check_layout.py [build/x86_64 ...]

Exits 1 when folders include each other; the file pairs are listed for
reading.
"""
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Folders whose subfolders are units of their own: the plug-ins, the
# simulated drivers and fixtures, the benchmarks. The driver layers of the
# GPU-information library are units of their own too: the simulated drivers
# build on them. Any other subfolder is part of its top folder.
SPLIT = ("plugins", "tests", "bench")
OWN_UNITS = ("gpuinfo/nvidia/nvapi", "gpuinfo/amd/adl", "gpuinfo/opencl/cl_api")
# A unit's tests and fixtures build on the unit and on the simulated drivers
# above it, so they count as a unit of their own ("<unit> tests").
TEST_FOLDERS = {"test", "tests", "testing", "test_support"}


def is_test_file(rel_parts):
    name = rel_parts[-1]
    return (re.search(r"_test\.(cpp|h)$", name) is not None
            or any(part in TEST_FOLDERS for part in rel_parts[1:-1]))


def unit_of(path):
    rel = os.path.relpath(path, ROOT)
    if rel.startswith("..") or rel.startswith("build" + os.sep):
        return None
    parts = rel.split(os.sep)
    if len(parts) < 2:
        return None
    unit = parts[0]
    for own in OWN_UNITS:
        if rel.startswith(own + "/"):
            unit = own
    if parts[0] in SPLIT and len(parts) > 2:
        unit = parts[0] + "/" + parts[1]
    if parts[0] != "tests" and is_test_file(parts):
        unit += " tests"
    return unit


def depfiles(tree):
    for dirpath, _, names in os.walk(tree):
        for name in names:
            if name.endswith(".obj.d"):
                yield os.path.join(dirpath, name)


def parse_depfile(tree, path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read().replace("\\\n", " ")
    target, _, deps = text.partition(": ")
    # Relative names (ccache's base folder) are relative to the folder the
    # compiler ran in: the target's binary folder.
    workdir = os.path.join(tree, target.strip().split("CMakeFiles/")[0])
    files = [d for d in re.split(r"(?<!\\)\s+", deps) if d]
    return [os.path.normpath(os.path.join(workdir, d.replace("\\ ", " "))) for d in files]


def include_edges(trees):
    edges = collections.defaultdict(set)   # (from, to) -> examples
    for tree in trees:
        for dep in depfiles(tree):
            files = parse_depfile(tree, dep)
            if not files:
                continue
            source = files[0]
            src_unit = unit_of(source)
            if src_unit is None:
                continue
            for header in files[1:]:
                to_unit = unit_of(header)
                if to_unit and to_unit != src_unit:
                    edges[(src_unit, to_unit)].add(
                        (os.path.relpath(source, ROOT), os.path.relpath(header, ROOT)))
    return edges


def cycles(edges):
    graph = collections.defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in graph[node]:
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in list(graph):
        if node not in index:
            visit(node)
    return found


def nm_tool(tree):
    cache = os.path.join(tree, "CMakeCache.txt")
    with open(cache, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("CMAKE_NM:"):
                return line.split("=", 1)[1].strip()
    return "nm"


def symbols(nm, obj):
    out = subprocess.run([nm, obj], capture_output=True, text=True).stdout
    defined, used = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 2 and fields[0] == "U":
            used.add(fields[1])
        elif len(fields) == 3 and fields[1] in "TDBR":
            defined.add(fields[2])
    return defined, used


def mutual_calls(trees):
    pairs = []
    for tree in trees:
        nm = nm_tool(tree)
        targets = collections.defaultdict(list)
        for dirpath, _, names in os.walk(tree):
            if ".dir" not in dirpath:
                continue
            target = dirpath[:dirpath.index(".dir") + 4]
            targets[target] += [os.path.join(dirpath, n) for n in names if n.endswith(".obj")]
        for target, objs in targets.items():
            table = {obj: symbols(nm, obj) for obj in objs}
            owner = {}
            for obj, (defined, _) in table.items():
                for sym in defined:
                    owner.setdefault(sym, obj)
            calls = collections.defaultdict(set)
            for obj, (_, used) in table.items():
                for sym in used:
                    if sym in owner and owner[sym] != obj:
                        calls[obj].add(owner[sym])
            for a in calls:
                for b in calls[a]:
                    if a < b and a in calls.get(b, ()):
                        pairs.append((os.path.relpath(a, tree), os.path.relpath(b, tree)))
    return pairs


def main(argv):
    trees = argv or [os.path.join(ROOT, "build", "x86_64")]
    edges = include_edges(trees)
    found = cycles(edges)
    for component in found:
        print("folders include each other: " + " ".join(component))
        for (a, b), examples in sorted(edges.items()):
            if a in component and b in component:
                source, header = sorted(examples)[0]
                print(f"  {a} -> {b}: {source} includes {header} ({len(examples)} in all)")
    if not found:
        print(f"folders: no two include each other ({', '.join(trees)})")
    for a, b in sorted(set(mutual_calls(trees))):
        print(f"files call each other: {a} <-> {b}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
