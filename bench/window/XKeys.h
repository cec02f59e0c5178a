// Keys typed through the X server, as a user's keyboard would: the XTest
// extension makes the server generate the key events, which then reach the
// program through its own connection like any other input.
#pragma once

#include <string>

class TXKeyboard {
 public:
  // Opens the display of $DISPLAY; throws std::runtime_error when there is
  // none or it lacks XTest.
  TXKeyboard();
  ~TXKeyboard();
  TXKeyboard(const TXKeyboard&) = delete;
  TXKeyboard& operator=(const TXKeyboard&) = delete;

  // Presses and releases the key of an X keysym, with Control and/or Shift
  // held around it; returns once the requests are on their way.
  void Tap(unsigned long keysym, bool control = false, bool shift = false);
  // Types printable ASCII text a key at a time, Shift where the keymap asks.
  void Type(const std::string& text);
  // Moves the pointer to a place on the screen.
  void MovePointer(int x, int y);

  // Before any other use of Xlib in the process.
  static void InitThreads();

 private:
  struct Private;
  Private* d;
};
