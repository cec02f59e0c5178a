#!/usr/bin/env python3
"""Real input through the compositor for the Wayland end-to-end tests.

Talks to the weston module karmola-weston-input.so over its pipe
($KARMOLA_WESTON_INPUT); every call returns once the compositor has carried
out all it sent.

  wlinput.py key KEY...         xdotool's names: F11 ctrl+o alt+x shift+Tab
  wlinput.py type [--delay MS] TEXT
                                Latin and Russian letters, digits, punctuation
  wlinput.py tap-alt            Alt alone, held half a second as a person does
  wlinput.py open-popup [--any] KEY
                                KEY, held until one more popup shows (a key
                                that opens a menu); fails when none does;
                                with --any until a popup shows, also one
                                shown already (a completion list kept open)
  wlinput.py move X Y           the pointer, in the output's coordinates
  wlinput.py click X Y          a left click there
  wlinput.py close              the compositor's close request to the focus
  wlinput.py focus              prints the label of the surface with the keyboard
  wlinput.py active             prints "active" when that window shows itself active
  wlinput.py windows            prints the surfaces shown, top first

The compositor's keymap is "us,ru" with Caps Lock switching between them
(tests/e2e/wayland/lib.sh writes it), so Russian letters are typed on the
keys of the Russian layout, as on a real keyboard.
"""
import os
import sys
import time

# Linux input event codes (linux/input-event-codes.h).
KEYS = {
    "Escape": 1, "BackSpace": 14, "Tab": 15, "Return": 28, "space": 57,
    "Caps_Lock": 58, "Home": 102, "Up": 103, "Prior": 104, "Left": 105,
    "Right": 106, "End": 107, "Down": 108, "Next": 109, "Insert": 110,
    "Delete": 111, "Menu": 127,
}
for i, code in enumerate([59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88], start=1):
    KEYS[f"F{i}"] = code
MODIFIERS = {"ctrl": 29, "shift": 42, "alt": 56, "super": 125}
ROWS = [
    ("1234567890-=", 2),
    ("qwertyuiop[]", 16),
    ("asdfghjkl;'", 30),
    ("zxcvbnm,./", 44),
]
SHIFTED = dict(zip("!@#$%^&*()_+{}:\"<>?|~", "1234567890-=[];',./\\`"))
LATIN = {"`": 41, "\\": 43}
for row, first in ROWS:
    for offset, char in enumerate(row):
        LATIN[char] = first + offset
# The Russian layout, key by key over the Latin one.
RUSSIAN = dict(zip("йцукенгшщзхъфывапролджэячсмитьбюё",
                   "qwertyuiop[]asdfghjkl;'zxcvbnm,.`"))
RUSSIAN_SHIFTED_PUNCT = {"№": "3"}

PIPE = os.environ.get("KARMOLA_WESTON_INPUT", "")
DONE = PIPE + ".done"
DELAY = 0.08


def send(*lines):
    with open(PIPE, "w") as pipe:
        pipe.write("".join(line + "\n" for line in lines))


def answer(*lines):
    """Sends LINES and the last one's answer request; returns the answer."""
    try:
        os.unlink(DONE)
    except FileNotFoundError:
        pass
    send(*lines)
    end = time.monotonic() + 20
    while time.monotonic() < end:
        try:
            with open(DONE) as done:
                return done.read()
        except FileNotFoundError:
            time.sleep(0.02)
    sys.exit("wlinput: the compositor did not answer")


def settle():
    answer(f"mark {time.monotonic_ns()}")


def press(codes):
    for code in codes:
        send(f"key {code} down")
    time.sleep(0.02)
    for code in reversed(codes):
        send(f"key {code} up")


def popups():
    return sum(1 for line in answer("windows").splitlines() if line.startswith("xdg_popup"))


def open_popup(name, any_shown=False):
    """Presses NAME and lets it go once one more popup shows. weston gives
    a popup the seat's input only when it asks with the serial of the seat's
    latest event, and dismisses it at once otherwise: a key that is up
    before the program asks (a program busy for a moment, or one whose
    screen-reader bridge holds every key until the reader has seen it)
    closes the menu it opened. The compositor does not repeat keys (see
    lib.sh), so the key held is pressed once however long that takes."""
    codes = key_codes(name)
    before = 0 if any_shown else popups()
    for code in codes:
        send(f"key {code} down")
    end = time.monotonic() + 20
    shown = popups() > before
    while not shown and time.monotonic() < end:
        time.sleep(0.02)
        shown = popups() > before
    for code in reversed(codes):
        send(f"key {code} up")
    settle()
    if not shown:
        sys.exit(f"wlinput: {name} opened no popup")


def key_codes(name):
    parts = name.split("+")
    codes = []
    for modifier in parts[:-1]:
        if modifier.lower() not in MODIFIERS:
            sys.exit(f"wlinput: no modifier {modifier!r}")
        codes.append(MODIFIERS[modifier.lower()])
    last = parts[-1]
    if last in KEYS:
        codes.append(KEYS[last])
    elif len(last) == 1 and last.lower() in LATIN:
        if last.isupper():
            codes.append(MODIFIERS["shift"])
        codes.append(LATIN[last.lower()])
    else:
        sys.exit(f"wlinput: no key {last!r}")
    return codes


def char_codes(char):
    """The keys for CHAR and whether it is on the Russian layout."""
    if char == " ":
        return [KEYS["space"]], False
    if char in "\t\n":
        return [KEYS["Tab" if char == "\t" else "Return"]], False
    lower = char.lower()
    if lower in RUSSIAN:
        codes = [LATIN[RUSSIAN[lower]]]
        return ([MODIFIERS["shift"]] + codes if char != lower else codes), True
    if char in RUSSIAN_SHIFTED_PUNCT:
        return [MODIFIERS["shift"], LATIN[RUSSIAN_SHIFTED_PUNCT[char]]], True
    if char in LATIN:
        return [LATIN[char]], False
    if lower in LATIN and char != lower:
        return [MODIFIERS["shift"], LATIN[lower]], False
    if char in SHIFTED:
        return [MODIFIERS["shift"], LATIN[SHIFTED[char]]], False
    sys.exit(f"wlinput: cannot type {char!r}")


def type_text(text, delay):
    russian = False
    for char in text:
        codes, wants_russian = char_codes(char)
        if wants_russian != russian:
            press([KEYS["Caps_Lock"]])
            russian = wants_russian
            time.sleep(delay)
        press(codes)
        time.sleep(delay)
    if russian:
        press([KEYS["Caps_Lock"]])


def main(argv):
    if not PIPE:
        sys.exit("wlinput: KARMOLA_WESTON_INPUT is not set")
    if not argv:
        sys.exit(__doc__)
    command, args = argv[0], argv[1:]
    if command == "key":
        for name in args:
            press(key_codes(name))
            time.sleep(DELAY)
    elif command == "type":
        delay = 0.03
        if args[:1] == ["--delay"]:
            delay = int(args[1]) / 1000
            args = args[2:]
        type_text(" ".join(args), delay)
    elif command == "open-popup":
        open_popup(args[-1], any_shown=args[:1] == ["--any"])
        return
    elif command == "tap-alt":
        send(f"key {MODIFIERS['alt']} down")
        time.sleep(0.5)
        send(f"key {MODIFIERS['alt']} up")
    elif command in ("move", "click"):
        send(f"move {args[0]} {args[1]}")
        if command == "click":
            time.sleep(0.05)
            send("button 272 down")
            time.sleep(0.05)
            send("button 272 up")
    elif command == "close":
        send("close")
    elif command in ("focus", "active", "windows"):
        sys.stdout.write(answer(command))
        return
    else:
        sys.exit(f"wlinput: no command {command!r}")
    settle()


if __name__ == "__main__":
    main(sys.argv[1:])
