// Matches key presses in one window against the shortcuts of its menus: the
// context menu first while the focus is in its control, then the main menu,
// then the window's remaining actions. A match in a menu updates that menu's
// actions first; a disabled match does nothing, and the key goes no further.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;
class TAction;

class TShortcutDispatcher : public QObject {
  Q_OBJECT

 public:
  // Watches every key press that reaches a widget of window.
  explicit TShortcutDispatcher(QWidget* window);
  ~TShortcutDispatcher() override;

  void SetMainMenu(QMenuBar* menu);
  // menu is searched first while the keyboard focus is in control.
  void SetPopupMenu(QMenu* menu, QWidget* control);
  void SetActions(std::vector<TAction*> actions);

  // Matches a stored key code as a key press would; true when it matched,
  // whether or not the command ran.
  bool Dispatch(std::uint16_t shortCut);
  // Whether a key press is one of the window's shortcuts.
  bool IsShortcut(const QKeyEvent& event) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FocusInPopupControl() const;
  void Run(TAction* action);

  QWidget* m_window;
  QPointer<QMenuBar> m_mainMenu;
  QPointer<QMenu> m_popupMenu;
  QPointer<QWidget> m_popupControl;
  std::vector<TAction*> m_actions;
};
