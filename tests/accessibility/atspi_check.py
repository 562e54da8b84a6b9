"""Reads the running program's accessibility tree over AT-SPI, as a screen reader does.

Usage: atspi_check.py APP_NAME
Checks the names of the controls in the gallery view, opens the quiz for the first sign by
clicking it, reveals the answer and checks what the result box announces.
"""
import subprocess
import sys
import time

import pyatspi


def find_app(name, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.5)
    raise SystemExit(f"no application {name!r} on the accessibility bus")


def walk(node, depth=0):
    yield node
    if depth > 30:
        return
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def named(app, name, role=None):
    return [n for n in walk(app)
            if n.name == name and (role is None or n.getRoleName() == role)]


def wait_for(condition, what, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.3)
    raise SystemExit(f"timed out waiting for {what}")


failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def main():
    app = find_app(sys.argv[1])
    wait_for(lambda: named(app, "Schild 1 von 2"), "the gallery's first sign")

    check(named(app, "Übersicht der Verkehrsschilder"), "the gallery has no name")
    check(named(app, "Hilfe", "push button"), "the help button has no name")
    check(named(app, "Schild 2 von 2"), "the second sign is not named by its position")
    for node in walk(app):
        check("101" not in (node.name or "") and "102" not in (node.name or ""),
              f"a sign's number is read in the gallery: {node.name!r}")

    # Open the quiz for the first sign with a real click where the tile is on screen.
    tile = named(app, "Schild 1 von 2")[0]
    x, y = tile.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + 20), str(y + 20), "click", "1"], check=True)
    reveal = wait_for(lambda: [n for n in named(app, "Zeig mir die richtige Antwort", "push button")
                               if n.getState().contains(pyatspi.STATE_SHOWING)],
                      "the reveal button")[0]
    check(named(app, "Zurück zur Übersicht", "push button"), "the back button has no name")
    answers = named(app, "Antworten")
    check(answers, "the answer list has no name")
    if answers:
        items = [n.name for n in walk(answers[0]) if n.getRoleName() in ("list item", "table cell")]
        check(sorted(items) == ["Gefahrstelle", "Kreuzung"],
              f"the answer list reads {items!r}, not the meanings alone")

    reveal.queryAction().doAction(0)
    result = wait_for(lambda: [n for n in walk(app) if (n.name or "").startswith("Richtig: ")],
                      "the announced verdict")
    check(result[0].name in ("Richtig: Gefahrstelle", "Richtig: Kreuzung"),
          f"the result box reads {result[0].name!r}")

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("accessibility tree as expected")


main()
