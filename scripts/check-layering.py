#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher subsystem folder.

The ladder, lowest first: platform < core < database < regions < forces < factions < control
< host < battle < scripting < ai < frontend < presentation < app. A file may include headers of
its own folder and of lower ones. tests/, bench/ and fuzz/ may include anything. A lower
subsystem that must call a higher one does it through an interface it owns (as
database/UWorldLink.h does); the exceptions that remain are listed below, each with its reason.

Usage: check-layering.py [source root]   (default: the folder above this script)
"""
import os
import re
import sys

LADDER = ["platform", "core", "database", "regions", "forces", "factions", "control", "host",
          "battle", "scripting", "ai", "frontend", "presentation", "app"]

# Folders that share one rung: (folders, reason).
SHARED_RUNGS = [
    ({"regions", "forces", "factions"},
     "one world-model object graph: a stack reaches its faction, a faction owns its stacks and "
     "region views, a region view lists stacks; they reach the game simulation through "
     "regions/UWorld.h, never through control/ or above"),
]

# Single includes allowed against the ladder: (including file, included header, reason).
EXCEPTIONS = [
]

FREE_FOLDERS = {"tests", "bench", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")


def rung(folder):
    level = LADDER.index(folder)
    for folders, _ in SHARED_RUNGS:
        if folder in folders:
            return min(LADDER.index(f) for f in folders)
    return level


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    allowed = {(f, h) for f, h, _ in EXCEPTIONS}
    faults = []
    for folder in LADDER:
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            continue
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        target = header.split("/", 1)[0]
                        if "/" not in header:
                            continue
                        if target in FREE_FOLDERS:
                            faults.append(f"{rel}:{number}: includes {header} (test code)")
                            continue
                        if target not in LADDER:
                            continue
                        if rung(target) > rung(folder) and (rel, header) not in allowed:
                            faults.append(f"{rel}:{number}: {folder}/ includes {header} of the higher {target}/")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the subsystem ladder: "
              "call up through an interface the lower folder owns")
        return 1
    print("Subsystem ladder kept.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
