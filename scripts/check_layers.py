#!/usr/bin/env python3
"""Fails when an #include reaches a library its target does not link, or when
the libraries depend on each other in a cycle.

The targets, their sources and what each links come from CMake's file API of a
configured tree, so the check follows the CMakeLists as they stand. The engine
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
CHECKED = ("app/", "engine/", "rawd/", "services/", "tests/")
LIBRARY_KINDS = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "MODULE_LIBRARY", "EXECUTABLE"}


def load_targets(build):
    """Returns {target name: (kind, [sources relative to the source dir], {names it depends on})}."""
    reply = build / ".cmake/api/v1/reply"
    index = max(reply.glob("index-*.json"))
    codemodel_file = next(o["jsonFile"] for o in json.loads(index.read_text())["objects"] if o["kind"] == "codemodel")
    codemodel = json.loads((reply / codemodel_file).read_text())
    config = codemodel["configurations"][0]
    names = {t["id"]: t["name"] for t in config["targets"]}
    targets = {}
    for t in config["targets"]:
        data = json.loads((reply / t["jsonFile"]).read_text())
        if data["type"] not in LIBRARY_KINDS:
            continue
        sources = [s["path"] for s in data.get("sources", [])]
        # A static library's dependencies are every library it reaches, directly or through others.
        deps = {names[d["id"]] for d in data.get("dependencies", [])}
        targets[data["name"]] = (data["type"], sources, deps)
    return targets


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
    targets = load_targets(build)
    owners = {}
    for name, (_, sources, _) in targets.items():
        for path in sources:
            if path.startswith(CHECKED):
                owners.setdefault(path, set()).add(name)

    problems = []

    # Cycles: with every dependency listed, two libraries in a cycle list each other.
    for name, (_, _, deps) in sorted(targets.items()):
        for dep in sorted(deps):
            if dep in targets and name < dep and name in targets[dep][2]:
                problems.append(f"cycle: {name} and {dep} link each other")

    layers = engine_layers(source)
    for folder in sorted(p.name for p in (source / "engine").iterdir() if p.is_dir()):
        if folder not in layers and folder not in ("include", "data") and any((source / "engine" / folder).glob("*.cpp")):
            problems.append(f"engine/{folder}: not in engine_layers (engine/CMakeLists.txt)")

    roots = [source / r for r in ("app", "engine", "engine/include", "tests", "rawd", "services")]
    roots += [build / "engine"]  # what the engine embeds at build time
    for path in sorted(owners):
        if not path.endswith((".h", ".cpp", ".hpp", ".cc")):
            continue
        own = owners[path]
        reach = set(own)
        for name in own:
            reach |= targets[name][2]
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
