# What the screen-reader scripts of the end-to-end tests share: failing with
# a message, running the accessibility bus's events for a while, and finding
# the program on the bus.
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def pump(seconds):
    """Delivers the bus's events for the given time."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def app():
    """The program as the bus lists it, once it is there."""
    for _ in range(50):
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and a.name == "karmola":
                return a
        pump(0.2)
    fail("the program is not on the accessibility bus")
