#!/usr/bin/env python3
"""No two components of the window include each other, directly or through others.

A component is a header and its source of the same name in app/ (Memo.h and Memo.cpp); the form's
generated ui_Main.h counts as the includes of Main.ui's custom widgets, which it makes. Prints
each circle found and fails on any.
    check_include_circles.py APP_DIR
"""
import pathlib
import re
import sys

app = pathlib.Path(sys.argv[1])
includes = {}
for source in sorted(app.glob("*.h")) + sorted(app.glob("*.cpp")):
    component = source.stem
    for included in re.findall(r'^#include "([^"]+)"', source.read_text(), re.MULTILINE):
        if included == "ui_Main.h":
            headers = re.findall(r"<header>([^<]+)</header>", (app / "Main.ui").read_text())
        elif (app / included).exists():
            headers = [included]
        else:
            continue
        for header in headers:
            if pathlib.Path(header).stem != component:
                includes.setdefault(component, set()).add(pathlib.Path(header).stem)


def path_between(start, goal):
    """The components from `start` to `goal` along includes, or None."""
    stack, seen = [[start]], {start}
    while stack:
        path = stack.pop()
        for following in sorted(includes.get(path[-1], ())):
            if following == goal:
                return path + [following]
            if following not in seen:
                seen.add(following)
                stack.append(path + [following])
    return None


circles = {frozenset(path): path for component in includes
           if (path := path_between(component, component))}
for path in circles.values():
    print("FAIL: components include each other: " + " -> ".join(path))
sys.exit(1 if circles else 0)
