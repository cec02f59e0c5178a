#include "toolkit/Application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSettings>
#include <QStyleOptionMenuItem>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>
#include <exception>
#include <utility>
#include <vector>

#include "toolkit/ActionLink.h"
#include "toolkit/MessageBoxes.h"

namespace {

constexpr int kTooltipWakeUpMs = 500;

struct TState {
  QString title;
  QString hint;
  std::function<void(const QString&)> hintListener;
  bool inIdle = false;
  int busy = 0;  // long work running, nested
  QElapsedTimer sinceServed;
  qint64 serveAfterMs = 0;
  std::vector<std::function<void()>> whenFree;
  QObject* inputDropper = nullptr;  // while busy
};

TState& State() {
  static TState state;
  return state;
}

// Tooltips wake up after half a second; a disabled menu item can be
// highlighted too, so that its hint shows, and then it is drawn so. The
// style draws a highlight only behind enabled menu items, and behind a menu
// bar's item only while its menu is open: a disabled item under the
// keyboard, and the menu bar's item under the keyboard (after Alt) or the
// pointer with no menu open, get a paler highlight.
class TProgramStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return kTooltipWakeUpMs;
    if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const bool selected = item != nullptr && (item->state & State_Selected);
    // Behind a disabled menu item's text.
    if (selected && element == CE_MenuItem && !(item->state & State_Enabled) &&
        item->menuItemType != QStyleOptionMenuItem::Separator)
      painter->fillRect(item->rect, PaleHighlight(*item));
    QProxyStyle::drawControl(element, option, painter, widget);
    // Over the menu bar's item, which the style draws with its background.
    if (selected && element == CE_MenuBarItem && !(item->state & State_Sunken))
      painter->fillRect(item->rect, PaleHighlight(*item));
  }

 private:
  static QColor PaleHighlight(const QStyleOption& option) {
    QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
    highlight.setAlphaF(0.3);
    return highlight;
  }
};

// The control a popup belongs to: its parent, or for a completion list
// (which has none) the field it completes.
const QWidget* PopupOwner(const QWidget* popup) {
  return popup->parentWidget() != nullptr ? popup->parentWidget() : popup->focusProxy();
}

// A window that closes takes its popups and tooltips with it. A popup left
// open (a completion list, a drop-down list) would stay on screen over the
// window below and keep the application in popup mode, in which neither the
// shortcuts nor the idle pass run.
class TWindowCloseFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Hide || event->spontaneous()) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (window == nullptr || !window->isWindow() || window->windowType() == Qt::Popup ||
        window->windowType() == Qt::ToolTip)
      return false;
    for (QWidget* popup : QApplication::topLevelWidgets()) {
      if (!popup->isVisible() || popup->windowType() != Qt::Popup) continue;
      const QWidget* owner = PopupOwner(popup);
      if (owner == nullptr || owner->window() != window) continue;
      popup->hide();
    }
    QToolTip::hideText();
    return false;
  }
};

// Whether the pointer has left the program's windows, as the platform tells
// by the pointer entering and leaving them. Under X the pointer's place on
// the screen says as much; under Wayland a program learns the pointer's
// place only while it is over one of its windows, and the last place stays
// when it leaves, over the control it left.
bool g_pointerOutside = false;
class TPointerWindowFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Enter && event->type() != QEvent::Leave) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (window == nullptr || !window->isWindow()) return false;
    if (event->type() == QEvent::Enter) {
      m_window = window;
      g_pointerOutside = false;
    } else if (m_window == window) {
      m_window = nullptr;
      g_pointerOutside = true;
    }
    return false;
  }

 private:
  QPointer<QWidget> m_window;
};

void HintStep() {
  const QWidget* under = g_pointerOutside ? nullptr : QApplication::widgetAt(QCursor::pos());
  if (under == nullptr) QToolTip::hideText();
  TApplication::SetHint(under ? ControlHint(under) : QString());
}

QString MessageOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

const QString kUnknownError = QStringLiteral("Unknown error");

}  // namespace

TApplicationObject::TApplicationObject(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplicationObject::notify(QObject* receiver, QEvent* event) {
  QString message;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    message = MessageOf(error);
  } catch (...) {
    message = kUnknownError;
  }
  ShowErrorBox(message);
  return false;
}

namespace TApplication {

void Initialize(QApplication& app) {
  app.setStyle(new TProgramStyle);
  app.installEventFilter(new TWindowCloseFilter(&app));
  app.installEventFilter(new TPointerWindowFilter(&app));
  QObject::connect(QAbstractEventDispatcher::instance(app.thread()),
                   &QAbstractEventDispatcher::aboutToBlock, &app, &Idle);
}

void UseRussian(QApplication& app) {
  auto* qtTexts = new QTranslator(&app);
  if (qtTexts->load(QStringLiteral("qtbase_ru"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(qtTexts);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void KeepNoSettings() {
  // Every settings path goes below /dev/null, which is no folder: its files
  // can be neither read nor created, by root neither, and no folder is made
  // on the way. A dialog's state lasts as long as the dialog, for the run.
  const QString nowhere = QStringLiteral("/dev/null");
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(format, scope, nowhere);
}

QString Title() { return State().title; }

void SetTitle(const QString& title) { State().title = title; }

void Idle() {
  TState& state = State();
  // An open menu runs its own hints; a handler that spins an event loop must
  // not start a second pass inside the first.
  if (state.inIdle || state.busy > 0 || QApplication::activePopupWidget() != nullptr) return;
  state.inIdle = true;
  HintStep();
  UpdateBoundActions();
  state.inIdle = false;
}

QString Hint() { return State().hint; }

void SetHint(const QString& text) {
  TState& state = State();
  if (text == state.hint) return;
  state.hint = text;
  if (state.hintListener) state.hintListener(text);
}

void SetHintListener(std::function<void(const QString&)> listener) {
  State().hintListener = std::move(listener);
}

void Guarded(const std::function<void()>& handler) {
  QString message;
  try {
    handler();
    return;
  } catch (const std::exception& error) {
    message = MessageOf(error);
  } catch (...) {
    message = kUnknownError;
  }
  // Shown outside the handler's frames, so nothing unwinds through Qt.
  ShowErrorBox(message);
}

namespace {
// How long long work may keep the windows waiting between two services; the
// first comes later, so that short work (a printout of a few pages) runs
// through without serving anything.
constexpr qint64 kServeEveryMs = 15;
constexpr qint64 kFirstServeMs = 50;

// Input from the window system while long work runs is dropped, not kept
// for later: a key pressed during a printout must not act minutes after it,
// when something else happens to wake the program.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

class TInputDropper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    return event->spontaneous() && IsUserInput(event->type());
  }
};

void RunWhenFree() {
  TState& state = State();
  if (state.busy > 0) return;
  std::vector<std::function<void()>> waiting;
  waiting.swap(state.whenFree);
  for (const std::function<void()>& f : waiting) Guarded(f);
}
}  // namespace

TBusy::TBusy() {
  TState& state = State();
  if (state.busy++ == 0) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    state.sinceServed.start();
    state.serveAfterMs = kFirstServeMs;
    state.inputDropper = new TInputDropper(qApp);
    qApp->installEventFilter(state.inputDropper);
  }
}

TBusy::~TBusy() {
  TState& state = State();
  // What came in since the last service goes the same way, while still
  // busy; unless the work failed: then nothing runs before its error box.
  if (state.busy == 1 && std::uncaught_exceptions() == 0) QCoreApplication::processEvents();
  if (--state.busy > 0) return;
  delete state.inputDropper;
  state.inputDropper = nullptr;
  QApplication::restoreOverrideCursor();
  if (!state.whenFree.empty()) QMetaObject::invokeMethod(qApp, &RunWhenFree, Qt::QueuedConnection);
}

bool Busy() { return State().busy > 0; }

void KeepPainted() {
  TState& state = State();
  if (state.busy == 0 || state.sinceServed.elapsed() < state.serveAfterMs) return;
  QCoreApplication::processEvents();  // input is dropped meanwhile
  state.sinceServed.start();
  state.serveAfterMs = kServeEveryMs;
}

void WhenFree(std::function<void()> f) {
  TState& state = State();
  state.whenFree.push_back(std::move(f));
  if (state.busy == 0) QMetaObject::invokeMethod(qApp, &RunWhenFree, Qt::QueuedConnection);
}

}  // namespace TApplication
