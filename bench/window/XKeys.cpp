/*
 * Feeds made-up key presses and pointer moves to the X server over a display connection of its
 * own. The constructor opens that connection, insists on XTest and looks up the Control and Shift
 * keycodes once; Type then turns each character into one Tap. Other keysyms are looked up in the
 * keymap on each call, and one without a key throws std::runtime_error.
 */
#include "window/XKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>

struct TXKeyboard::Private {
  Display* display = nullptr;
  KeyCode control = 0;
  KeyCode shift = 0;

  KeyCode Code(unsigned long keysym) const {
    const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
    if (code == 0)
      throw std::runtime_error("the keymap has no key for keysym " + std::to_string(keysym));
    return code;
  }
};

void TXKeyboard::InitThreads() { XInitThreads(); }

TXKeyboard::TXKeyboard() : d(new Private) {
  d->display = XOpenDisplay(nullptr);
  if (d->display == nullptr) {
    delete d;
    throw std::runtime_error("cannot open the X display");
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d->display, &event, &error, &major, &minor)) {
    XCloseDisplay(d->display);
    delete d;
    throw std::runtime_error("the X server has no XTest extension");
  }
  d->control = d->Code(XK_Control_L);
  d->shift = d->Code(XK_Shift_L);
}

TXKeyboard::~TXKeyboard() {
  XCloseDisplay(d->display);
  delete d;
}

void TXKeyboard::Tap(unsigned long keysym, bool control, bool shift) {
  const KeyCode code = d->Code(keysym);
  // Modifiers go down before the key and come up after it in reverse order, so both key events
  // carry them.
  if (control) XTestFakeKeyEvent(d->display, d->control, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(d->display, d->shift, True, CurrentTime);
  XTestFakeKeyEvent(d->display, code, True, CurrentTime);
  XTestFakeKeyEvent(d->display, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d->display, d->shift, False, CurrentTime);
  if (control) XTestFakeKeyEvent(d->display, d->control, False, CurrentTime);
  // Xlib buffers requests; without the flush the events could wait in this process.
  XFlush(d->display);
}

void TXKeyboard::Type(const std::string& text) {
  for (const char c : text) {
    // Printable ASCII characters are their own keysyms.
    const auto keysym = static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode code = d->Code(keysym);
    // Column 0 holds the unshifted keysym: 'a' equals it and goes plain, while 'A' sits on the
    // same key, differs from it and gets Shift.
    Tap(keysym, false, XkbKeycodeToKeysym(d->display, code, 0, 0) != keysym);
  }
}

void TXKeyboard::MovePointer(int x, int y) {
  XTestFakeMotionEvent(d->display, -1, x, y, CurrentTime);
  XFlush(d->display);
}
