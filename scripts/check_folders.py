#!/usr/bin/env python3
"""Fails when folders of the application include each other round a loop.

Each folder of app/ is one library, so the tree alone shows the layers: a
folder that includes a header of another must not be included back by it,
directly or through other folders. Read from the sources alone (no build).
A loop is printed with the includes most likely to undo.

Usage: check_folders.py <source dir>
       check_folders.py --self-test
"""

import os
import re
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_layers import cycles  # noqa: E402  (the same strongly connected sets as the libraries')

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".cpp", ".hpp", ".cc")


def folder_includes(app):
    """{(folder, included folder): [(file, line number, line)]} over app/,
    folders relative to it; an include is looked up beside its file, then
    from app/ (as the libraries' include directory does)."""
    edges = {}
    for path in sorted(app.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        folder = path.parent.relative_to(app).as_posix()
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                for base in (path.parent, app):
                    target = Path(os.path.normpath(base / match.group(1)))
                    if target.is_file():
                        break
                else:
                    continue
                if app not in target.parents:
                    continue
                theirs = target.parent.relative_to(app).as_posix()
                if theirs != folder:
                    where = (path.relative_to(app.parent).as_posix(), number, line.strip())
                    edges.setdefault((folder, theirs), []).append(where)
    return edges


def loops(edges):
    """The sets of more than one folder that include each other."""
    graph = {}
    for mine, theirs in edges:
        graph.setdefault(mine, {})[theirs] = True
    return [set(component) for component in cycles(graph)]


def shortest_path(edges, start, goal, within):
    """The folders from start to goal along includes, inside `within`."""
    paths, todo = {start: [start]}, [start]
    while todo:
        node = todo.pop(0)
        for mine, theirs in sorted(edges):
            if mine == node and theirs in within and theirs not in paths:
                paths[theirs] = paths[node] + [theirs]
                todo.append(theirs)
    return paths[goal]


def problems(source):
    """Per loop: the folders round it through the include most likely to
    undo (the pair of folders with the fewest includes, and of those the one
    into the folder that includes the most others, the highest), those
    includes, and one include of every other step."""
    edges = folder_includes(Path(source).resolve() / "app")
    found = []
    for component in loops(edges):
        inside = {pair: places for pair, places in edges.items() if set(pair) <= component}
        reaches = {folder: sum(1 for pair in inside if pair[0] == folder) for folder in component}
        (mine, theirs), places = min(sorted(inside.items()), key=lambda item: (len(item[1]), -reaches[item[0][1]]))
        loop = [mine] + shortest_path(inside, theirs, mine, component)
        found.append("loop: " + " -> ".join(loop))
        found += [f"  {file}:{number}: {line}" for file, number, line in places]
        for step in zip(loop[1:], loop[2:]):
            file, number, line = inside[step][0]
            more = len(inside[step]) - 1
            found.append(f"  ({' -> '.join(step)}: {file}:{number}: {line}" + (f", and {more} more)" if more else ")"))
        others = sorted(component - set(loop))
        if others:
            found.append("  in the same tangle: " + ", ".join(others))
    return found


def self_test():
    """The check passes on folders that point one way and fails on a loop of
    two and of three folders."""
    cases = [
        ("one way", {"a/x.h": "b/y.h", "b/y.h": None, "a/views/v.cpp": "a/x.h"}, False),
        ("two folders", {"a/x.h": "b/y.h", "b/y.h": "a/x.h"}, True),
        ("round three", {"a/x.h": "b/y.h", "b/y.h": "c/z.h", "c/z.h": "a/x.h"}, True),
        ("beside its file", {"a/x.h": "../b/y.h", "b/y.h": "x2.h", "b/x2.h": "a/x.h", "a/z.h": None}, True),
    ]
    failed = False
    for name, files, looped in cases:
        with tempfile.TemporaryDirectory() as root:
            for path, include in files.items():
                target = Path(root) / "app" / path
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_text(f'#include "{include}"\n' if include else "")
            if bool(problems(root)) != looped:
                print(f"check_folders self-test: '{name}' should {'fail' if looped else 'pass'}")
                failed = True
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    sys.setrecursionlimit(10000)
    found = problems(sys.argv[1])
    for p in found:
        print(p)
    if found:
        print("check_folders: folders include each other round a loop", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
