#include "toolkit/MenuBarKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>

namespace {

// Qt's menu bar, with the keyboard on it, takes a typed letter only when
// no modifier but Alt or Meta is held. The same key with Shift is handed to
// it again without Shift.
class TShiftedLetters : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* menuBar = qobject_cast<QMenuBar*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (menuBar == nullptr || !menuBar->hasFocus() || key->modifiers() != Qt::ShiftModifier ||
        key->text().size() != 1 || !key->text()[0].isPrint())
      return false;
    QKeyEvent unshifted(QEvent::KeyPress, key->key(), Qt::NoModifier, key->text(),
                        key->isAutoRepeat(), static_cast<ushort>(key->count()));
    QCoreApplication::sendEvent(menuBar, &unshifted);
    return unshifted.isAccepted();
  }
};

}  // namespace

void TakeShiftedMenuLetters(QMenuBar* menuBar) {
  menuBar->installEventFilter(new TShiftedLetters(menuBar));
}
