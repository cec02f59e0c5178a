// The program's message boxes: the confirmation box, the notice box and the
// error box. Tests answer them ahead of time through TMessageBoxSeam.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Results of the boxes.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The buttons of a confirmation box.
enum class TConfirmButtons { YesNoCancel, YesNo };

// "Подтверждение", question icon, "&Да" 6 / "&Нет" 7 / "Отмена" 2; the default
// button is "&Да", Esc and the close box give 2. With YesNo there is no
// "Отмена", and Esc and the close box give 7, as "&Нет" does.
int ConfirmationBox(const QString& text, TConfirmButtons buttons = TConfirmButtons::YesNoCancel);

// Title "Karmola", no icon, one "ОК" button.
void ShowMessage(const QString& text);

// Title "Karmola", error icon, one OK button; the message after ErrorBoxText.
void ShowErrorBox(const QString& message);

// The message with "." appended when it is not empty and its last
// character's code is above that of ".".
QString ErrorBoxText(const QString& message);

// Lets a test answer the next boxes without showing them. While answers are
// queued, each box takes the first one (a notice or error box just consumes
// it) and records what it would have shown.
namespace TMessageBoxSeam {
void SetNextAnswer(int result);
void Clear();
int PendingAnswers();
// "kind: text" of every box taken through the seam since the last Clear,
// kind being "confirm", "notice" or "error".
QStringList Shown();
}  // namespace TMessageBoxSeam
