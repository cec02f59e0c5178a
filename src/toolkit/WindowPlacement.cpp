#include "toolkit/WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

class TCentring : public QObject {
 public:
  explicit TCentring(QWidget* window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate:  // framed by now, though the client may not have moved
        if (m_window->isVisible()) Centre();
        break;
      case QEvent::Hide:
        deleteLater();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Centre() {
    const QScreen* screen = m_window->screen();
    if (screen == nullptr) return;
    QRect frame = m_window->frameGeometry();
    const bool framed = frame.size() != m_window->size();
    frame.moveCenter(screen->availableGeometry().center());
    if (frame.topLeft() != m_window->frameGeometry().topLeft()) m_window->move(frame.topLeft());
    // From here on the window is the user's to move.
    if (framed) deleteLater();
  }

  QWidget* m_window;
};

}  // namespace

void CentreOnScreen(QWidget* window) { new TCentring(window); }
