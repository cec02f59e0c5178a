/*
 * Presents the outline tree to screen readers and other assistive tools through Qt's accessibility
 * interfaces, as a table of one column with a row per visible node. InstallFactory registers
 * Factory, through which Qt gets a tree interface for a view; that interface builds an item for a
 * row when one is asked for and keeps its id in m_items, keyed by node. Model signals keep this
 * map in step: items are dropped before their rows go, and changed labels and expanded flags are
 * announced for the items built. Requests from a reader run the other way, into the outline's
 * selection or the view's expand and collapse. NotifyFocus and NotifySelected announce a row by
 * its number, which Qt resolves through the tree interface.
 */
#include "toolkit/TreeViewAccessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <memory>
#include <unordered_map>

#include "toolkit/OutlineRows.h"
#include "toolkit/TreeView.h"

namespace treeview_accessible {
namespace {

class TTreeAccessible;

// One row of the tree: a node of the outline while it is on a row. The tree
// deletes the item when its node's row goes (collapsed away, removed, the
// rows rebuilt), so an item's node is always alive and visible.
class TItemAccessible : public QAccessibleInterface,
                        public QAccessibleTableCellInterface,
                        public QAccessibleActionInterface {
 public:
  TItemAccessible(TTreeView* view, TTreeNode* node) : m_view(view), m_node(node) {}

  TTreeNode* Node() const noexcept { return m_node; }

  // --- QAccessibleInterface ---
  bool isValid() const override { return m_view && Index().isValid(); }
  // A row has no QObject of its own, so Qt cannot find its interface by object; that is why the
  // tree registers each item by hand and keeps the id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::TreeItem; }
  QString text(QAccessible::Text t) const override {
    if (!m_view) return {};
    switch (t) {
      case QAccessible::Name:
        // The name is read through the model's display role, so a reader gets the same decoded
        // label as the model gives the view, not the node's raw bytes.
        return Index().data(Qt::DisplayRole).toString();
      case QAccessible::Description:
        // Qt's AT-SPI bridge passes on no attributes and no node relations,
        // so a reader learns the depth of a row from its description, counted
        // from 1 for a root as readers count levels.
        return QStringLiteral("уровень %1").arg(m_node->GetLevel() + 1);
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  // visualRect answers in viewport coordinates while Qt expects screen ones, so the corner is
  // mapped from the viewport, not from the view with its frame. The size needs no mapping.
  QRect rect() const override {
    if (!m_view) return {};
    const QRect rect = m_view->visualRect(Index());
    if (rect.isEmpty()) return {};
    return QRect(m_view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  // Built afresh from the view and the node on each call, so nothing here has to be updated when
  // the selection, the focus or a branch changes.
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!m_view) {
      s.invalid = true;
      return s;
    }
    const QModelIndex index = Index();
    s.selectable = true;
    s.focusable = true;
    s.selected = m_node->GetSelected();
    // Selected and focused differ: the selected node stays selected when the view loses the focus,
    // but is reported as focused only while the view has it and the row is Qt's current one.
    s.focused = m_view->hasFocus() && m_view->currentIndex() == index;
    s.active = s.focused;
    s.disabled = !m_view->isEnabled();
    // A leaf gets none of the three flags, so a reader does not announce it as a closed branch.
    if (m_node->GetChildren()) {
      s.expandable = true;
      s.expanded = m_node->GetExpanded();
      s.collapsed = !s.expanded;
    }
    const QRect rect = m_view->visualRect(index);
    // An empty rectangle intersects nothing, so a row without a place in the view also counts as
    // offscreen.
    if (!m_view->isVisible() || !m_view->viewport()->rect().intersects(rect)) s.offscreen = true;
    return s;
  }
  // The result is a bare void pointer, and each base class lies at its own address within the
  // object. The cast to the exact base must come first, or the caller would use the wrong part of
  // the object.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface)
      return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // --- QAccessibleTableCellInterface: one column, a row per visible node ---
  bool isSelected() const override { return m_node->GetSelected(); }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return 0; }
  // Looked up on each call, because opening or closing a branch higher up shifts the row while the
  // item lives on.
  int rowIndex() const override { return Index().row(); }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  // --- QAccessibleActionInterface ---
  QStringList actionNames() const override {
    QStringList names{setFocusAction()};
    // Matches the check in doAction: a leaf neither offers the toggle nor obeys it.
    if (m_node->GetChildren()) names << toggleAction();
    return names;
  }
  void doAction(const QString& name) override {
    if (!m_view) return;
    if (name == setFocusAction()) {
      // Selecting goes through the outline, which holds the selection; the window's keyboard focus
      // is not moved here.
      if (!m_node->GetSelected()) m_node->SetSelected(true);
    } else if (name == toggleAction() && m_node->GetChildren()) {
      // The toggle goes through the view rather than setting the node's flag, so that collapsing
      // over the selected node moves the selection to the branch, as a click would.
      const QModelIndex index = Index();
      if (m_view->isExpanded(index))
        m_view->collapse(index);
      else
        m_view->expand(index);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // The one way from the item to its row. No index is stored, since it would go stale as rows
  // move; a view already destroyed gives an invalid index.
  QModelIndex Index() const { return m_view ? m_view->IndexOf(m_node) : QModelIndex(); }

  // Becomes null when the view is destroyed. Qt may still hold the item then, hence the checks
  // before use.
  QPointer<TTreeView> m_view;
  // Not owned. It is also the item's key in the tree's map, so it must stay the same for the
  // item's life.
  TTreeNode* m_node;
};

// The tree itself: its children are the visible rows, each one's item
// built when first asked for.
class TTreeAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TTreeAccessible(TTreeView* view)
      : QAccessibleWidget(view, QAccessible::Tree), m_context(std::make_unique<QObject>()) {
    // The items go with their rows, while the nodes still exist.
    QObject* context = m_context.get();
    // Both removal signals used below come before the change, while IndexOf can still tell the
    // rows of the nodes that are going.
    auto* model = view->OutlineModel();
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, context,
                     [this] { DropAll(); });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, context,
                     [this](const QModelIndex&, int first, int last) { DropRows(first, last); });
    QObject::connect(model, &QAbstractItemModel::dataChanged, context,
                     [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                       NotifyNames(topLeft.row(), bottomRight.row());
                     });
    QObject::connect(model, &TOutlineRowsModel::NodeExpandedChanged, context,
                     [this](TTreeNode* node) { NotifyExpanded(node); });
  }

  // Qt deletes the tree's interface once the view and its outline have
  // gone: its items go unannounced, their nodes are no longer there.
  ~TTreeAccessible() override {
    // The ids are released directly instead of through Drop, whose event would let a reader query
    // an item and so touch its dead node.
    for (const auto& [node, id] : m_items) QAccessible::deleteAccessibleInterface(id);
  }

  TTreeView* View() const { return static_cast<TTreeView*>(widget()); }

  // The item of a visible row, built when first asked for.
  QAccessibleInterface* Item(int row) const {
    TTreeView* view = View();
    TTreeNode* node = view->NodeAt(view->OutlineModel()->index(row));
    if (!node) return nullptr;
    // The search is by node, not by row. If a branch above row 5 opens with 3 children, the node
    // moves to row 8 and keeps the same item and id, so a reader does not lose its place.
    const auto found = m_items.find(node);
    if (found != m_items.end()) {
      if (QAccessibleInterface* item = QAccessible::accessibleInterface(found->second)) return item;
      m_items.erase(found);  // deleted by Qt (while it shuts down)
    }
    auto* item = new TItemAccessible(view, node);
    // Registering hands the item over to Qt, which owns it from here; it must be removed by its
    // id, not with delete.
    m_items.emplace(node, QAccessible::registerAccessibleInterface(item));
    return item;
  }

  std::size_t ItemCount() const noexcept { return m_items.size(); }

  // --- QAccessibleInterface ---
  int childCount() const override { return View()->OutlineModel()->rowCount(); }
  QAccessibleInterface* child(int index) const override { return Item(index); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* item = dynamic_cast<const TItemAccessible*>(child);
    if (!item) return -1;
    // The child counts only if the map leads back to that very object; an item already taken out
    // of the map gives -1.
    const auto found = m_items.find(item->Node());
    if (found == m_items.end() || QAccessible::accessibleInterface(found->second) != child)
      return -1;
    return View()->IndexOf(item->Node()).row();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    TTreeView* view = View();
    const QPoint pos = view->viewport()->mapFromGlobal(QPoint(x, y));
    // Points outside the viewport, such as on a scroll bar, are left to the plain widget's
    // interface. A point inside it but on no row gives null.
    if (!view->viewport()->rect().contains(pos)) return QAccessibleWidget::childAt(x, y);
    const QModelIndex index = view->indexAt(pos);
    return index.isValid() ? Item(index.row()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    TTreeView* view = View();
    const QModelIndex current = view->currentIndex();
    // With the focus in the view the current row is reported, not the view itself, so that a
    // reader follows the arrow keys.
    if (view->hasFocus() && current.isValid()) return Item(current.row());
    return QAccessibleWidget::focusChild();
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // --- QAccessibleTableInterface: one column, a row per visible node ---
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    return column == 0 ? Item(row) : nullptr;
  }
  int selectedCellCount() const override { return SelectedRow() >= 0 ? 1 : 0; }
  QList<QAccessibleInterface*> selectedCells() const override {
    const int row = SelectedRow();
    if (row < 0) return {};
    return {Item(row)};
  }
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  int columnCount() const override { return 1; }
  int rowCount() const override { return childCount(); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return selectedCellCount(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    const int row = SelectedRow();
    if (row < 0) return {};
    return {row};
  }
  bool isColumnSelected(int) const override { return false; }
  // SelectedRow gives -1 when nothing is selected, so without the first test a query for row -1
  // would be answered with true.
  bool isRowSelected(int row) const override { return row >= 0 && row == SelectedRow(); }
  // Succeeds for a row already selected too, without setting the selection again; it fails only
  // when the row names no node.
  bool selectRow(int row) override {
    TTreeView* view = View();
    TTreeNode* node = view->NodeAt(view->OutlineModel()->index(row));
    if (!node) return false;
    if (!node->GetSelected()) node->SetSelected(true);
    return true;
  }
  bool selectColumn(int) override { return false; }
  // One node is always selected once chosen.
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  // The items follow the rows through the model's own signals, where the
  // nodes of rows going away still exist.
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  // Gives -1 both when no node is selected and when the selected one has no row; the selection
  // methods above rest on this.
  int SelectedRow() const {
    const TTreeView* view = View();
    const QModelIndex index = view->IndexOf(view->GetSelection());
    return index.isValid() ? index.row() : -1;
  }

  // Deleting an item through Qt also tells the bridge it has gone.
  void Drop(QAccessible::Id id) const {
    if (QAccessibleInterface* item = QAccessible::accessibleInterface(id)) {
      // The event must go out before the deletion, because the bridge looks at the item while
      // handling it.
      QAccessibleEvent event(item, QAccessible::ObjectDestroyed);
      QAccessible::updateAccessibility(&event);
    }
    QAccessible::deleteAccessibleInterface(id);
  }

  void DropAll() {
    // The map is emptied before the first event is sent, so a call back into the tree during an
    // event finds no item that is about to be deleted.
    auto items = std::move(m_items);
    m_items.clear();
    for (const auto& [node, id] : items) Drop(id);
  }

  // Only the items built are looked at, never the rows going.
  void DropRows(int first, int last) {
    TTreeView* view = View();
    for (auto it = m_items.begin(); it != m_items.end();) {
      // Rows are still numbered as before the removal. With first 3 and last 5, the item on row 4
      // goes and the one on row 6 stays, needing no renumbering. A node without a row gives -1 and
      // is kept.
      const int row = view->IndexOf(it->first).row();
      if (row >= first && row <= last) {
        // The id is copied because erasing ends the entry, and the entry goes first so that
        // indexOfChild no longer finds the item while its end is announced.
        const QAccessible::Id id = it->second;
        it = m_items.erase(it);
        Drop(id);
      } else {
        ++it;
      }
    }
  }

  // Both ends of the range are included. The walk is over the items built, so a change spanning a
  // huge outline costs no more than their number.
  void NotifyNames(int first, int last) {
    TTreeView* view = View();
    for (const auto& [node, id] : m_items) {
      const int row = view->IndexOf(node).row();
      if (row < first || row > last) continue;
      if (QAccessibleInterface* item = QAccessible::accessibleInterface(id)) {
        QAccessibleEvent event(item, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
      }
    }
  }

  void NotifyExpanded(TTreeNode* node) {
    const auto found = m_items.find(node);
    if (found == m_items.end()) return;
    QAccessibleInterface* item = QAccessible::accessibleInterface(found->second);
    if (!item) return;
    QAccessible::State changed;
    // These flags say which states changed, not their new values, so both are set whether the
    // branch opened or closed; a reader takes the values from state().
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
  }

  // The connections end with the interface.
  std::unique_ptr<QObject> m_context;
  // Mutable because Item fills it from const queries. It holds ids rather than pointers, since Qt
  // can delete an item by itself and an id can then be checked.
  mutable std::unordered_map<const TTreeNode*, QAccessible::Id> m_items;
};

// Qt offers each factory the object's class name, so null for other classes leaves them to the
// next one. The name must match the class as its meta-object gives it.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className == QLatin1String("TTreeView") && object && object->isWidgetType())
    return new TTreeAccessible(static_cast<TTreeView*>(object));
  return nullptr;
}

}  // namespace

// The static's initializer runs once, so repeated calls add nothing. Call it before a view's
// interface is first asked for, as Qt keeps the interface it has built.
void InstallFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

// Counts the items built, not the rows. Asking creates the tree's interface if there is none yet;
// a view served by another interface gives 0.
std::size_t ItemCount(TTreeView* view) {
  auto* tree = dynamic_cast<TTreeAccessible*>(QAccessible::queryAccessibleInterface(view));
  return tree ? tree->ItemCount() : 0;
}

// The event names the view and a child number, and that number must be the row, as child() takes
// it. Nothing is sent while no assistive tool is active, so no item is built for it.
void NotifyFocus(TTreeView* view, const QModelIndex& index) {
  if (!QAccessible::isActive() || !index.isValid()) return;
  QAccessibleEvent event(view, QAccessible::Focus);
  event.setChild(index.row());
  QAccessible::updateAccessibility(&event);
}

// Separate from the focus event because the selection can change while the view is without the
// focus.
void NotifySelected(TTreeView* view, const QModelIndex& index) {
  if (!QAccessible::isActive() || !index.isValid()) return;
  QAccessibleEvent event(view, QAccessible::Selection);
  event.setChild(index.row());
  QAccessible::updateAccessibility(&event);
}

}  // namespace treeview_accessible
