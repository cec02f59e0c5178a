// The About box: the program's icon, name and version and the maker's line
// above one OK button. It has no cancel button, so Esc leaves it open; OK,
// Enter, the close box and Alt+F4 close it.
#pragma once

#include <QDialog>

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;

class TdlgAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TdlgAbout(QWidget* owner);

  QFrame* Panel1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* MakerLine = nullptr;
  QPushButton* OKButton = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

// The box the About command has open, or null.
extern TdlgAbout* dlgAbout;
