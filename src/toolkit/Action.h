// An action of a window's command table: one command with its caption,
// hint, image, shortcut and its update and execute handlers. Menu items and
// tool buttons bound to it follow its caption, hint, shortcut text and
// enabled state.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QKeyEvent;

// Modifier bits of a stored key code; the low byte is the virtual-key code.
constexpr std::uint16_t scShift = 0x2000;
constexpr std::uint16_t scCtrl = 0x4000;
constexpr std::uint16_t scAlt = 0x8000;

class TAction : public QObject {
  Q_OBJECT

 public:
  using THandler = std::function<void(QObject* Sender)>;

  TAction(QObject* owner, const QString& name);

  // --- What the command table gives ---
  QString Name() const { return objectName(); }
  QString Category;
  // The caption as menus show it, "&" before a mnemonic letter; the hint is
  // the status bar's line for it. Setting either to another text emits
  // TextChanged.
  const QString& Caption() const noexcept { return m_caption; }
  void SetCaption(const QString& caption);
  const QString& Hint() const noexcept { return m_hint; }
  void SetHint(const QString& hint);
  int ImageIndex = -1;         // into ImageList1, -1 for none
  std::uint16_t ShortCut = 0;  // stored key code: VK | 0x2000 Shift | 0x4000 Ctrl | 0x8000 Alt
  THandler OnExecute;
  THandler OnUpdate;
  // Runs first whenever the command is asked to execute, before its update,
  // however it was chosen (key, menu item, tool button): for example to take
  // the text of an open in-place edit, so that the update and the command
  // see the outline the user sees.
  std::function<void()> OnBeforeExecute;

  // The shortcut as a Qt key sequence and as shown in menus and tooltips
  // ("Ctrl+O", "F11", "Ctrl+Del", "Alt+X"); empty for none.
  QKeySequence ShortCutKey() const;
  QString ShortCutText() const;

  // --- Run-time state ---
  bool Enabled() const noexcept { return m_enabled; }
  void SetEnabled(bool enabled);  // same value: nothing happens

  // Runs OnUpdate (with this action as sender) when there is one; returns
  // whether a handler ran.
  bool Update();
  // Runs OnBeforeExecute, updates, then runs OnExecute only when the action
  // is then enabled; returns whether the execute handler ran.
  bool Execute();

 signals:
  void EnabledChanged(bool enabled);
  // The caption or the hint changed.
  void TextChanged();

 private:
  QString m_caption;
  QString m_hint;
  bool m_enabled = true;
};

// --- Stored key codes ---

// The display text of a stored key code: "Shift+", "Ctrl+", "Alt+" for the
// modifiers present, then the key's name ("O", "F11", "Del"); empty for 0.
QString ShortCutToText(std::uint16_t shortCut);
// The Qt key sequence of a stored key code; empty for 0 or an unknown key.
QKeySequence ShortCutToKeySequence(std::uint16_t shortCut);
// The stored key code of a key press, with its Shift, Ctrl and Alt state; 0
// for a key that has no virtual-key code. A letter typed in another keyboard
// layout counts as the Latin letter on the same physical key, so that Ctrl+S
// also works with a Cyrillic layout.
std::uint16_t ShortCutFromKeyEvent(const QKeyEvent& event);
