#include "toolkit/WindowPlacement.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

xcb_connection_t* XConnection() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{0};
  std::free(reply);
  return atom;
}

// The property in which an X window manager tells the frame it has put
// around a window; 0 when the program does not run on X.
xcb_atom_t FrameExtentsAtom() {
  static const xcb_atom_t atom = [] {
    xcb_connection_t* connection = XConnection();
    return connection != nullptr ? Atom(connection, "_NET_FRAME_EXTENTS") : xcb_atom_t{0};
  }();
  return atom;
}

// The 32-bit values of a window's property of the given type, at most
// count of them; none when the window has no such property.
std::vector<std::uint32_t> PropertyValues(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                          std::uint32_t count) {
  std::vector<std::uint32_t> values;
  xcb_connection_t* connection = XConnection();
  if (connection == nullptr || property == 0) return values;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr);
  if (reply != nullptr && reply->format == 32) {
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.assign(first, first + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

// Whether the window manager running now says it tells its frames.
bool WindowManagerTellsFrames() {
  xcb_connection_t* connection = XConnection();
  if (connection == nullptr || FrameExtentsAtom() == 0) return false;
  static const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const std::vector<std::uint32_t> atoms = PropertyValues(root, supported, XCB_ATOM_ATOM, 4096);
  return std::find(atoms.begin(), atoms.end(), FrameExtentsAtom()) != atoms.end();
}

// The frame the window manager has told on window, if it has told one.
std::optional<QMargins> ToldFrame(xcb_window_t window) {
  const std::vector<std::uint32_t> side =
      PropertyValues(window, FrameExtentsAtom(), XCB_ATOM_CARDINAL, 4);
  if (side.size() != 4) return std::nullopt;
  // Left, right, top, bottom.
  return QMargins(int(side[0]), int(side[2]), int(side[1]), int(side[3]));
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
  // and the window centred again with it.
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
    // Where the window manager tells its frames, only the frame it has told
    // on this window counts: until then the window is centred as if it had
    // none. (A frame guessed from the window tree can be a frame still being
    // put together, even smaller than the window.) Elsewhere the frame is
    // the one the platform sees around the window.
    QMargins margins;
    bool framed = false;
    if (WindowManagerTellsFrames()) {
      if (const std::optional<QMargins> told = ToldFrame(m_window->internalWinId())) {
        margins = *told;
        framed = true;
      }
    } else {
      margins = handle->frameMargins();
      if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return;
      framed = !margins.isNull();
    }
    // A window of a fixed size is centred at that size: while the window
    // manager takes the window in, it can report for a moment the size the
    // window had before it was laid out.
    const QRect window = m_window->geometry();
    const bool fixedSize = m_window->minimumSize() == m_window->maximumSize();
    const QSize size = fixedSize ? m_window->minimumSize() : window.size();
    QRect frame = QRect(window.topLeft(), size).marginsAdded(margins);
    frame.moveCenter(screen->availableGeometry().center());
    // The window itself is placed, inside its frame: the window manager
    // puts the frame around it where it is, whatever it knew of the frame.
    const QPoint at = frame.topLeft() + QPoint(margins.left(), margins.top());
    if (at != window.topLeft()) handle->setPosition(at);
    // From here on the window is the user's to move.
    if (framed && window.size() == size) deleteLater();
  }

  QWidget* m_window;
  xcb_atom_t m_frameExtents;
};

}  // namespace

bool PlatformPlacesWindows(const QString& platformName) {
  // Qt's Wayland plugin goes by "wayland" and by names that start with it
  // ("wayland-egl", "wayland-xcomposite-egl").
  return !platformName.startsWith(QLatin1String("wayland"));
}

bool ProgramPlacesWindows() { return PlatformPlacesWindows(QGuiApplication::platformName()); }

void CentreOnScreen(QWidget* window) {
  if (ProgramPlacesWindows()) new TCentring(window);
}
