#!/usr/bin/env python3
"""Folder-level include graph of torvin_core (src/ without ui/ and app/).

Every  #include "folder/..."  line of a core file counts as one edge from the
file's folder to the included file's folder (pages/<name> is a folder of its
own). Prints the edges with their counts, then the strongly connected
components with more than one folder: an acyclic core prints none.

With --check it prints nothing but faults and exits 1 on any: an include of
a folder that scripts/layers.txt puts in a higher layer than the includer's
folder, a folder in no layer, or a circle among the folders of one layer.
"""
import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
OUTSIDE_CORE = {"ui", "app"}


def folder_of(path):
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "pages" and len(parts) > 2:
        return "pages/" + parts[1]
    return parts[0]


def core_files(src):
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
            if rel.split("/")[0] in OUTSIDE_CORE or "/" not in rel:
                continue
            yield rel


def collect_edges(src):
    edges = defaultdict(list)  # (from, to) -> [(file, included)]
    folders = set()
    for rel in core_files(src):
        here = folder_of(rel)
        folders.add(here)
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                there = folder_of(target)
                if there is None or there == here or target.split("/")[0] in OUTSIDE_CORE:
                    continue
                edges[(here, there)].append((rel, target))
    return folders, edges


def strongly_connected(folders, edges):
    succ = defaultdict(set)
    for a, b in edges:
        succ[a].add(b)
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):  # recursion depth is bounded by the folder count
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(succ[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            found.append(sorted(component))

    for v in sorted(folders):
        if v not in index:
            visit(v)
    return [c for c in found if len(c) > 1]


def read_layers(path):
    layers = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#")[0].split()
            if words:
                layers.append(words)
    return layers


def layer_of(folder, layers):
    for rank, names in enumerate(layers):
        for name in names:
            if folder == name or (name.endswith("/*") and folder.startswith(name[:-1])):
                return rank
    return None


def check_layers(folders, edges, layers):
    faults = []
    for folder in sorted(folders):
        if layer_of(folder, layers) is None:
            faults.append(f"folder in no layer: {folder}")
    kept = defaultdict(list)
    for (a, b), lines in sorted(edges.items()):
        upward = (layer_of(a, layers) or 0) < (layer_of(b, layers) or 0)
        for rel, target in lines:
            if upward:
                faults.append(f"upward include: {rel} -> {target}")
            else:
                kept[(a, b)].append((rel, target))
    for c in strongly_connected(folders, kept):
        faults.append(f"circle among one layer's folders: {' '.join(c)}")
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", default=os.path.join(here, "..", "src"))
    parser.add_argument("--files", action="store_true",
                        help="list the include lines behind every edge")
    parser.add_argument("--edge", nargs=2, metavar=("FROM", "TO"),
                        help="list only the include lines behind one edge")
    parser.add_argument("--check", action="store_true",
                        help="check the layers of scripts/layers.txt; exit 1 on a fault")
    parser.add_argument("--plant", nargs=2, metavar=("FILE", "INCLUDED"),
                        help="with --check: count FILE as also including INCLUDED (shows the check bites)")
    args = parser.parse_args()

    folders, edges = collect_edges(os.path.normpath(args.src))
    if args.check:
        if args.plant:
            rel, target = args.plant
            edges[(folder_of(rel), folder_of(target))].append((rel, target))
        layers = read_layers(os.path.join(here, "layers.txt"))
        faults = check_layers(folders, edges, layers)
        for fault in faults:
            print(fault)
        return 1 if faults else 0
    if args.edge:
        for rel, target in edges.get(tuple(args.edge), []):
            print(f"{rel} -> {target}")
        return 0

    print(f"edges ({len(edges)}):")
    for (a, b), lines in sorted(edges.items()):
        print(f"  {a} -> {b}  {len(lines)}")
        if args.files:
            for rel, target in lines:
                print(f"      {rel} -> {target}")
    components = strongly_connected(folders, edges)
    print(f"cycles ({len(components)} strongly connected components of {len(folders)} folders):")
    for c in components:
        print(f"  {len(c)}: {' '.join(c)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
