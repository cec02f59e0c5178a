#include "toolkit/WindowPlacement.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace {

// The property in which an X window manager tells the frame it has put
// around a window; 0 when the program does not run on X.
xcb_atom_t FrameExtentsAtom() {
  static const xcb_atom_t atom = [] {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return xcb_atom_t{0};
    static constexpr char kName[] = "_NET_FRAME_EXTENTS";
    xcb_connection_t* connection = x11->connection();
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{0};
    std::free(reply);
    return found;
  }();
  return atom;
}

class TCentring : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit TCentring(QWidget* window)
      : QObject(window), m_window(window), m_frameExtents(FrameExtentsAtom()) {
    window->installEventFilter(this);
    if (m_frameExtents != 0) QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~TCentring() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate:
        CentreIfShown();
        break;
      case QEvent::Hide:
        deleteLater();
        break;
      default:
        break;
    }
    return false;
  }

  // The window manager may tell the frame after the window has shown, been
  // activated and centred without one, and leave the window where it is:
  // then no Move or Resize follows. So the frame's property is watched too,
  // and the window centred again once Qt has read it.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    if (property->atom == m_frameExtents && property->window == m_window->internalWinId())
      QMetaObject::invokeMethod(this, &TCentring::CentreIfShown, Qt::QueuedConnection);
    return false;
  }

 private:
  void CentreIfShown() {
    if (m_window->isVisible()) Centre();
  }

  void Centre() {
    const QScreen* screen = m_window->screen();
    QWindow* handle = m_window->windowHandle();
    if (screen == nullptr || handle == nullptr) return;
    // The frame as the platform knows it now (the widget's own copy of it
    // is brought up to date only when the window moves or changes size).
    // While the window manager is still putting its frame together, a frame
    // read from the window tree can be smaller than the window: not yet.
    const QMargins margins = handle->frameMargins();
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
      return;
    const bool framed = !margins.isNull();
    const QRect window = m_window->geometry();
    QRect frame = window.marginsAdded(margins);
    frame.moveCenter(screen->availableGeometry().center());
    // The window itself is placed, inside its frame: the window manager
    // puts the frame around it where it is, whatever it knew of the frame.
    const QPoint at = frame.topLeft() + QPoint(margins.left(), margins.top());
    if (at != window.topLeft()) handle->setPosition(at);
    // From here on the window is the user's to move.
    if (framed) deleteLater();
  }

  QWidget* m_window;
  xcb_atom_t m_frameExtents;
};

}  // namespace

void CentreOnScreen(QWidget* window) { new TCentring(window); }
