/*
 * Supplies accessibility objects for menu items that stand for a TAction. Once InstallFactory has
 * registered Factory, Qt calls it with an object and a class name; it answers for a QAction that
 * has a TAction and sits in a QMenu, and returns null for the rest. The object it builds keeps no
 * copies: name, state and geometry are read from the menu, the item and the action at the time of
 * the query.
 */
#include "toolkit/MenuItemAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QWindow>

#include "toolkit/Action.h"
#include "toolkit/ActionLink.h"

namespace {

class TMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TMenuItemAccessible(QMenu* menu, QAction* item, TAction* action)
      : m_menu(menu), m_item(item), m_action(action) {}

  // The three pointers are QPointers and turn null when their object is deleted, which can happen
  // while a reader still holds this interface. Methods that need the item or the action check this
  // first.
  bool isValid() const override { return m_menu && m_item && m_action; }
  QObject* object() const override { return m_item; }

  QWindow* window() const override {
    if (!m_menu) return nullptr;
    // A menu without a native window of its own has no handle; the window of its nearest native
    // ancestor is reported then.
    if (QWindow* own = m_menu->windowHandle()) return own;
    const QWidget* native = m_menu->nativeParentWidget();
    return native ? native->windowHandle() : nullptr;
  }

  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_menu.data());
  }
  // Our menus have no submenus: an item has no children.
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    switch (t) {
      case QAccessible::Name:
        return MenuItemName(*m_action);
      case QAccessible::Description:
        return m_action->Hint();
      case QAccessible::Accelerator:
        return m_action->ShortCutKey().toString(QKeySequence::NativeText);
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    // actionGeometry is relative to the menu, while a reader expects screen coordinates: an item
    // at (0, 40) in a menu whose corner is at (300, 200) is reported at (300, 240).
    return m_menu->actionGeometry(m_item).translated(m_menu->mapToGlobal(QPoint(0, 0)));
  }

  QAccessible::Role role() const override { return QAccessible::MenuItem; }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    if (!m_menu->isVisible() || !m_item->isVisible()) s.invisible = true;
    if (!m_item->isEnabled()) s.disabled = true;
    s.focusable = true;
    // Keyboard focus belongs to the menu, not to an item, so the highlighted item is the one
    // reported as focused.
    if (m_menu->activeAction() == m_item) s.focused = true;
    if (m_menu->style()->styleHint(QStyle::SH_Menu_MouseTracking)) s.hotTracked = true;
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters because the result is a void pointer: the action interface is the second
    // base, and its address differs from that of the whole object.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // --- Actions: pressing the item chooses its command, as a click does ---
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& actionName) override {
    // Names other than the one actionNames offers are ignored, and so is a press on a disabled
    // item.
    if (isValid() && actionName == pressAction() && m_item->isEnabled()) m_item->trigger();
  }
  QStringList keyBindingsForAction(const QString&) const override {
    if (!isValid() || m_action->ShortCutKey().isEmpty()) return {};
    return {m_action->ShortCutKey().toString(QKeySequence::NativeText)};
  }

 private:
  QPointer<QMenu> m_menu;
  QPointer<QAction> m_item;
  QPointer<TAction> m_action;
};

QAccessibleInterface* Factory(const QString& key, QObject* object) {
  if (key != QLatin1String("QAction")) return nullptr;
  // The key makes this cast valid. Qt tries an object's own class name and then those of its base
  // classes, so a subclass of QAction arrives under this key too.
  auto* item = static_cast<QAction*>(object);
  TAction* action = MenuItemAction(item);
  if (action == nullptr) return nullptr;
  // An action can be attached to several widgets; the first menu among them becomes the parent
  // that supplies the geometry and the visibility.
  for (QObject* owner : item->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(owner))
      return new TMenuItemAccessible(menu, item, action);
  return nullptr;
}

}  // namespace

namespace menuitem_accessible {

void InstallFactory() {
  // The initialiser of a static local runs on the first call alone, so later calls do not register
  // the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace menuitem_accessible
