// The menu bar's letters, as the user reaches them after tapping Alt: a menu
// whose letter is typed with Shift ("?" is Shift+/ on most keyboards, and a
// letter with Caps Lock or Shift is still that letter) opens as it does
// without.
#pragma once

class QMenuBar;

void TakeShiftedMenuLetters(QMenuBar* menuBar);
