// Windows that stand in the middle of the screen. Qt places a window before
// it has its final size, and the window manager's frame, which belongs to the
// window's outer size, is known only once the window manager has framed it:
// so the window is centred as it shows and again when its frame arrives.
//
// Not every desktop lets a program place its windows: under Wayland the
// compositor alone decides where a top-level window goes, and a request to
// move one is dropped. There the program leaves placement to the compositor
// and only says which window a dialog belongs to (its transient parent, from
// the dialog's parent widget), so that the compositor can keep the dialog
// over its owner.
#pragma once

#include <QString>

class QWidget;

// Whether the platform of the given name lets a program place its top-level
// windows: every one but Wayland's.
bool PlatformPlacesWindows(const QString& platformName);

// Whether the program places its windows on the platform it runs on; where
// it does not, it neither centres nor moves them.
bool ProgramPlacesWindows();

// Centres window on its screen, frame included, from now until it has been
// framed (or closed); call before showing it. Does nothing where the program
// does not place its windows.
void CentreOnScreen(QWidget* window);
