#!/usr/bin/python3
"""Reads the main window through the accessibility bus as a screen reader does: presses "Find",
reads the unit list line by line, double-clicks line 0 and reads the selected unit's fields by
their names. Exits 1 with the reason when something cannot be read."""

import sys
import time

import pyatspi

SELECTED_FIELDS = ["ID", "DHCP", "IP Address", "Netmask", "Gateway", "Name", "Idx"]
# The typical LAN: four units, one of them with a second interface.
EXPECTED_IDS = ["00A0B0", "0A1B2C", "0A1B2C", "3C4D5E", "5E6F70"]


def fail(reason):
    print("FAILED: " + reason, file=sys.stderr)
    sys.exit(1)


def wait_for(what, seconds, probe):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # the window is busy or still being built: ask again
            found = None
        if found:
            return found
        time.sleep(0.2)
    fail("no " + what + " within %d s" % seconds)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "quernet":
            return app
    return None


def descendants(root, role, name=None):
    return pyatspi.findAllDescendants(
        root, lambda a: a.getRole() == role and (name is None or a.name == name))


def extents(accessible):
    return accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def inside(inner, outer):
    return (outer.x <= inner.x and outer.y <= inner.y and
            inner.x + inner.width <= outer.x + outer.width and
            inner.y + inner.height <= outer.y + outer.height)


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail("the button %r offers no Press, only %s" % (button.name, names))
    action.doAction(names.index("Press"))


def main():
    app = wait_for("program on the accessibility bus", 30, application)
    window = wait_for("main window", 30, lambda: app[0] if app.childCount else None)
    print("window:", window.name)

    finds = descendants(window, pyatspi.ROLE_PUSH_BUTTON, "Find")
    if len(finds) != 1:
        fail("%d push buttons named Find" % len(finds))
    press(finds[0])

    lists = descendants(window, pyatspi.ROLE_LIST, "Find Oltrix Web-Server")
    if len(lists) != 1:
        fail("%d lists named after their group" % len(lists))
    unit_list = lists[0]
    wait_for("listed units", 30, lambda: unit_list.childCount >= len(EXPECTED_IDS))
    lines = [unit_list[i] for i in range(unit_list.childCount)]
    read = [line.name for line in lines]
    for line in read:
        print("line:", line)
    ids = [line.split()[0] if line.split() else "" for line in read]
    if ids != EXPECTED_IDS:
        fail("the lines read give the IDs %s, not %s" % (ids, EXPECTED_IDS))

    box = extents(lines[0])
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 4, box.y + box.height // 2, "b1d")

    groups = [g for g in descendants(window, pyatspi.ROLE_PANEL) +
              descendants(window, pyatspi.ROLE_GROUPING) if g.name.startswith("Selected Unit")]
    if len(groups) != 1:
        fail("%d groups named Selected Unit" % len(groups))
    group = extents(groups[0])

    def field(name):
        # In the group, the label and the value share the name; the value is the one that
        # reads something else.
        values = [a for a in descendants(window, pyatspi.ROLE_LABEL, name)
                  if inside(extents(a), group) and text_of(a) not in ("", name)]
        return text_of(values[0]) if len(values) == 1 else None

    wait_for("selected unit", 15, lambda: field("ID"))
    values = {name: wait_for("value of " + name, 5, lambda: field(name))
              for name in SELECTED_FIELDS}
    for name in SELECTED_FIELDS:
        print("selected %s: %s" % (name, values[name]))
    at = 0
    for name in SELECTED_FIELDS:
        at = read[0].find(values[name], at)
        if at < 0:
            fail("the selected %s %r is not the next column of line 0" % (name, values[name]))
        at += len(values[name])
    print("read the list and the selected unit through the accessibility bus")


if __name__ == "__main__":
    main()
