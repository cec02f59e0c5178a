#!/usr/bin/python3
# The reader's side of font.sh, a client of AT-SPI (pyatspi): it finds where
# the parts of the font window are on the screen, so that the test can click
# them with the real mouse, and reads what they show. Commands:
#   where ROLE NAME   prints "X Y", the middle of the showing ROLE named NAME
#                     (in the font window or in a drop-down list of it)
#   area ROLE NAME    prints "X Y WIDTH HEIGHT" of it
#   defaults          prints the font window's default buttons, one a line
#   face              prints the face part: the face, the style, and the
#                     styles the face offers, one a line
import sys

import pyatspi

from reader import app, fail, pump


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def children(obj, role):
    return [c for c in (obj.getChildAtIndex(i) for i in range(obj.childCount))
            if c is not None and c.getRoleName() == role]


def font_window():
    for _ in range(25):  # a window the X server shows may not be on the bus yet
        for w in app():
            if w is not None and w.getRoleName() == "dialog" and w.name == "Шрифт" and showing(w):
                return w
        pump(0.2)
    fail("no font window on the bus")


def find(role, name):
    """Waits a little for it: a drop-down list takes a moment to show."""
    for _ in range(25):
        for w in app():
            if w is None or not showing(w):
                continue
            found = pyatspi.findDescendant(
                w, lambda a: a.getRoleName() == role and a.name == name and showing(a))
            if found:
                return found
        pump(0.2)
    fail("no showing %s %r" % (role, name))


def area(obj):
    e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def text_of(obj):
    return obj.queryText().getText(0, -1)


def face_part():
    """Qt's font dialog inside the window: its fields and lists in the order
    it lays them out, face, style and size."""
    inner = children(font_window(), "dialog")
    if not inner:
        fail("the font window holds no font part")
    return children(inner[0], "text"), children(inner[0], "list")


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "where":
        x, y, w, h = area(find(sys.argv[2], sys.argv[3]))
        print(x + w // 2, y + h // 2)
    elif command == "area":
        print(*area(find(sys.argv[2], sys.argv[3])))
    elif command == "defaults":
        for b in pyatspi.findAllDescendants(font_window(),
                                            lambda a: a.getRoleName() == "push button"):
            if showing(b) and b.getState().contains(pyatspi.STATE_IS_DEFAULT):
                print(b.name)
    elif command == "face":
        fields, lists = face_part()
        if len(fields) < 2 or len(lists) < 2:
            fail("the font part shows %d fields and %d lists" % (len(fields), len(lists)))
        print(text_of(fields[0]))
        print(text_of(fields[1]))
        for item in children(lists[1], "list item"):
            print(item.name)
    else:
        fail("unknown command " + command)
