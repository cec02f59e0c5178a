#!/usr/bin/python3
# The reader's side of accessible-shell.sh, a client of AT-SPI (pyatspi) as a
# screen reader is. Four commands:
#   listen LOG        records what the reader is told, a line each, until
#                     killed: where the focus goes ("focus", the object's role,
#                     name, text and whether it is editable), the windows that
#                     become active ("window") and the text of an edited field
#                     as it changes ("text"), fields parted by tabs; for a menu
#                     item that gets the focus, also the menu it is in and
#                     that menu's entries ("menu"), as a reader finds them
#                     from the item: a context menu is no child of a window
#   focus LOG FROM ROLE NAME [TEXT]
#                     waits until the last focus recorded after line FROM is on
#                     a ROLE named NAME (an editable one holding TEXT); fails
#                     showing where it went otherwise
#   menu LOG FROM NAME ENTRY...
#                     the last menu a focused item was in since line FROM is
#                     a popup menu NAME with those entries
#   typed LOG FROM TEXT
#                     waits until an edited field's text recorded after line
#                     FROM reads TEXT
#   read WHAT         prints what a reader reads of a part of the program
#                     and checks it; WHAT is one of the names in READERS below
import sys
import time

import pyatspi
from gi.repository import GLib

from reader import app, fail, pump

TOOL_BUTTONS = [
    ("Новый", ""),
    ("Открыть", "Открыть"),
    ("Сохранить", "Сохранить"),
    ("Печать", "Печать дерева"),
    ("Новый узел", "Новый узел"),
    ("Новый подузел", "Новый подузел"),
    ("Переименовать", "Переименовать"),
    ("Удалить", "Удалить"),
    ("Раскрыть узел полностью", "Раскрыть узел полностью"),
    ("Свернуть узел полностью", "Свернуть узел полностью"),
    ("Вверх", "Переместить вверх"),
    ("Вниз", "Переместить вниз"),
    ("На уровень вверх", "На уровень вверх"),
    ("На уровень вниз", "На уровень вниз"),
]
FILE_MENU = [
    ("Новый", "", "Ctrl+N"),
    ("Открыть", "Открыть", "Ctrl+O"),
    ("Сохранить", "Сохранить", "Ctrl+S"),
    ("Сохранить как...", "", ""),
    ("Печать...", "Печать дерева", "Ctrl+P"),
    ("Выход", "Выход", "Alt+X"),
]




def states(obj):
    s = obj.getState()
    names = {pyatspi.STATE_FOCUSED: "focused", pyatspi.STATE_SENSITIVE: "enabled",
             pyatspi.STATE_EDITABLE: "editable", pyatspi.STATE_SELECTED: "selected",
             pyatspi.STATE_EXPANDED: "expanded", pyatspi.STATE_CHECKED: "checked"}
    return [n for st, n in names.items() if s.contains(st)]


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def text_of(obj):
    try:
        return obj.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def line(obj):
    out = "%s %r" % (obj.getRoleName(), obj.name)
    if obj.description:
        out += " (%s)" % obj.description
    text = text_of(obj)
    if text is not None and obj.getRoleName() == "text":
        out += " text=%r" % text
    flags = states(obj)
    return out + (" [" + " ".join(flags) + "]" if flags else "")


def dump(obj, depth=1, only_showing=True):
    print("  " * depth + line(obj))
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None and (showing(child) or not only_showing):
            dump(child, depth + 1, only_showing)


def window(role, name):
    """Waits a little for it: a window the X server shows may not be on the
    bus yet."""
    for _ in range(25):
        for w in app():
            if w is not None and w.getRoleName() == role and w.name.startswith(name):
                return w
        pump(0.2)
    fail("no %s %r among %r" % (role, name, [(w.getRoleName(), w.name) for w in app()]))


def main_window():
    return window("frame", "Karmola-")


def find(root, role, name=None):
    found = pyatspi.findDescendant(
        root, lambda a: a.getRoleName() == role and (name is None or a.name == name))
    if not found:
        fail("no %s %r in %s" % (role, name, line(root)))
    return found


def children(obj, role):
    return [c for c in (obj.getChildAtIndex(i) for i in range(obj.childCount))
            if c is not None and c.getRoleName() == role]


def expect(what, got, want):
    if got != want:
        fail("%s: got %r, expected %r" % (what, got, want))


# --- What a reader reads ---

def read_shell():
    frame = main_window()
    bar = find(frame, "tool bar", "Панель инструментов")
    print("tool bar:")
    buttons = [b for b in children(bar, "push button") if showing(b)]
    for b in buttons:
        print("  " + line(b))
    expect("tool buttons", [(b.name, b.description) for b in buttons], TOOL_BUTTONS)
    menubar = find(frame, "menu bar", "Главное меню")
    expect("menu bar", [m.name for m in children(menubar, "menu item")], ["Файл", "Правка", "Вид", "?"])
    read_status("")


def read_status(modified):
    status = find(main_window(), "status bar", "Строка состояния")
    print("status bar:")
    dump(status, 1)
    panels = children(status, "label")
    expect("status panels", [p.description for p in panels], ["Подсказка", "Состояние документа"])
    for _ in range(25):  # the idle pass writes panel 1
        if panels[1].name == modified:
            break
        pump(0.2)
    expect("status panel 1", panels[1].name, modified)


def tree_rows():
    tree = find(main_window(), "tree", "Дерево")
    return tree, [(c.name, c.description, states(c)) for c in children(tree, "table cell")]


def read_tree(*want):
    tree, rows = tree_rows()
    print("tree:")
    dump(tree, 1)
    expect("tree rows", [(n, d) for n, d, _ in rows], [(n, "уровень %d" % lv) for n, lv in want])


def open_menu():
    for _ in range(25):  # the menu may take a moment to show
        menu = pyatspi.findDescendant(
            app(), lambda a: a.getRoleName() == "popup menu" and showing(a))
        if menu:
            return menu
        pump(0.2)
    fail("no popup menu showing")


def key_binding(item):
    try:
        action = item.queryAction()
        return action.getKeyBinding(0) if action.nActions else ""
    except NotImplementedError:
        return ""


def read_file_menu():
    menu = open_menu()
    parent = menu.parent
    print("%s, %s:" % (parent.getRoleName(), parent.name))
    items = children(menu, "menu item")
    for i in items:
        print("  " + line(i) + (" keys=%s" % key_binding(i) if key_binding(i) else ""))
    expect("menu parent", parent.name, "Файл")
    expect("Файл menu", [(i.name, i.description) for i in items], [(n, d) for n, d, _ in FILE_MENU])
    expect("Файл menu keys", [key_binding(i) for i in items], [k for _, _, k in FILE_MENU])


def read_question(text, *answers):
    """The "Подтверждение" box asks text, with the answers in this order
    and the keyboard on the first."""
    box = window("alert", "Подтверждение")
    want = [(a, i == 0) for i, a in enumerate(answers)]
    for _ in range(25):  # the keyboard reaches the box once it is active
        buttons = pyatspi.findAllDescendants(box, lambda a: a.getRoleName() == "push button")
        got = [(b.name, "focused" in states(b)) for b in buttons]
        if got == want:
            break
        pump(0.2)
    print("confirmation box:")
    dump(box)
    expect("question", [l.name for l in children(box, "label")], [text])
    expect("answers", got, want)
    return box


def read_confirmation():
    box = read_question("Удалить этот раздел?", "Да", "Нет", "Отмена")
    expect("icon", find(box, "image").name, "Вопрос")


def read_select_node():
    dialog = window("dialog", "Выбор узла нижнего уровня")
    print("lower-level node dialog:")
    dump(dialog)
    nodes = find(dialog, "list", "Узлы")
    expect("lines", [i.name for i in children(nodes, "list item")], sys.argv[3:])
    expect("buttons", [(b.name, "enabled" in states(b)) for b in children(dialog, "push button")],
           [("ОК", False), ("Отмена", True)])


def read_about():
    dialog = window("dialog", "О программе")
    print("About box:")
    dump(dialog)
    expect("labels", sorted(l.name for l in pyatspi.findAllDescendants(
        dialog, lambda a: a.getRoleName() == "label")), ["Karmola, версия 1.0", "© Команда Karmola"])
    expect("picture", find(dialog, "image").name, "Значок Karmola")
    expect("button", [(b.name, "focused" in states(b)) for b in pyatspi.findAllDescendants(
        dialog, lambda a: a.getRoleName() == "push button")], [("OK", True)])


READERS = {
    "shell": read_shell,
    "status": lambda: read_status(sys.argv[3] if len(sys.argv) > 3 else ""),
    "tree": lambda: read_tree(*[(a.rsplit(":", 1)[0], int(a.rsplit(":", 1)[1]))
                                for a in sys.argv[3:]]),
    "file-menu": read_file_menu,
    "confirmation": read_confirmation,
    "question": lambda: read_question(*sys.argv[3:]),
    "select-node": read_select_node,
    "about": read_about,
}


# --- Where the focus goes ---

def listen(log):
    out = open(log, "a", buffering=1)

    def record(kind, obj):
        text = text_of(obj) if obj.getRoleName() == "text" else ""
        editable = "editable" if obj.getState().contains(pyatspi.STATE_EDITABLE) else ""
        # A focused menu item's menu is written first: a test that has seen
        # the focus reads the menu at once, and the menu takes the reader
        # a few calls more to find.
        if kind == "focus" and obj.getRoleName() == "menu item":
            menu = obj.parent
            entries = [i.name for i in children(menu, "menu item")]
            out.write("\t".join(["menu", menu.getRoleName(), menu.name, "|".join(entries)]) + "\n")
        out.write("\t".join([kind, obj.getRoleName(), obj.name, text or "", editable]) + "\n")

    def on_event(event):
        try:
            if event.type.startswith("object:state-changed:focused"):
                if event.detail1:
                    record("focus", event.source)
            elif event.type.startswith("object:text-changed"):
                record("text", event.source)
            else:
                record("window", event.source)
        except GLib.Error:
            pass  # gone already: an editor that closed

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused",
                                           "object:text-changed", "window:activate")
    out.write("ready\n")
    pyatspi.Registry.start()


def recorded(log, first, kind):
    with open(log) as f:
        lines = [l.rstrip("\n").split("\t") for l in f.readlines()[int(first):]]
    return [tuple(l[1:]) for l in lines if l[0] == kind]


def focus_since(log, first, role, name, text=None):
    want = (role, name) if text is None else (role, name, text, "editable")
    seen = []
    for _ in range(50):
        seen = recorded(log, first, "focus")
        if seen and seen[-1][:len(want)] == want:
            print("reader's focus: " + ", ".join(
                "%s %r" % (r, n) + (" text=%r %s" % (t, e) if r == "text" else "")
                for r, n, t, e in seen))
            return
        time.sleep(0.1)
    fail("the reader's focus went to %r, not to %r" % (seen, want))


def menu_since(log, first, name, *entries):
    seen = recorded(log, first, "menu")
    if not seen:
        fail("no menu item had the focus")
    role, got_name, got_entries = seen[-1]
    print("%s %r: %s" % (role, got_name, ", ".join(got_entries.split("|"))))
    expect("menu", (role, got_name, got_entries.split("|")), ("popup menu", name, list(entries)))


def typed_since(log, first, text):
    seen = []
    for _ in range(50):
        seen = [t for r, n, t, e in recorded(log, first, "text")]
        if seen and seen[-1] == text:
            print("the reader hears the field change to %r" % text)
            return
        time.sleep(0.1)
    fail("the edited text went %r, not to %r" % (seen, text))


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "listen":
        listen(sys.argv[2])
    elif command == "focus":
        focus_since(*sys.argv[2:])
    elif command == "menu":
        menu_since(*sys.argv[2:])
    elif command == "typed":
        typed_since(*sys.argv[2:5])
    elif command == "read":
        print("-- " + sys.argv[2] + (" " + " ".join(sys.argv[3:]) if len(sys.argv) > 3 else ""))
        READERS[sys.argv[2]]()
    else:
        fail("unknown command " + command)
