// SIGTERM, SIGINT and SIGHUP close the main window as its close box does, so
// that its close query offers to save unsaved changes instead of the
// program ending on the spot. A signal that arrives while a dialog or message
// box is open waits until the last of them has closed, as the close box
// itself cannot be used meanwhile; an open menu is closed first.
#pragma once

class QWidget;

// Installs the handlers; call once, when the window exists.
void CloseOnTerminationSignals(QWidget* window);
