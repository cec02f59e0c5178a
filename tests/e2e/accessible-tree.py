#!/usr/bin/python3
# The reader's side of accessible.sh: finds the program's tree over AT-SPI,
# prints what a screen reader reads of it, sends keys with xdotool and
# checks that the reader's focus follows the selection.
# Usage: accessible-tree.py WINDOW-ID
import subprocess
import sys

import pyatspi

from reader import fail, pump

window = sys.argv[1]
focused = []  # names of the items the reader's focus went to



def on_focus(event):
    if event.detail1 and event.source.getRoleName() == "table cell":
        focused.append(event.source.name)



def find_tree():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != "karmola":
            continue
        found = pyatspi.findDescendant(app, lambda a: a.getRoleName() == "tree")
        if found:
            return found
    return None


def level(item):
    # "уровень N"
    return int(item.description.split()[-1])


def rows(tree):
    out = []
    for i in range(tree.childCount):
        item = tree.getChildAtIndex(i)
        states = item.getState()
        out.append({
            "name": item.name,
            "level": level(item),
            "expandable": states.contains(pyatspi.STATE_EXPANDABLE),
            "expanded": states.contains(pyatspi.STATE_EXPANDED),
            "selected": states.contains(pyatspi.STATE_SELECTED),
            "focused": states.contains(pyatspi.STATE_FOCUSED),
        })
    return out


def show(title, tree):
    print("--", title)
    for r in rows(tree):
        flags = [k for k in ("expandable", "expanded", "selected", "focused") if r[k]]
        print("   %s%s, %s [%s]" % ("  " * (r["level"] - 1), r["name"],
                                  tree.getChildAtIndex(got_index(tree, r)).description,
                                  " ".join(flags)))


def got_index(tree, row):
    return [r["name"] for r in rows(tree)].index(row["name"])


def keys(*names):
    subprocess.run(["xdotool", "key", "--window", window, "--delay", "80"] + list(names),
                   check=True)
    pump(0.8)


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
tree = None
for _ in range(50):
    tree = find_tree()
    if tree:
        break
    pump(0.2)
if not tree:
    fail("no tree in the program's accessible objects")
if tree.getRoleName() != "tree" or tree.name != "Дерево":
    fail("the tree is a %r named %r" % (tree.getRoleName(), tree.name))

show("opened", tree)
got = rows(tree)
if [(r["name"], r["level"], r["expandable"], r["expanded"]) for r in got] != [
        ("Планы", 1, True, False), ("Покупки", 1, False, False)]:
    fail("rows after opening: %r" % got)
if [r["name"] for r in got if r["selected"]] != ["Планы"]:
    fail("selected after opening: %r" % got)

subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
pump(0.5)
keys("Right")  # opens the selected node
show("Right", tree)
got = rows(tree)
if [(r["name"], r["level"]) for r in got] != [
        ("Планы", 1), ("Работа", 2), ("Дом", 2), ("Покупки", 1)]:
    fail("rows after Right: %r" % got)
if not got[0]["expanded"] or not got[1]["expandable"] or got[1]["expanded"]:
    fail("expanded states after Right: %r" % got)

focused.clear()
keys("Down")
show("Down", tree)
got = rows(tree)
if [r["name"] for r in got if r["selected"]] != ["Работа"]:
    fail("selected after Down: %r" % got)
if [r["name"] for r in got if r["focused"]] != ["Работа"]:
    fail("focused after Down: %r" % got)
if focused[-1:] != ["Работа"]:
    fail("focus events after Down: %r" % focused)

keys("Right", "Down")
show("Right Down", tree)
got = rows(tree)
if [(r["name"], r["level"]) for r in got][2] != ("Отчёт", 3):
    fail("rows after Right: %r" % got)
if focused[-1:] != ["Отчёт"]:
    fail("focus events after Right Down: %r" % focused)
print("reader's focus went to:", ", ".join(focused))

# Left goes up to the parent, Left again closes it: the reader is on it.
keys("Left", "Left")
show("Left Left", tree)
got = rows(tree)
if [r["name"] for r in got if r["selected"]] != ["Работа"] or focused[-1:] != ["Работа"]:
    fail("after Left Left: %r, focus events %r" % (got, focused))
print("accessible tree: passed")
