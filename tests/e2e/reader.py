# What the screen-reader scripts of the end-to-end tests share: failing with
# a message, and running the accessibility bus's events for a while.
import sys
import time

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
