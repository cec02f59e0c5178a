#include "toolkit/Action.h"

#include <QKeyEvent>
#include <array>
#include <string_view>

#include "toolkit/Application.h"

namespace {

struct TNamedKey {
  std::uint8_t vk;
  int qtKey;
  const char* name;
};

// Keys other than letters, digits and F1-F24, with their display names.
constexpr std::array<TNamedKey, 16> kNamedKeys{{
    {0x08, Qt::Key_Backspace, "BkSp"},
    {0x09, Qt::Key_Tab, "Tab"},
    {0x0D, Qt::Key_Return, "Enter"},
    {0x1B, Qt::Key_Escape, "Esc"},
    {0x20, Qt::Key_Space, "Space"},
    {0x21, Qt::Key_PageUp, "PgUp"},
    {0x22, Qt::Key_PageDown, "PgDn"},
    {0x23, Qt::Key_End, "End"},
    {0x24, Qt::Key_Home, "Home"},
    {0x25, Qt::Key_Left, "Left"},
    {0x26, Qt::Key_Up, "Up"},
    {0x27, Qt::Key_Right, "Right"},
    {0x28, Qt::Key_Down, "Down"},
    {0x2D, Qt::Key_Insert, "Ins"},
    {0x2E, Qt::Key_Delete, "Del"},
    {0x0D, Qt::Key_Enter, "Enter"},  // the keypad's Enter, found from Qt only
}};

constexpr int kVkF1 = 0x70;
constexpr int kVkF24 = 0x87;

bool IsLetterOrDigit(int vk) { return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'); }

int QtKeyOfVk(int vk) {
  if (IsLetterOrDigit(vk)) return vk;  // Qt::Key_0..9 and Key_A..Z share the codes
  if (vk >= kVkF1 && vk <= kVkF24) return Qt::Key_F1 + (vk - kVkF1);
  for (const auto& k : kNamedKeys)
    if (k.vk == vk) return k.qtKey;
  return 0;
}

int VkOfQtKey(int key) {
  if (IsLetterOrDigit(key)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kVkF1 + (key - Qt::Key_F1);
  for (const auto& k : kNamedKeys)
    if (k.qtKey == key) return k.vk;
  return 0;
}

// The Latin letter on a physical key, from the X11 (evdev) key code, for a
// key press that a non-Latin layout turned into another letter. Qt's xcb
// platform gives the Latin key itself only with Ctrl held and only when a
// Latin layout is loaded beside the other one; with the Russian layout alone,
// and with Alt in any layout, the key is the Cyrillic letter. Qt's Wayland
// plugin gives the same key codes (evdev + 8) and the same keys.
int LatinLetterOfScanCode(quint32 scanCode) {
  struct TRow {
    quint32 first;
    std::string_view letters;
  };
  constexpr std::array<TRow, 3> rows{{{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}}};
  for (const auto& row : rows)
    if (scanCode >= row.first && scanCode < row.first + row.letters.size())
      return row.letters[scanCode - row.first];
  return 0;
}

}  // namespace

TAction::TAction(QObject* owner, const QString& name) : QObject(owner) { setObjectName(name); }

QKeySequence TAction::ShortCutKey() const { return ShortCutToKeySequence(ShortCut); }

QString TAction::ShortCutText() const { return ShortCutToText(ShortCut); }

void TAction::SetCaption(const QString& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  emit TextChanged();
}

void TAction::SetHint(const QString& hint) {
  if (hint == m_hint) return;
  m_hint = hint;
  emit TextChanged();
}

void TAction::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  emit EnabledChanged(enabled);
}

bool TAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

bool TAction::Execute() {
  // Long work running: no command starts inside it.
  if (TApplication::Busy()) return false;
  if (OnBeforeExecute) OnBeforeExecute();
  Update();
  if (!m_enabled || !OnExecute) return false;
  OnExecute(this);
  return true;
}

QString ShortCutToText(std::uint16_t shortCut) {
  const int vk = shortCut & 0xFF;
  if (vk == 0) return {};
  QString text;
  if (shortCut & scShift) text += QStringLiteral("Shift+");
  if (shortCut & scCtrl) text += QStringLiteral("Ctrl+");
  if (shortCut & scAlt) text += QStringLiteral("Alt+");
  if (IsLetterOrDigit(vk)) return text + QChar(vk);
  if (vk >= kVkF1 && vk <= kVkF24) return text + QStringLiteral("F%1").arg(vk - kVkF1 + 1);
  for (const auto& k : kNamedKeys)
    if (k.vk == vk) return text + QLatin1String(k.name);
  return text + QStringLiteral("#%1").arg(vk);
}

QKeySequence ShortCutToKeySequence(std::uint16_t shortCut) {
  const int key = QtKeyOfVk(shortCut & 0xFF);
  if (key == 0) return {};
  Qt::KeyboardModifiers mods;
  if (shortCut & scShift) mods |= Qt::ShiftModifier;
  if (shortCut & scCtrl) mods |= Qt::ControlModifier;
  if (shortCut & scAlt) mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

std::uint16_t ShortCutFromKeyEvent(const QKeyEvent& event) {
  int vk = VkOfQtKey(event.key());
  if (vk == 0 && event.key() > 0xFF && event.key() < Qt::Key_Escape)
    vk = LatinLetterOfScanCode(event.nativeScanCode());
  if (vk == 0) return 0;
  std::uint16_t code = static_cast<std::uint16_t>(vk);
  const Qt::KeyboardModifiers mods = event.modifiers();
  if (mods & Qt::ShiftModifier) code |= scShift;
  if (mods & Qt::ControlModifier) code |= scCtrl;
  if (mods & Qt::AltModifier) code |= scAlt;
  return code;
}
