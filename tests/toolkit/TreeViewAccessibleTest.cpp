// What assistive technology sees of the tree view, through Qt's accessibility
// API as a platform bridge reads it: the tree, its row items (label, depth,
// states, actions), items built only for the rows asked about and gone with
// their rows, and the events that move a reader's focus with the selection.
#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <vector>

#include "toolkit/OutlineRows.h"
#include "toolkit/TreeView.h"
#include "toolkit/TreeViewAccessible.h"
#include "TreeViewTestSupport.h"

namespace {

const char kFixture[] =
    "A\n"
    "\tA1\n"
    "\t\tA1a\n"
    "\tA2\n"
    "B\n"
    "C\n";

// An event as a bridge saw it when it arrived.
struct Seen {
  QAccessible::Event type;
  int child;
  QString name;  // of the item (or object) the event is about
  int modelChange = -1;
  int firstRow = -1;
  int lastRow = -1;
};

std::vector<Seen>* g_seen = nullptr;

void RecordEvent(QAccessibleEvent* event) {
  if (!g_seen) return;
  // An event made for an interface has no child number (it holds its id).
  Seen seen{event->type(), event->object() ? event->child() : -1, {}};
  if (QAccessibleInterface* iface = event->accessibleInterface())
    seen.name = iface->text(QAccessible::Name);
  if (event->type() == QAccessible::TableModelChanged) {
    auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
    seen.modelChange = change->modelChangeType();
    seen.firstRow = change->firstRow();
    seen.lastRow = change->lastRow();
  }
  g_seen->push_back(seen);
}

struct Window {
  Window() {
    auto* layout = new QVBoxLayout(&widget);
    view = new TTreeView;
    view->setAccessibleName(QStringLiteral("Outline"));
    other = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(other);
    widget.resize(400, 400);
    LoadOutline(view->Items(), kFixture);
  }
  bool Show() {
    widget.show();
    widget.activateWindow();
    return QTest::qWaitForWindowActive(&widget);
  }
  TTreeNode* N(const char* text) { return Find(view->Items(), text); }
  QAccessibleInterface* Tree() { return QAccessible::queryAccessibleInterface(view); }
  // The labels of the tree's children, as a reader lists them.
  QStringList Names() {
    QStringList names;
    QAccessibleInterface* tree = Tree();
    for (int i = 0; i < tree->childCount(); ++i) names << tree->child(i)->text(QAccessible::Name);
    return names;
  }
  QWidget widget;
  TTreeView* view;
  QLineEdit* other;
};

}  // namespace

class TreeViewAccessibleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The events come here instead of to the platform's bridge. Qt sends
    // them only while its bridge is active, a screen reader listening: on
    // the accessibility bus (on-accessibility-bus.sh), not offscreen.
    QAccessible::installUpdateHandler(RecordEvent);
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive() ||
                                 !qEnvironmentVariableIsSet("KARMOLA_ACCESSIBILITY_BUS"),
                             10000);
  }
  void init() { g_seen = &m_seen; }
  void cleanup() {
    g_seen = nullptr;
    m_seen.clear();
  }

  void treeHasTheVisibleRows() {
    Window w;
    QAccessibleInterface* tree = w.Tree();
    QVERIFY(tree);
    QCOMPARE(tree->role(), QAccessible::Tree);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Outline"));
    QCOMPARE(w.Names(), (QStringList{"A", "B", "C"}));

    w.N("A")->Expand(false);
    QCOMPARE(tree->childCount(), 5);
    QCOMPARE(w.Names(), (QStringList{"A", "A1", "A2", "B", "C"}));
    w.N("A1")->Expand(false);
    QCOMPARE(w.Names(), (QStringList{"A", "A1", "A1a", "A2", "B", "C"}));
    w.N("A1")->Delete();
    QCOMPARE(w.Names(), (QStringList{"A", "A2", "B", "C"}));
    w.N("A")->Collapse(false);
    QCOMPARE(w.Names(), (QStringList{"A", "B", "C"}));
    QVERIFY(!tree->child(3));
    QVERIFY(!tree->child(-1));
  }

  void itemsAnswerForTheirRow() {
    Window w;
    QVERIFY(w.Show());
    w.N("A")->Expand(true);
    QAccessibleInterface* tree = w.Tree();
    for (int row = 0; row < tree->childCount(); ++row) {
      QAccessibleInterface* item = tree->child(row);
      QCOMPARE(item->role(), QAccessible::TreeItem);
      QCOMPARE(item->parent(), tree);
      QCOMPARE(tree->indexOfChild(item), row);
      QCOMPARE(item->tableCellInterface()->rowIndex(), row);
      // Asked again, the same item.
      QCOMPARE(tree->child(row), item);
      // The item is where the row is drawn, and found there.
      const QRect rect = w.view->visualRect(w.view->OutlineModel()->index(row));
      QCOMPARE(item->rect(), QRect(w.view->viewport()->mapToGlobal(rect.topLeft()), rect.size()));
      QCOMPARE(tree->childAt(item->rect().center().x(), item->rect().center().y()), item);
    }
    QCOMPARE(tree->tableInterface()->rowCount(), 6);
    QCOMPARE(tree->tableInterface()->cellAt(2, 0), tree->child(2));
  }

  void itemStates_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("description");  // the depth, as read out
    QTest::addColumn<bool>("expandable");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("selected");
    QTest::newRow("expanded root") << "A" << "уровень 1" << true << true << false;
    QTest::newRow("collapsed child") << "A1" << "уровень 2" << true << false << false;
    QTest::newRow("selected leaf") << "A2" << "уровень 2" << false << false << true;
    QTest::newRow("leaf root") << "B" << "уровень 1" << false << false << false;
  }
  void itemStates() {
    QFETCH(QString, node);
    QFETCH(QString, description);
    QFETCH(bool, expandable);
    QFETCH(bool, expanded);
    QFETCH(bool, selected);
    Window w;
    w.N("A")->Expand(false);
    w.N("A2")->SetSelected(true);
    TTreeNode* n = w.N(node.toUtf8().constData());
    QAccessibleInterface* item = w.Tree()->child(w.view->IndexOf(n).row());
    QCOMPARE(item->text(QAccessible::Name), node);
    QCOMPARE(item->text(QAccessible::Description), description);
    const QAccessible::State s = item->state();
    QVERIFY(s.selectable);
    QCOMPARE(bool(s.expandable), expandable);
    QCOMPARE(bool(s.expanded), expanded);
    QCOMPARE(bool(s.collapsed), expandable && !expanded);
    QCOMPARE(bool(s.selected), selected);
    QCOMPARE(item->tableCellInterface()->isSelected(), selected);
    // Without the focus in the view no item has it.
    QVERIFY(!s.focused);
  }

  void focusedItemIsTheCurrentRowWhileTheViewHasFocus() {
    Window w;
    QVERIFY(w.Show());
    w.N("B")->SetSelected(true);
    w.view->setFocus();
    QTRY_VERIFY(w.view->hasFocus());
    QAccessibleInterface* tree = w.Tree();
    QVERIFY(tree->child(1)->state().focused);
    QVERIFY(!tree->child(0)->state().focused);
    QCOMPARE(tree->focusChild(), tree->child(1));
    w.other->setFocus();
    QTRY_VERIFY(!w.view->hasFocus());
    QVERIFY(!tree->child(1)->state().focused);
    QVERIFY(tree->child(1)->state().selected);
  }

  void readerFocusFollowsTheSelection() {
    if (!QAccessible::isActive()) QSKIP("no active accessibility bridge: see TreeViewAccessibleTest_bus");
    Window w;
    QVERIFY(w.Show());
    w.N("A")->SetSelected(true);
    w.view->setFocus();
    QTRY_VERIFY(w.view->hasFocus());
    m_seen.clear();
    QTest::keyClick(w.view, Qt::Key_Down);
    QCOMPARE(w.view->GetSelection(), w.N("B"));
    QVERIFY(HasEvent(QAccessible::Focus, 1, "B"));
    QVERIFY(HasEvent(QAccessible::Selection, 1, "B"));

    // A selection the program makes moves the reader too.
    m_seen.clear();
    w.N("C")->SetSelected(true);
    QVERIFY(HasEvent(QAccessible::Focus, 2, "C"));

    // Away from the view, the reader's focus stays where it is.
    w.other->setFocus();
    QTRY_VERIFY(!w.view->hasFocus());
    m_seen.clear();
    w.N("A")->SetSelected(true);
    QVERIFY(!HasEvent(QAccessible::Focus, 0, "A"));
    QVERIFY(HasEvent(QAccessible::Selection, 0, "A"));
    // Coming back to the view, it lands on the selected node: the last focus
    // event is the node's, after the one Qt sends for the view itself.
    m_seen.clear();
    w.view->setFocus();
    QTRY_VERIFY(w.view->hasFocus());
    QTRY_VERIFY(HasEvent(QAccessible::Focus, 0, "A"));
    QCOMPARE(LastFocusName(), QStringLiteral("A"));
  }

  void expandAndCollapseAreStateChanges() {
    if (!QAccessible::isActive()) QSKIP("no active accessibility bridge: see TreeViewAccessibleTest_bus");
    Window w;
    QAccessibleInterface* item = w.Tree()->child(0);
    m_seen.clear();
    w.N("A")->Expand(false);
    QVERIFY(HasEvent(QAccessible::StateChanged, -1, "A"));
    QVERIFY(item->state().expanded);
    m_seen.clear();
    w.N("A")->Collapse(false);
    QVERIFY(HasEvent(QAccessible::StateChanged, -1, "A"));
    QVERIFY(item->state().collapsed);
  }

  void actionsExpandAndSelect() {
    Window w;
    QAccessibleInterface* item = w.Tree()->child(0);
    QAccessibleActionInterface* actions = item->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(w.N("A")->GetExpanded());
    QCOMPARE(w.Tree()->childCount(), 5);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!w.N("A")->GetExpanded());

    QAccessibleInterface* leaf = w.Tree()->child(1);
    QVERIFY(!leaf->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    leaf->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QCOMPARE(w.view->GetSelection(), w.N("B"));
    QVERIFY(w.Tree()->tableInterface()->selectRow(2));
    QCOMPARE(w.view->GetSelection(), w.N("C"));
    QCOMPARE(w.Tree()->tableInterface()->selectedRows(), QList<int>{2});
  }

  // An item lives while its node is on a row: removed, collapsed away or
  // rebuilt, it is deleted, and a reader asking by its id finds nothing.
  void itemsGoWithTheirRows_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("node deleted") << "delete";
    QTest::newRow("parent collapsed") << "collapse";
    QTest::newRow("moved into a collapsed branch") << "move";
    QTest::newRow("outline replaced") << "reload";
    QTest::newRow("outline cleared") << "clear";
  }
  void itemsGoWithTheirRows() {
    QFETCH(QString, change);
    Window w;
    w.N("A")->Expand(true);
    w.N("C")->Expand(false);
    QAccessibleInterface* tree = w.Tree();
    QAccessibleInterface* a1 = tree->child(1);
    QAccessibleInterface* b = tree->child(4);
    QCOMPARE(a1->text(QAccessible::Name), QStringLiteral("A1"));
    const QAccessible::Id a1Id = QAccessible::uniqueId(a1);
    const QAccessible::Id bId = QAccessible::uniqueId(b);
    QCOMPARE(treeview_accessible::ItemCount(w.view), std::size_t{2});
    m_seen.clear();
    if (change == "delete") {
      w.N("A1")->Delete();
    } else if (change == "collapse") {
      w.N("A")->Collapse(false);
    } else if (change == "move") {
      TTreeNode* c = w.N("C");
      c->Collapse(false);
      w.N("A1")->MoveTo(c, TNodeAttachMode::naAddChild);
    } else if (change == "reload") {
      LoadOutline(w.view->Items(), "X\nY\n");
    } else {
      w.view->Items().Clear();
    }
    QVERIFY(!QAccessible::accessibleInterface(a1Id));
    if (QAccessible::isActive()) QVERIFY(HasEvent(QAccessible::ObjectDestroyed, -1, "A1"));
    const bool rebuilt = change == "reload" || change == "clear";
    QCOMPARE(QAccessible::accessibleInterface(bId) != nullptr, !rebuilt);
    if (!rebuilt) {
      QCOMPARE(QAccessible::accessibleInterface(bId), b);
      QCOMPARE(b->text(QAccessible::Name), QStringLiteral("B"));
      QCOMPARE(tree->indexOfChild(b), w.view->IndexOf(w.N("B")).row());
    }
    QCOMPARE(treeview_accessible::ItemCount(w.view), std::size_t{rebuilt ? 0u : 1u});
    // What a reader lists now is the outline as it is.
    QCOMPARE(w.Names().size(), w.view->OutlineModel()->rowCount());
  }

  void renamedNodeTellsItsName() {
    if (!QAccessible::isActive()) QSKIP("no active accessibility bridge: see TreeViewAccessibleTest_bus");
    Window w;
    QAccessibleInterface* b = w.Tree()->child(1);
    m_seen.clear();
    w.N("B")->SetText("Bee");
    QCOMPARE(b->text(QAccessible::Name), QStringLiteral("Bee"));
    QVERIFY(HasEvent(QAccessible::NameChanged, -1, "Bee"));
  }

  // A hundred thousand rows: the tree counts them, a reader asking for the
  // last one builds that one item, and closing them all is one change.
  void onlyAskedForItemsAreBuilt() {
    Window w;
    QVERIFY(w.Show());
    constexpr int kChildren = 100000;
    TTreeNodes& nodes = w.view->Items();
    nodes.Clear();
    nodes.BeginUpdate();
    TTreeNode* root = nodes.Add(nullptr, "root");
    for (int i = 0; i < kChildren; ++i) nodes.AddChild(root, "child " + std::to_string(i));
    nodes.EndUpdate();
    root->Expand(false);
    QAccessibleInterface* tree = w.Tree();
    QCOMPARE(tree->childCount(), kChildren + 1);
    QCOMPARE(treeview_accessible::ItemCount(w.view), std::size_t{0});
    QAccessibleInterface* last = tree->child(kChildren);
    QCOMPARE(last->text(QAccessible::Name), QStringLiteral("child 99999"));
    QCOMPARE(last->text(QAccessible::Description), QStringLiteral("уровень 2"));
    QVERIFY(last->state().offscreen);
    QCOMPARE(treeview_accessible::ItemCount(w.view), std::size_t{1});

    m_seen.clear();
    root->Collapse(false);
    QCOMPARE(tree->childCount(), 1);
    QCOMPARE(treeview_accessible::ItemCount(w.view), std::size_t{0});
    if (!QAccessible::isActive()) return;
    // Events about the tree's rows, not one per hidden row.
    QVERIFY2(m_seen.size() < 10, qPrintable(QString::number(m_seen.size())));
    QVERIFY(HasModelChange(QAccessibleTableModelChangeEvent::RowsRemoved, 1, kChildren));
    m_seen.clear();
    root->Expand(false);
    QVERIFY2(m_seen.size() < 10, qPrintable(QString::number(m_seen.size())));
    QVERIFY(HasModelChange(QAccessibleTableModelChangeEvent::RowsInserted, 1, kChildren));
    QCOMPARE(treeview_accessible::ItemCount(w.view), std::size_t{0});
  }

 private:
  bool HasEvent(QAccessible::Event type, int child, const QString& name) const {
    for (const Seen& seen : m_seen)
      if (seen.type == type && seen.child == child && seen.name == name) return true;
    return false;
  }
  QString LastFocusName() const {
    for (auto it = m_seen.rbegin(); it != m_seen.rend(); ++it)
      if (it->type == QAccessible::Focus) return it->name;
    return {};
  }
  bool HasModelChange(int change, int first, int last) const {
    for (const Seen& seen : m_seen)
      if (seen.type == QAccessible::TableModelChanged && seen.modelChange == change &&
          seen.firstRow == first && seen.lastRow == last)
        return true;
    return false;
  }

  std::vector<Seen> m_seen;
};

QTEST_MAIN(TreeViewAccessibleTest)
#include "TreeViewAccessibleTest.moc"
