/*
 * Filters events of the whole application, so a key press is seen before the widget it is meant
 * for gets it. eventFilter narrows the presses to this window, turns the event into a shortcut
 * code and passes it to Dispatch, whose true result consumes the key. IsShortcut makes a similar
 * search but runs nothing, and it looks in the popup menu wherever the focus is.
 */
#include "toolkit/ShortcutDispatcher.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "toolkit/Action.h"
#include "toolkit/ActionLink.h"
#include "toolkit/Application.h"

namespace {

// The item of menu whose action has shortCut, or nullptr.
TAction* MatchInMenu(const QMenu* menu, std::uint16_t shortCut) {
  // Null is an ordinary case: a popup menu not set or already destroyed, or a menu bar entry
  // without a submenu.
  if (menu == nullptr) return nullptr;
  for (TAction* action : MenuActions(menu))
    if (action->ShortCut == shortCut) return action;
  return nullptr;
}

}  // namespace

TShortcutDispatcher::TShortcutDispatcher(QWidget* window) : QObject(window), m_window(window) {
  qApp->installEventFilter(this);
}

TShortcutDispatcher::~TShortcutDispatcher() { qApp->removeEventFilter(this); }

void TShortcutDispatcher::SetMainMenu(QMenuBar* menu) { m_mainMenu = menu; }

void TShortcutDispatcher::SetPopupMenu(QMenu* menu, QWidget* control) {
  m_popupMenu = menu;
  m_popupControl = control;
}

void TShortcutDispatcher::SetActions(std::vector<TAction*> actions) {
  m_actions = std::move(actions);
}

bool TShortcutDispatcher::FocusInPopupControl() const {
  const QWidget* focus = QApplication::focusWidget();
  return m_popupControl && focus &&
         (focus == m_popupControl || m_popupControl->isAncestorOf(focus));
}

void TShortcutDispatcher::Run(TAction* action) {
  TApplication::Guarded([action] { action->Execute(); });
}

bool TShortcutDispatcher::Dispatch(std::uint16_t shortCut) {
  // Code 0 is refused first, or it would match an action whose ShortCut is 0.
  if (shortCut == 0) return false;
  std::vector<const QMenu*> menus;
  if (FocusInPopupControl()) menus.push_back(m_popupMenu);
  if (m_mainMenu)
    for (const QAction* top : m_mainMenu->actions())
      if (top->menu() != nullptr) menus.push_back(top->menu());
  for (const QMenu* menu : menus) {
    TAction* action = MatchInMenu(menu, shortCut);
    if (action == nullptr) continue;
    // Updated before Enabled is read, so the answer reflects the present state and not that of the
    // menu's last update.
    UpdateMenuActions(menu);
    if (action->Enabled()) Run(action);
    // The first match ends the search even when disabled, so the same shortcut in a later menu or
    // in m_actions does not run instead.
    return true;
  }
  for (TAction* action : m_actions) {
    if (action->ShortCut != shortCut) continue;
    Run(action);
    return true;
  }
  return false;
}

bool TShortcutDispatcher::IsShortcut(const QKeyEvent& event) const {
  const std::uint16_t shortCut = ShortCutFromKeyEvent(event);
  if (shortCut == 0) return false;
  if (MatchInMenu(m_popupMenu, shortCut) != nullptr) return true;
  if (m_mainMenu)
    for (const QAction* top : m_mainMenu->actions())
      if (MatchInMenu(top->menu(), shortCut) != nullptr) return true;
  for (const TAction* action : m_actions)
    if (action->ShortCut == shortCut) return true;
  return false;
}

bool TShortcutDispatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // The application filter also sees objects that are not widgets, and widgets of other windows.
  if (widget == nullptr || widget->window() != m_window) return false;
  // A key is delivered to the focus widget first and then, while ignored, to
  // its parents: only the first delivery is matched.
  if (widget != QApplication::focusWidget() && QApplication::focusWidget() != nullptr) return false;
  // Another modal window or an open popup keeps its keys; this window may itself be the modal one.
  const QWidget* modal = QApplication::activeModalWidget();
  if ((modal != nullptr && modal != m_window) || QApplication::activePopupWidget() != nullptr)
    return false;
  return Dispatch(ShortCutFromKeyEvent(*static_cast<QKeyEvent*>(event)));
}
