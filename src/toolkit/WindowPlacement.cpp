#include "toolkit/WindowPlacement.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstring>

namespace {

// The X protocol's PropertyNotify event, and where it names its window.
constexpr std::uint8_t kXPropertyNotify = 28;
constexpr std::size_t kXEventWindowOffset = 4;

class TCentring : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit TCentring(QWidget* window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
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

  // A window manager tells the frame it puts around a window in a property
  // of the window (_NET_FRAME_EXTENTS), often without moving the window
  // itself: then no Move or Resize follows, and the window would stay where
  // it was centred without its frame. So every property change of the
  // window is looked at too, once Qt has read it.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* bytes = static_cast<const std::uint8_t*>(message);
    if ((bytes[0] & 0x7f) != kXPropertyNotify) return false;
    std::uint32_t window = 0;
    std::memcpy(&window, bytes + kXEventWindowOffset, sizeof window);
    if (window != 0 && window == m_window->internalWinId())
      QMetaObject::invokeMethod(this, &TCentring::CentreIfShown, Qt::QueuedConnection);
    return false;
  }

 private:
  void CentreIfShown() {
    if (m_window->isVisible()) Centre();
  }

  void Centre() {
    const QScreen* screen = m_window->screen();
    const QWindow* handle = m_window->windowHandle();
    if (screen == nullptr || handle == nullptr) return;
    // The platform's frame, as it knows it now: the widget's own copy of it
    // is brought up to date only when the window moves or changes size.
    const QMargins margins = handle->frameMargins();
    const bool framed = !margins.isNull();
    QRect frame = m_window->geometry().marginsAdded(margins);
    const QPoint at = frame.topLeft();
    frame.moveCenter(screen->availableGeometry().center());
    if (frame.topLeft() != at) m_window->move(frame.topLeft());
    // From here on the window is the user's to move.
    if (framed) deleteLater();
  }

  QWidget* m_window;
};

}  // namespace

void CentreOnScreen(QWidget* window) { new TCentring(window); }
