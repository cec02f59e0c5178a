#include "toolkit/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <deque>

#include "toolkit/Application.h"
#include "toolkit/WindowPlacement.h"

namespace {

struct TSeamState {
  std::deque<int> answers;
  QStringList shown;
};

TSeamState& Seam() {
  static TSeamState state;
  return state;
}

// Takes the next queued answer, recording the box; false when none is queued.
bool TakeSeamAnswer(const QString& kind, const QString& text, int& result) {
  TSeamState& seam = Seam();
  if (seam.answers.empty()) return false;
  result = seam.answers.front();
  seam.answers.pop_front();
  seam.shown.append(kind + QStringLiteral(": ") + text);
  return true;
}

// Buttons all take the same role, so that every platform's button layout
// keeps them in the order they were added.
QPushButton* AddButton(QMessageBox& box, const QString& caption) {
  return box.addButton(caption, QMessageBox::ActionRole);
}

// The window a box belongs to: the dialog that is open, else the active
// window, else the program's main window. The box stays above it and gets
// no task-bar entry of its own.
QWidget* BoxOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow();
      active != nullptr && active->windowType() != Qt::Popup && active->windowType() != Qt::ToolTip)
    return active;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && qobject_cast<QMainWindow*>(window) != nullptr) return window;
  return nullptr;
}

// A reader reads the box's icon by name: the kind of box.
void NameIcon(QMessageBox& box, const QString& name) {
  if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
    icon->setAccessibleName(name);
}

// Shows box modally, centred on the screen rather than over its owner, as
// Qt would place it; where the program does not place its windows, the
// compositor places the box, which it knows to belong to its owner.
void ExecCentred(QMessageBox& box) {
  CentreOnScreen(&box);
  box.exec();
}

}  // namespace

int ConfirmationBox(const QString& text, TConfirmButtons buttons) {
  int result = mrNone;
  if (TakeSeamAnswer(QStringLiteral("confirm"), text, result)) return result;

  QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), text,
                  QMessageBox::NoButton, BoxOwner());
  NameIcon(box, QStringLiteral("Вопрос"));
  QPushButton* yes = AddButton(box, QStringLiteral("&Да"));
  QPushButton* no = AddButton(box, QStringLiteral("&Нет"));
  QPushButton* cancel =
      buttons == TConfirmButtons::YesNoCancel ? AddButton(box, QStringLiteral("Отмена")) : nullptr;
  box.setDefaultButton(yes);
  box.setEscapeButton(cancel ? cancel : no);  // also what the close box gives
  ExecCentred(box);
  const QAbstractButton* clicked = box.clickedButton();
  if (clicked == yes) return mrYes;
  if (clicked == no) return mrNo;
  return cancel ? mrCancel : mrNo;
}

void ShowMessage(const QString& text) {
  int ignored = mrNone;
  if (TakeSeamAnswer(QStringLiteral("notice"), text, ignored)) return;

  QMessageBox box(QMessageBox::NoIcon, TApplication::Title(), text, QMessageBox::NoButton,
                  BoxOwner());
  QPushButton* ok = AddButton(box, QStringLiteral("ОК"));  // Cyrillic О and К
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  ExecCentred(box);
}

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

void ShowErrorBox(const QString& message) {
  const QString text = ErrorBoxText(message);
  int ignored = mrNone;
  if (TakeSeamAnswer(QStringLiteral("error"), text, ignored)) return;

  QMessageBox box(QMessageBox::Critical, TApplication::Title(), text, QMessageBox::Ok, BoxOwner());
  NameIcon(box, QStringLiteral("Ошибка"));
  box.setEscapeButton(QMessageBox::Ok);
  ExecCentred(box);
}

namespace TMessageBoxSeam {

void SetNextAnswer(int result) { Seam().answers.push_back(result); }

void Clear() {
  Seam().answers.clear();
  Seam().shown.clear();
}

int PendingAnswers() { return static_cast<int>(Seam().answers.size()); }

QStringList Shown() { return Seam().shown; }

}  // namespace TMessageBoxSeam
