// Windows that stand in the middle of the screen. Qt places a window before
// it has its final size, and the window manager's frame, which belongs to the
// window's outer size, is known only once the window manager has framed it:
// so the window is centred as it shows and again when its frame arrives.
#pragma once

class QWidget;

// Centres window on its screen, frame included, from now until it has been
// framed (or closed); call before showing it.
void CentreOnScreen(QWidget* window);
