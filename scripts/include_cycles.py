#!/usr/bin/env python3
"""Lists the include cycles of the program's sources.

A unit is a header with its source (a.h + a.cpp); a folder is a leaf folder such as
core/ui or bills/editor. A unit or folder that reaches itself through includes lies
on a cycle; each strongly connected group of more than one is reported with its
members and the includes that tie it together. Tests, benchmarks and fuzz targets are
left out: they stand above everything.

usage: scripts/include_cycles.py [source root]
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
SKIP = {"build", "tests", "bench", "fuzz", "Testing", ".git", "scripts"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources():
    for top in sorted(os.listdir(ROOT)):
        if top in SKIP or not os.path.isdir(os.path.join(ROOT, top)):
            continue
        for d, _, files in os.walk(os.path.join(ROOT, top)):
            for f in files:
                if f.endswith((".h", ".cpp", ".c")):
                    yield os.path.relpath(os.path.join(d, f), ROOT)


def resolve(path, inc):
    for cand in (os.path.normpath(os.path.join(os.path.dirname(path), inc)), os.path.normpath(inc)):
        if os.path.isfile(os.path.join(ROOT, cand)):
            return cand
    return None


def unit(path):
    return os.path.splitext(path)[0]


def sccs(graph):
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def report(title, edges):
    graph = {}
    for (a, b) in edges:
        if a != b:
            graph.setdefault(a, set()).add(b)
    groups = sccs(graph)
    print(f"{title}: {len(groups)} cycle group(s)")
    for g in groups:
        members = set(g)
        print("  " + ", ".join(g))
        for (a, b), via in sorted(edges.items()):
            if a in members and b in members and a != b:
                print(f"    {a} -> {b}   ({via[0]} includes {via[1]})")
    return len(groups)


def main():
    unit_edges, folder_edges = {}, {}
    for path in sources():
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for inc in INCLUDE.findall(text):
            target = resolve(path, inc)
            if not target:
                continue
            unit_edges.setdefault((unit(path), unit(target)), (path, target))
            folder_edges.setdefault((os.path.dirname(path), os.path.dirname(target)), (path, target))
    n = report("Between files (header with its source)", unit_edges)
    m = report("Between folders", folder_edges)
    return 0 if n == 0 and m == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
