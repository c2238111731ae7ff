#!/usr/bin/python3
"""Prints the accessibility tree of the running desktop's applications as JSON
lines: {"app", "depth", "role", "name"}, at most DEPTH levels deep."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_DEPTH = int(sys.argv[1]) if len(sys.argv) > 1 else 40


def walk(app, node, depth):
    if node is None or depth > MAX_DEPTH:
        return
    try:
        role = node.get_role_name()
        name = node.get_name()
    except Exception:  # a node that went away meanwhile
        return
    print(json.dumps({"app": app, "depth": depth, "role": role, "name": name}, ensure_ascii=False))
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        walk(app, child, depth + 1)


desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is None:
        continue
    walk(app.get_name(), app, 0)
