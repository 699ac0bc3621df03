#!/usr/bin/env python3
"""Fails when an #include reaches a library its target does not link, or when
the libraries depend on each other in a cycle.

The targets and their sources come from CMake's file API of a configured tree,
what each links from `cmake --graphviz` (<build>/targets.dot) of the same
configure, so the check follows the CMakeLists as they stand. The engine
is one library whose folders are layers: their order is the engine's own
`engine_layers` list, which its CMakeLists also builds from.

Usage: check_layers.py <source dir> <configured build dir>
"""

import json
import os
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
CHECKED = ("app/", "engine/", "rawd/", "services/", "sockdiag/", "tests/")
LIBRARY_KINDS = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "MODULE_LIBRARY", "EXECUTABLE"}


def load_sources(build):
    """Returns {target name: [sources relative to the source dir]} from CMake's file API."""
    reply = build / ".cmake/api/v1/reply"
    index = max(reply.glob("index-*.json"))
    codemodel_file = next(o["jsonFile"] for o in json.loads(index.read_text())["objects"] if o["kind"] == "codemodel")
    codemodel = json.loads((reply / codemodel_file).read_text())
    sources = {}
    for t in codemodel["configurations"][0]["targets"]:
        data = json.loads((reply / t["jsonFile"]).read_text())
        if data["type"] in LIBRARY_KINDS:
            sources[data["name"]] = [s["path"] for s in data.get("sources", [])]
    return sources


EDGE = re.compile(r'^\s*"node\d+" -> "node\d+"(?: \[ style = (\w+) \])?\s*// (\S+) -> (\S+)$')


def load_links(dot):
    """Returns {target: {linked target: visible to its dependents}} from `cmake --graphviz`: a
    private link (dotted) is linked but its headers do not pass on."""
    links = {}
    for line in dot.read_text().splitlines():
        match = EDGE.match(line)
        if match and match.group(2) != match.group(3):
            style, name, dep = match.groups()
            links.setdefault(name, {})[dep] = style != "dotted"
    return links


def reachable(name, links):
    """The libraries whose headers `name` may include: its own links, and what those pass on."""
    reach = set(links.get(name, {}))
    todo = list(reach)
    while todo:
        for dep, passed_on in links.get(todo.pop(), {}).items():
            if passed_on and dep not in reach:
                reach.add(dep)
                todo.append(dep)
    return reach


def cycles(links):
    """The strongly connected sets of more than one library (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for dep in links.get(node, {}):
            if dep not in index:
                visit(dep)
                low[node] = min(low[node], low[dep])
            elif dep in on_stack:
                low[node] = min(low[node], index[dep])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(links):
        if node not in index:
            visit(node)
    return found


def engine_layers(source):
    text = (source / "engine/CMakeLists.txt").read_text()
    match = re.search(r"set\(engine_layers\s+([^)]*)\)", text)
    if not match:
        sys.exit("engine/CMakeLists.txt: no set(engine_layers …) list")
    return match.group(1).split()


def resolve(include, including_file, source, roots):
    """The source-relative path an include names, if it is one of ours."""
    for base in [including_file.parent] + roots:
        candidate = base / include
        if candidate.is_file():
            return os.path.relpath(os.path.normpath(candidate), source)
    return None


def includes_of(source, path):
    with open(source / path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, line.rstrip("\n"), match.group(1)


def main():
    source, build = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    sys.setrecursionlimit(10000)
    sources = load_sources(build)
    links = load_links(build / "targets.dot")
    owners = {}
    for name, paths in sources.items():
        for path in paths:
            if path.startswith(CHECKED):
                owners.setdefault(path, set()).add(name)

    problems = []

    for component in cycles(links):
        problems.append("cycle: " + ", ".join(component) + " link each other")

    layers = engine_layers(source)
    for folder in sorted(p.name for p in (source / "engine").iterdir() if p.is_dir()):
        if folder not in layers and folder not in ("include", "data") and any((source / "engine" / folder).glob("*.cpp")):
            problems.append(f"engine/{folder}: not in engine_layers (engine/CMakeLists.txt)")

    roots = [source / r for r in ("app", "engine", "engine/include", "tests", "rawd", "services", "sockdiag")]
    roots += [build / "engine"]  # what the engine embeds at build time
    for path in sorted(owners):
        if not path.endswith((".h", ".cpp", ".hpp", ".cc")):
            continue
        own = owners[path]
        reach = set(own)
        for name in own:
            reach |= reachable(name, links)
        for number, line, include in includes_of(source, path):
            target_path = resolve(include, source / path, source, roots)
            if target_path is None or target_path.startswith(".."):
                continue  # a system header or a generated one
            if path.startswith("engine/") and target_path.startswith("engine/"):
                if not engine_include_allowed(path, target_path, layers):
                    problems.append(f"{path}:{number}: {line.strip()}  (engine layer {path.split('/')[1]} "
                                    f"is below {target_path.split('/')[1]})")
                continue
            theirs = owners.get(target_path)
            if theirs is None or theirs & reach:
                continue
            problems.append(f"{path}:{number}: {line.strip()}  ({'/'.join(sorted(own))} does not link "
                            f"{'/'.join(sorted(theirs))})")

    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    return 0


def engine_include_allowed(path, target_path, layers):
    mine, theirs = path.split("/")[1], target_path.split("/")[1]
    if theirs in ("include",) or mine == theirs:
        return True
    if mine not in layers or theirs not in layers:
        return mine in ("data",)
    return layers.index(theirs) < layers.index(mine)


if __name__ == "__main__":
    sys.exit(main())
