// The tree view over the outline: expanded flags and the selection mirrored
// both ways, the right click, node pictures, the in-place label editor and
// the way command shortcuts reach the window while it is open.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <fstream>

#include "TreeViewTestSupport.h"
#include "toolkit/OutlineRows.h"
#include "toolkit/TreeView.h"

namespace {

const char kFixture[] =
    "A\n"
    "\tA1\n"
    "\t\tA1a\n"
    "\t\tA1b\n"
    "\tA2\n"
    "B\n"
    "\tB1\n"
    "C\n";

// A window holding the view and one other focusable widget.
struct Window {
  Window() {
    auto* layout = new QVBoxLayout(&widget);
    view = new TTreeView;
    other = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(other);
    widget.resize(400, 400);
    QPixmap picture(16, 16);
    picture.fill(Qt::gray);
    view->SetImages({QIcon(picture)});
    LoadOutline(view->Items(), kFixture);
    // Every change a test makes is checked against Qt's model rules too.
    tester = std::make_unique<QAbstractItemModelTester>(
        view->OutlineModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  }
  bool Show() {
    widget.show();
    widget.activateWindow();
    return QTest::qWaitForWindowActive(&widget);
  }
  TTreeNode* N(const char* text) { return Find(view->Items(), text); }
  QPoint LabelPos(TTreeNode* node) {
    const QRect rect = view->visualRect(view->IndexOf(node));
    return QPoint(rect.left() + 22, rect.center().y());  // past the 16 px picture
  }
  // The open editor (closed ones linger until deleted).
  QLineEdit* Editor() {
    for (QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>())
      if (!editor->isHidden()) return editor;
    return nullptr;
  }

  QWidget widget;
  TTreeView* view;
  QLineEdit* other;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

// Types text into w as key presses, one character each (QTest::keyClicks
// takes only ASCII).
void Type(QWidget* w, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), {});
}

// Nodes whose expanded flag the view shows differently from the outline.
QStringList ExpandedMismatches(TTreeView& view) {
  QStringList wrong;
  for (TTreeNode* node = view.Items().GetFirstNode(); node; node = node->GetNext())
    if (node->GetChildren() && view.isExpanded(view.IndexOf(node)) != node->GetExpanded())
      wrong << QString::fromUtf8(node->Text().data(), static_cast<qsizetype>(node->Text().size()));
  return wrong;
}

}  // namespace

class TreeViewTest : public QObject {
  Q_OBJECT

 private slots:
  void settings() {
    TTreeView view;
    QCOMPARE(view.indentation(), 19);
    QVERIFY(view.uniformRowHeights());
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(view.rootIsDecorated());
    QCOMPARE(view.Encoding(), TTextEncoding::Utf8);
  }

  void outlineExpandedShowsInView() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    w.N("A")->Expand(true);
    QCOMPARE(ExpandedMismatches(view), QStringList());
    QVERIFY(view.isExpanded(view.IndexOf(w.N("A1"))));
    QVERIFY(view.visualRect(view.IndexOf(w.N("A1b"))).isValid());  // laid out and shown

    w.N("A")->Collapse(true);
    QCOMPARE(ExpandedMismatches(view), QStringList());
    QVERIFY(!view.isExpanded(view.IndexOf(w.N("A1"))));

    w.N("A1a")->SetSelected(true);  // expands the ancestors
    QCOMPARE(ExpandedMismatches(view), QStringList());
    QVERIFY(view.isExpanded(view.IndexOf(w.N("A"))));

    w.N("A1")->MoveTo(w.N("B1"), TNodeAttachMode::naInsert);  // comes out collapsed
    QCOMPARE(ExpandedMismatches(view), QStringList());
    QVERIFY(view.isExpanded(view.IndexOf(w.N("B"))));

    LoadOutline(view.Items(), "X\n\tY\n\t\tZ\n");
    view.Items().GetFirstNode()->Expand(false);
    QCOMPARE(ExpandedMismatches(view), QStringList());
  }

  // The keys of the tree, each from a chosen node with A's branch open; the
  // node it leaves selected and the nodes then open.
  void keysMoveAndOpen_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("open");
    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("down into the branch") << "A" << int(Qt::Key_Down) << none << "A1"
                                          << "A";
    QTest::newRow("up out of it") << "A1" << int(Qt::Key_Up) << none << "A"
                                  << "A";
    QTest::newRow("down past a closed branch") << "A2" << int(Qt::Key_Down) << none << "B"
                                               << "A";
    QTest::newRow("up at the top stays") << "A" << int(Qt::Key_Up) << none << "A"
                                         << "A";
    QTest::newRow("home") << "B" << int(Qt::Key_Home) << none << "A"
                          << "A";
    QTest::newRow("end") << "A1" << int(Qt::Key_End) << none << "C"
                         << "A";
    QTest::newRow("page down to the last") << "A" << int(Qt::Key_PageDown) << none << "C"
                                           << "A";
    QTest::newRow("page up to the first") << "C" << int(Qt::Key_PageUp) << none << "A"
                                          << "A";
    QTest::newRow("left closes an open node") << "A" << int(Qt::Key_Left) << none << "A"
                                              << "";
    QTest::newRow("left goes to the parent") << "A2" << int(Qt::Key_Left) << none << "A"
                                             << "A";
    QTest::newRow("left on a closed root stays") << "B" << int(Qt::Key_Left) << none << "B"
                                                 << "A";
    QTest::newRow("right opens a closed node") << "B" << int(Qt::Key_Right) << none << "B"
                                               << "A B";
    QTest::newRow("right enters an open node") << "A" << int(Qt::Key_Right) << none << "A1"
                                               << "A";
    QTest::newRow("right on a leaf stays") << "C" << int(Qt::Key_Right) << none << "C"
                                           << "A";
    QTest::newRow("keypad plus") << "A1" << int(Qt::Key_Plus) << keypad << "A1"
                                 << "A A1";
    QTest::newRow("keypad minus") << "A" << int(Qt::Key_Minus) << keypad << "A"
                                  << "";
    QTest::newRow("keypad star opens the branch") << "B" << int(Qt::Key_Asterisk) << keypad << "B"
                                                  << "A B";
    QTest::newRow("typing the start of a label") << "A" << int(Qt::Key_C) << none << "C"
                                                 << "A";
    QTest::newRow("typing from inside a branch") << "A2" << int(Qt::Key_B) << none << "B"
                                                 << "A";
  }
  void keysMoveAndOpen() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, selected);
    QFETCH(QString, open);
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    w.N("A")->Expand(false);
    w.N(qPrintable(from))->SetSelected(true);
    view.setFocus();
    QTest::keyClick(&view, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    TTreeNode* now = view.GetSelection();
    QVERIFY(now);
    QCOMPARE(QString::fromUtf8(now->Text().data(), static_cast<qsizetype>(now->Text().size())),
             selected);
    QCOMPARE(view.currentIndex(), view.IndexOf(now));
    QStringList opened;
    for (TTreeNode* node = view.Items().GetFirstNode(); node; node = node->GetNext())
      if (node->GetExpanded() && node->GetChildren())
        opened << QString::fromUtf8(node->Text().data(),
                                    static_cast<qsizetype>(node->Text().size()));
    QCOMPARE(opened.join(' '), open);
    QCOMPARE(ExpandedMismatches(view), QStringList());
  }

  // A whole branch opened or closed at once rebuilds the rows; the selected
  // node stays current and highlighted, and the keys go on from it.
  void wholeBranchKeepsTheSelection() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    view.setFocus();
    w.N("A1")->SetSelected(true);
    QTest::keyClick(&view, Qt::Key_Asterisk, Qt::KeypadModifier);
    QVERIFY(w.N("A1")->GetExpanded());
    w.N("A")->Expand(true);
    QCOMPARE(view.currentIndex(), view.IndexOf(w.N("A1")));
    QVERIFY(view.selectionModel()->isSelected(view.IndexOf(w.N("A1"))));
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.GetSelection(), w.N("A1a"));
    w.N("B")->Collapse(true);
    QCOMPARE(view.currentIndex(), view.IndexOf(w.N("A1a")));
    QVERIFY(view.selectionModel()->isSelected(view.IndexOf(w.N("A1a"))));
  }

  void userExpandingChangesOutline() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    TTreeNode* a = w.N("A");
    a->SetSelected(true);
    view.setFocus();

    QTest::keyClick(&view, Qt::Key_Right);
    QVERIFY(a->GetExpanded());
    QTest::keyClick(&view, Qt::Key_Left);
    QVERIFY(!a->GetExpanded());

    // The expand button, left of the label.
    const QRect rect = view.visualRect(view.IndexOf(a));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() - view.indentation() / 2, rect.center().y()));
    QVERIFY(a->GetExpanded());
    QCOMPARE(ExpandedMismatches(view), QStringList());

    // Closing a branch that hides the selected node selects the branch.
    w.N("A1b")->SetSelected(true);
    view.collapse(view.IndexOf(w.N("A")));
    QVERIFY(!a->GetExpanded());
    QCOMPARE(view.GetSelection(), a);
    QCOMPARE(view.currentIndex(), view.IndexOf(a));
  }

  void selectionMirrored() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    // Gaining the focus selects nothing; the first arrow key selects the
    // first node.
    w.other->setFocus();
    view.setFocus(Qt::TabFocusReason);
    QCOMPARE(view.GetSelection(), nullptr);
    QVERIFY(!view.currentIndex().isValid());
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.GetSelection(), w.N("A"));
    QVERIFY(view.selectionModel()->isSelected(view.IndexOf(w.N("A"))));

    w.N("B1")->SetSelected(true);
    QCOMPARE(view.currentIndex(), view.IndexOf(w.N("B1")));
    QVERIFY(view.selectionModel()->isSelected(view.IndexOf(w.N("B1"))));

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, w.LabelPos(w.N("C")));
    QCOMPARE(view.GetSelection(), w.N("C"));
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(view.GetSelection(), w.N("B1"));

    // Dragging with the button held does not carry the selection along.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, w.LabelPos(w.N("A")));
    QCOMPARE(view.GetSelection(), w.N("A"));
    QTest::mouseMove(view.viewport(), w.LabelPos(w.N("B")));
    QTest::mouseMove(view.viewport(), w.LabelPos(w.N("B1")));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, w.LabelPos(w.N("B1")));
    QCOMPARE(view.GetSelection(), w.N("A"));
    w.N("B1")->SetSelected(true);

    // A Ctrl+click and a click below the rows leave the selection alone.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, w.LabelPos(w.N("B1")));
    QCOMPARE(view.GetSelection(), w.N("B1"));
    QVERIFY(view.selectionModel()->isSelected(view.IndexOf(w.N("B1"))));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(10, view.viewport()->height() - 5));
    QCOMPARE(view.GetSelection(), w.N("B1"));

    // Deleting a branch that holds the selection selects the node in its
    // place.
    TTreeNode* c = w.N("C");
    w.N("B")->Delete();
    QCOMPARE(view.GetSelection(), c);
    QCOMPARE(view.currentIndex(), view.IndexOf(c));
    QVERIFY(view.selectionModel()->isSelected(view.IndexOf(c)));

    view.Items().Clear();
    QVERIFY(!view.currentIndex().isValid());
    QVERIFY(!view.selectionModel()->hasSelection());
  }

  // Selecting a node out of sight scrolls to it; the selection stays drawn
  // when the view loses the focus.
  void selectedNodeShownAndHighlighted() {
    Window w;
    TTreeView& view = *w.view;
    std::string text;
    for (int i = 0; i < 300; ++i) text += "root " + std::to_string(i) + "\n";
    text += "last\n\tdeep\n";
    LoadOutline(view.Items(), text);
    view.SetBackgroundColor(Qt::white);
    QVERIFY(w.Show());
    TTreeNode* deep = w.N("deep");
    deep->SetSelected(true);
    QApplication::processEvents();
    const QRect rect = view.visualRect(view.IndexOf(deep));
    QVERIFY(view.viewport()->rect().contains(rect));

    // Pixels of the label's row in (about: the style shades it) the given
    // highlight colour.
    auto count = [&](QPalette::ColorGroup group) {
      const QColor colour = view.palette().color(group, QPalette::Highlight);
      const QImage shot = view.viewport()->grab().toImage();
      const QRect now = view.visualRect(view.IndexOf(deep));
      int n = 0;
      for (int x = now.left(); x < now.left() + 60; ++x)
        for (int y = now.top(); y <= now.bottom(); ++y) {
          const QColor p = shot.pixelColor(x, y);
          n += qAbs(p.red() - colour.red()) < 12 && qAbs(p.green() - colour.green()) < 12 &&
               qAbs(p.blue() - colour.blue()) < 12;
        }
      return n;
    };
    QVERIFY(count(QPalette::Active) > 50);
    w.other->setFocus();
    QTRY_VERIFY(!view.hasFocus());
    QVERIFY(view.palette().color(QPalette::Inactive, QPalette::Highlight) != QColor(Qt::white));
    QVERIFY(count(QPalette::Inactive) > 50);
  }

  void rightClickKeepsSelectionAndOpensMenu() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    QMenu menu;
    menu.addAction("x");
    view.SetPopupMenu(&menu);
    QSignalSpy shown(&menu, &QMenu::aboutToShow);
    w.N("A")->SetSelected(true);
    const QPoint at = w.LabelPos(w.N("C"));
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, at);
    QCOMPARE(shown.count(), 0);
    QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, at);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(view.GetSelection(), w.N("A"));
    menu.close();
    QTRY_VERIFY(!menu.isVisible());

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Menu);  // the keyboard's menu key
    QCOMPARE(shown.count(), 2);
    QCOMPARE(view.GetSelection(), w.N("A"));
    menu.close();
  }

  // The handlers run for each node each time it is drawn; the node then
  // shows the picture its indexes name.
  void picturesAskedOnEveryDrawing() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    QPixmap red(16, 16), green(16, 16), blue(16, 16);
    red.fill(Qt::red);
    green.fill(Qt::green);
    blue.fill(Qt::blue);
    view.SetImages({QIcon(red), QIcon(green), QIcon(blue)});
    QList<TTreeNode*> normal, selected;
    view.OnGetImageIndex = [&](TTreeView* sender, TTreeNode* node) {
      QCOMPARE(sender, &view);
      normal << node;
      node->SetImageIndex(node->GetChildren() ? (node->GetExpanded() ? 2 : 1) : 0);
    };
    view.OnGetSelectedIndex = [&](TTreeView*, TTreeNode* node) {
      selected << node;
      node->SetSelectedIndex(node->GetChildren() ? 2 : 0);
    };
    w.N("A")->SetSelected(true);
    view.viewport()->grab();
    normal.clear();
    view.viewport()->grab();
    // Collapsed, only the roots are drawn.
    QCOMPARE(QSet<TTreeNode*>(normal.begin(), normal.end()),
             (QSet<TTreeNode*>{w.N("A"), w.N("B"), w.N("C")}));
    QCOMPARE(QSet<TTreeNode*>(selected.begin(), selected.end()),
             QSet<TTreeNode*>(normal.begin(), normal.end()));

    auto pictureOf = [&](const char* text) {
      return qvariant_cast<QIcon>(view.IndexOf(w.N(text)).data(Qt::DecorationRole))
          .pixmap(16, 16)
          .toImage()
          .pixelColor(8, 8);
    };
    QCOMPARE(pictureOf("C"), QColor(Qt::red));
    QCOMPARE(pictureOf("B"), QColor(Qt::green));
    QCOMPARE(pictureOf("A"), QColor(Qt::blue));  // the selected image while selected
    w.N("B")->Expand(false);
    QCOMPARE(pictureOf("B"), QColor(Qt::blue));
    w.N("B1")->Delete();
    QCOMPARE(pictureOf("B"), QColor(Qt::red));
  }

  // Connecting lines join siblings and lead to each node; nodes with
  // children carry a boxed minus (open) or plus (closed).
  void branchLinesAndButtons() {
    Window w;
    TTreeView& view = *w.view;
    view.SetBackgroundColor(Qt::white);
    view.SetFontColor(Qt::black);
    QVERIFY(w.Show());
    w.N("A")->Expand(false);
    QApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    const QColor line(128, 128, 128);
    auto cell = [&](const char* text, int depth) {
      TTreeNode* node = w.N(text);
      const QRect rect = view.visualRect(view.IndexOf(node));
      const int indent = view.indentation();
      return QPoint(rect.left() - (node->GetLevel() + 1 - depth) * indent + indent / 2,
                    rect.top() + rect.height() / 2);
    };
    auto at = [&](QPoint p, int dx, int dy) { return shot.pixelColor(p + QPoint(dx, dy)); };
    auto lineThrough = [&](QPoint p, int dx, int dy) {  // dots on every other pixel
      return at(p, dx, dy) == line || at(p, dx, dy + 1) == line;
    };

    const QPoint a = cell("A", 0), b = cell("B", 0), c = cell("C", 0);
    QCOMPARE(at(a, -4, 0), line);                             // the box's frame
    QCOMPARE(at(a, 0, 0), QColor(Qt::black));                 // its minus
    QCOMPARE(at(a, 0, -2), QColor(Qt::white));                // no plus: open
    QCOMPARE(at(b, 0, -2), QColor(Qt::black));                // plus: closed
    QVERIFY(!lineThrough(a, 0, -7));                          // nothing above the first root
    QVERIFY(lineThrough(a, 0, 6));                            // down to B
    QVERIFY(lineThrough(c, 0, -6));                           // C joins from above
    QVERIFY(!lineThrough(c, 0, 2) && !lineThrough(c, 0, 4));  // and ends: the last
    QCOMPARE(at(c, 3, -3), QColor(Qt::white));                // a leaf has no box
    QVERIFY(lineThrough(cell("A2", 0), 0, 0));                // A's line passes its children
    QVERIFY(!lineThrough(cell("A2", 1), 0, 3));               // A2 is A's last child
    QVERIFY(lineThrough(cell("A1", 1), 0, 6));                // A1 is not
  }

  // A row far down the levels draws the lines of its ancestors that have
  // siblings to come, wherever the view is scrolled sideways: at every
  // place of a line in sight, from the left edge to the right one, a line
  // exactly where an ancestor has a next sibling.
  void deepRowLinesAtEverySidewaysOffset() {
    Window w;
    TTreeView& view = *w.view;
    view.SetBackgroundColor(Qt::white);
    view.SetFontColor(Qt::black);
    // D0 .. D59 each inside the one before; the even ones have a sibling
    // after them.
    std::string text;
    for (int level = 0; level < 60; ++level) text += std::string(level, '\t') + "D\n";
    text += std::string(60, '\t') + "Deep\n";
    for (int level = 58; level >= 0; level -= 2) text += std::string(level, '\t') + "S\n";
    LoadOutline(view.Items(), text);
    view.Items().GetFirstNode()->Expand(true);
    QVERIFY(w.Show());
    TTreeNode* deep = w.N("Deep");
    deep->SetSelected(true);
    QScrollBar* bar = view.horizontalScrollBar();
    const int indent = view.indentation();
    QTRY_VERIFY(bar->maximum() > 60 * indent - view.viewport()->width());
    const QColor line(128, 128, 128);
    const int width = view.viewport()->width();
    int seen = 0;
    for (int offset = 0; offset <= bar->maximum(); offset += 5) {
      bar->setValue(offset);
      const QImage shot = view.viewport()->grab().toImage();
      const int top = view.visualRect(view.IndexOf(deep)).top();
      for (int depth = 0; depth < 60; ++depth) {
        const int x = depth * indent + indent / 2 - bar->value();
        if (x < 0 || x >= width) continue;
        const bool drawn =
            shot.pixelColor(x, top + 1) == line || shot.pixelColor(x, top + 2) == line;
        QVERIFY2(drawn == (depth % 2 == 0),
                 qPrintable(QString("offset %1, depth %2").arg(bar->value()).arg(depth)));
        if (x == 0 || x == width - 1) ++seen;
      }
    }
    QVERIFY(seen > 0);  // a line's place at the very edge came into sight
  }

  void editorTakesTextExactly_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    const int u8 = static_cast<int>(TTextEncoding::Utf8);
    const int cp = static_cast<int>(TTextEncoding::Windows1251);
    QTest::newRow("empty") << QString() << u8 << QByteArray("");
    QTest::newRow("leading and trailing spaces")
        << QString("  two  words ") << u8 << QByteArray("  two  words ");
    QTest::newRow("russian utf8") << QStringLiteral("Узел") << u8
                                  << QByteArray("\xD0\xA3\xD0\xB7\xD0\xB5\xD0\xBB");
    QTest::newRow("russian 1251") << QStringLiteral("Узел №2") << cp
                                  << QByteArray("\xD3\xE7\xE5\xEB \xB9\x32");
  }
  void editorTakesTextExactly() {
    QFETCH(QString, typed);
    QFETCH(int, encoding);
    QFETCH(QByteArray, bytes);
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    view.SetEncoding(static_cast<TTextEncoding>(encoding));
    TTreeNode* node = w.N("B");
    const int rows = view.OutlineModel()->rowCount();
    QSignalSpy started(&view, &TTreeView::EditingStarted);
    QSignalSpy ended(&view, &TTreeView::EditingEnded);
    view.EditText(node);
    QVERIFY(view.IsEditing());
    QCOMPARE(started.count(), 1);
    QCOMPARE(view.GetSelection(), node);
    QLineEdit* editor = w.Editor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("B"));
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Backspace);  // the label starts selected
    Type(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!view.IsEditing());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(QByteArray(node->Text().data(), static_cast<qsizetype>(node->Text().size())), bytes);
    // No node added or lost.
    QCOMPARE(view.OutlineModel()->rowCount(), rows);
    QCOMPARE(DumpOutline(view.Items()).count('\n'), 8);
  }

  void escapeDiscardsAndFocusLossTakes() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    TTreeNode* node = w.N("C");
    view.EditText(node);
    QTRY_VERIFY(w.Editor() && w.Editor()->hasFocus());
    Type(w.Editor(), "typed");
    QTest::keyClick(w.Editor(), Qt::Key_Tab);  // neither ends the edit nor moves on
    QTest::qWait(20);
    QVERIFY(view.IsEditing());
    QCOMPARE(view.GetSelection(), node);
    QTest::keyClick(w.Editor(), Qt::Key_Escape);
    QTRY_VERIFY(!view.IsEditing());
    QCOMPARE(node->Text(), "C");

    view.EditText(node);
    QTRY_VERIFY(w.Editor() && w.Editor()->hasFocus());
    Type(w.Editor(), "kept");
    w.other->setFocus();
    QTRY_VERIFY(!view.IsEditing());
    QCOMPARE(node->Text(), "kept");

    view.EditText(node);
    Type(w.Editor(), "by code");
    view.EndEdit(false);
    QCOMPARE(node->Text(), "kept");
    view.EditText(node);
    Type(w.Editor(), "by code");
    view.EndEdit(true);
    QVERIFY(!view.IsEditing());
    QCOMPARE(node->Text(), "by code");
  }

  // Pasted line breaks become spaces: a label stays one line of the file.
  void pastedLineBreaksBecomeSpaces() {
    Window w;
    QVERIFY(w.Show());
    TTreeNode* node = w.N("C");
    w.view->EditText(node);
    QTRY_VERIFY(w.Editor() && w.Editor()->hasFocus());
    QApplication::clipboard()->setText("one\r\ntwo\nthree\rfour\tfive");
    w.Editor()->paste();
    QCOMPARE(w.Editor()->text(), QString("one two three four\tfive"));
    QTest::keyClick(w.Editor(), Qt::Key_Return);
    QTRY_VERIFY(!w.view->IsEditing());
    QCOMPARE(node->Text(), "one two three four\tfive");
  }

  // The line editor's own limit would cut long labels, and a label wider
  // than the view is edited in sight.
  void longLabelSurvivesEditing() {
    Window w;
    QVERIFY(w.Show());
    TTreeNode* node = w.N("A2");
    const std::string longText(40000, 'x');
    node->SetText(longText);
    w.view->EditText(node);
    QTRY_VERIFY(w.Editor() && w.Editor()->hasFocus());
    // The editor ends at the view's edge, and the caret at the end of the
    // text is in sight.
    QLineEdit* editor = w.Editor();
    QVERIFY(editor->geometry().right() < w.view->viewport()->width());
    QTest::keyClick(editor, Qt::Key_End);
    Type(editor, "y");
    editor->repaint();  // the editor scrolls its text as it draws it
    const QRect caret = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(editor->visibleRegion().contains(caret.center()));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!w.view->IsEditing());
    QCOMPARE(std::string(node->Text()), longText + "y");
  }

  // A label of many megabytes is shown by its start: the row is measured
  // and drawn from what DecodeLabel gives, the editor is not opened on it,
  // and the node keeps every byte.
  void hugeLabelShowsItsStart() {
    Window w;
    std::string words;
    while (words.size() < 16'000'000) words += "lorem ipsum dolor ";
    TTreeNode* node = w.N("A2");
    node->SetText(words);
    QVERIFY(w.Show());
    node->SetSelected(true);
    const QModelIndex index = w.view->IndexOf(node);
    const QString shown = DecodeLabel(words, TTextEncoding::Utf8);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
    QTRY_VERIFY(w.view->columnWidth(0) >= w.view->fontMetrics().horizontalAdvance(shown));
    QVERIFY(w.view->columnWidth(0) < w.view->fontMetrics().horizontalAdvance(shown) + 200);
    w.view->EditText(node);
    QVERIFY(!w.view->IsEditing());
    QCOMPARE(index.data(Qt::EditRole).toString().size(), static_cast<qsizetype>(words.size()));
    QCOMPARE(node->Text(), words);
  }

  void unencodableTextIsNeverDropped() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    view.SetEncoding(TTextEncoding::Windows1251);
    TTreeNode* node = w.N("C");
    QSignalSpy refused(&view, &TTreeView::TextNotEncodable);
    view.EditText(node);
    QTRY_VERIFY(w.Editor() && w.Editor()->hasFocus());
    Type(w.Editor(), QStringLiteral("日本"));
    QTest::keyClick(w.Editor(), Qt::Key_Return);
    QVERIFY(view.IsEditing());  // still open with the text as typed
    QCOMPARE(w.Editor()->text(), QStringLiteral("日本"));
    QCOMPARE(node->Text(), "C");
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("日本"));

    w.other->setFocus();  // losing the focus does not close it either
    QTest::qWait(20);
    QVERIFY(view.IsEditing());
    QCOMPARE(node->Text(), "C");

    view.EndEdit(true);  // an end that must close keeps the old label
    QVERIFY(!view.IsEditing());
    QCOMPARE(node->Text(), "C");
    QTRY_COMPARE(refused.count(), 2);

    view.EditText(node);
    QTRY_VERIFY(w.Editor() && w.Editor()->hasFocus());
    Type(w.Editor(), QStringLiteral("日"));
    QTest::keyClick(w.Editor(), Qt::Key_Return);
    QTest::keyClick(w.Editor(), Qt::Key_Backspace);
    Type(w.Editor(), QStringLiteral("Ок"));
    QTest::keyClick(w.Editor(), Qt::Key_Return);
    QTRY_VERIFY(!view.IsEditing());
    QCOMPARE(std::string(node->Text()), std::string("\xCE\xEA"));
  }

  void clickOnSelectedLabelStartsEditing() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    TTreeNode* b = w.N("B");
    TTreeNode* c = w.N("C");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, w.LabelPos(b));
    QCOMPARE(view.GetSelection(), b);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!view.IsEditing());  // a click on another node only selects

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, w.LabelPos(b));
    QTRY_VERIFY(view.IsEditing());
    QCOMPARE(view.currentIndex(), view.IndexOf(b));
    view.EndEdit(false);

    // A double click opens or closes the node instead.
    QVERIFY(!b->GetExpanded());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, w.LabelPos(b));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, w.LabelPos(b));  // as X sends it
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!view.IsEditing());
    QVERIFY(b->GetExpanded());

    // Right of the label is not the label.
    const QRect rect = view.visualRect(view.IndexOf(c));
    c->SetSelected(true);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 200, rect.center().y()));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!view.IsEditing());
  }

  // Keys the editor claims for itself reach the window's command shortcuts
  // when the hook says they are command keys.
  void commandKeysPassTheEditor_data() {
    QTest::addColumn<bool>("hooked");
    QTest::newRow("no hook: the editor keeps Delete") << false;
    QTest::newRow("hooked: Delete runs the command") << true;
  }
  void commandKeysPassTheEditor() {
    QFETCH(bool, hooked);
    Window w;
    QAction command(&w.widget);
    command.setShortcut(QKeySequence(Qt::Key_Delete));
    w.widget.addAction(&command);
    QSignalSpy triggered(&command, &QAction::triggered);
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    if (hooked)
      view.IsCommandKey = [](QKeyEvent* e) {
        return e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier;
      };
    view.EditText(w.N("C"));
    QTRY_VERIFY(w.Editor() && w.Editor()->hasFocus());
    QTest::keyClick(w.Editor(), Qt::Key_Home);
    QTest::keyClick(w.Editor(), Qt::Key_Delete);
    QTest::keyClick(w.Editor(), Qt::Key_X);  // other keys still type
    QCOMPARE(triggered.count(), hooked ? 1 : 0);
    QCOMPARE(w.Editor()->text(), hooked ? QString("xC") : QString("x"));
  }

  void deletingTheEditedNodeEndsEditing() {
    Window w;
    QVERIFY(w.Show());
    QSignalSpy ended(w.view, &TTreeView::EditingEnded);
    w.view->EditText(w.N("A2"));
    QVERIFY(w.view->IsEditing());
    w.N("A")->Delete();
    QVERIFY(!w.view->IsEditing());
    QCOMPARE(ended.count(), 1);
    w.view->EditText(w.N("C"));
    w.view->Items().Clear();
    QVERIFY(!w.view->IsEditing());
    QCOMPARE(ended.count(), 2);
  }

  void loadPicksEncoding_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("shown");
    QTest::newRow("utf8") << QByteArray("\xD0\xA3\xD0\xB7\r\n\t\xD0\xBB\r\n")
                          << static_cast<int>(TTextEncoding::Utf8) << QStringLiteral("Уз\n\tл\n");
    QTest::newRow("1251") << QByteArray("\xD3\xE7\r\n\t\xEB\r\n")
                          << static_cast<int>(TTextEncoding::Windows1251)
                          << QStringLiteral("Уз\n\tл\n");
    QTest::newRow("1251 in a child only")
        << QByteArray("a\r\n\t\xEB\r\n") << static_cast<int>(TTextEncoding::Windows1251)
        << QStringLiteral("a\n\tл\n");
    // The text ends at a NUL: what follows it never becomes a node.
    QTest::newRow("bytes after a NUL")
        << QByteArray("\xD0\xA3\xD0\xB7\r\n\0\xEB\r\n", 10) << static_cast<int>(TTextEncoding::Utf8)
        << QStringLiteral("Уз\n");
  }
  void loadPicksEncoding() {
    QFETCH(QByteArray, file);
    QFETCH(int, encoding);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const std::string path = dir.filePath("outline.txt").toStdString();
    std::ofstream(path, std::ios::binary).write(file.data(), file.size());
    TTreeView view;
    view.SetEncoding(encoding == static_cast<int>(TTextEncoding::Utf8) ? TTextEncoding::Windows1251
                                                                       : TTextEncoding::Utf8);
    view.LoadFromFile(path);
    QCOMPARE(static_cast<int>(view.Encoding()), encoding);
    for (int i = 0; i < view.Items().RootCount(); ++i) view.Items().Root(i)->Expand(true);
    QCOMPARE(DumpModel(*view.OutlineModel()), shown);
    QVERIFY_THROWS_EXCEPTION(EOutlineError, view.LoadFromFile(path + ".missing"));
    QCOMPARE(static_cast<int>(view.Encoding()), encoding);  // a file not read changes nothing
  }

  // A label far down a long outline is shown whole once it comes into
  // sight, though only the rows in sight are measured.
  void labelsComingIntoSightAreShownWhole() {
    Window w;
    std::string text;
    for (int i = 0; i < 300; ++i) text += i == 295 ? std::string(120, 'W') + "\n" : "a\n";
    LoadOutline(w.view->Items(), text);
    QVERIFY(w.Show());
    const int longWidth = w.view->fontMetrics().horizontalAdvance(QString(120, QChar('W')));
    QTRY_VERIFY(w.view->columnWidth(0) > 0);
    QVERIFY(w.view->columnWidth(0) < longWidth);  // not in sight yet
    // By scrolling, and by the view growing taller (which lays it out again).
    w.view->scrollToBottom();
    QTRY_VERIFY2(w.view->columnWidth(0) >= longWidth,
                 qPrintable(QString::number(w.view->columnWidth(0))));
    w.view->scrollToTop();
    TTreeNodes& items = w.view->Items();
    items.GetNodeFromIndex(295)->MoveTo(items.GetNodeFromIndex(40), TNodeAttachMode::naInsert);
    QTRY_VERIFY(w.view->columnWidth(0) < longWidth);
    w.widget.resize(400, 1200);
    QTRY_VERIFY2(w.view->columnWidth(0) >= longWidth,
                 qPrintable(QString::number(w.view->columnWidth(0))));
  }

  // After a change of font the selected node is still in sight, also deep
  // at the end of a long open outline.
  void fontChangeKeepsTheSelectionInSight() {
    Window w;
    std::string text;
    for (int level = 0; level < 150; ++level) text += std::string(level, '\t') + "level\n";
    text += "Wide " + std::string(400, 'w') + "\n";
    LoadOutline(w.view->Items(), text);
    QVERIFY(w.Show());
    w.view->Items().GetFirstNode()->Expand(true);
    TTreeNode* deepest = w.view->Items().GetNodeFromIndex(149);
    deepest->SetSelected(true);
    for (const qreal points : {24.0, 8.0, 30.0}) {
      QFont font = w.view->font();
      font.setPointSizeF(points);
      w.view->setFont(font);
      QTRY_VERIFY2(w.view->viewport()->rect().contains(
                       w.view->visualRect(w.view->IndexOf(deepest)).topLeft()),
                   qPrintable(QStringLiteral("%1 pt").arg(points)));
    }
  }

  // Rows are as tall in an outline that started empty as in one read from
  // a file.
  void rowHeightDoesNotDependOnTheFirstRows() {
    Window read;
    Window empty;
    LoadOutline(empty.view->Items(), "");
    QVERIFY(read.Show());
    QVERIFY(empty.Show());
    QCOMPARE(empty.view->OutlineModel()->rowCount(), 0);
    QTest::qWait(0);  // the empty view lays itself out
    empty.view->Items().Add(nullptr, "A");
    const QModelIndex first = empty.view->OutlineModel()->index(0);
    QCOMPARE(empty.view->visualRect(first).height(),
             read.view->visualRect(read.view->OutlineModel()->index(0)).height());
  }

  // Moving the selection scrolls sideways only when the node's picture or
  // the start of its label is out of sight, and then by the least that
  // brings them in: a long label beside them does not pull the view along.
  void sidewaysOnlyAsFarAsThePictureNeeds_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in sight, a long label in sight too") << "Grandchild" << 0 << "stays";
    QTest::newRow("in sight, scrolled a little") << "Grandchild" << 20 << "stays";
    QTest::newRow("picture left of the view") << "Root" << 60 << "button at the left edge";
    QTest::newRow("picture right of the view") << "Deep" << 0 << "label start at the right";
  }
  void sidewaysOnlyAsFarAsThePictureNeeds() {
    QFETCH(QString, node);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    Window w;
    std::string text = "Root\n\tChild\n\t\tGrandchild\nLong " + std::string(300, 'x') + "\n";
    for (int level = 0; level < 40; ++level) text += std::string(level, '\t') + "Chain\n";
    text += std::string(40, '\t') + "Deep\n";
    LoadOutline(w.view->Items(), text);
    for (TTreeNode* n = w.view->Items().GetFirstNode(); n; n = n->GetNext()) n->Expand(false);
    QVERIFY(w.Show());
    w.N("Chain")->SetSelected(true);
    QScrollBar* bar = w.view->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100);
    bar->setValue(offset);
    QCOMPARE(bar->value(), offset);

    TTreeNode* chosen = w.N(node.toUtf8().constData());
    chosen->SetSelected(true);
    const QRect rect = w.view->visualRect(w.view->IndexOf(chosen));  // picture, then label
    const int viewWidth = w.view->viewport()->width();
    if (expected == "stays") {
      QCOMPARE(bar->value(), offset);
    } else if (expected == "button at the left edge") {
      QCOMPARE(rect.left(), w.view->indentation());
    } else {
      // The picture and the whole short label in sight, at the right of
      // the view, not scrolled on to the left edge.
      QVERIFY2(rect.left() > viewWidth / 2, qPrintable(QString::number(rect.left())));
      QVERIFY(rect.left() + 16 + w.view->fontMetrics().horizontalAdvance("Deep") <= viewWidth);
    }
    // A larger font, and F2 and Esc, leave the view where it is while the
    // node still shows.
    const int kept = bar->value();
    QFont larger = w.view->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    w.view->setFont(larger);
    w.view->EditText(chosen);
    QVERIFY(w.view->IsEditing());
    w.view->EndEdit(false);
    QTest::qWait(0);
    if (expected != "label start at the right") QCOMPARE(bar->value(), kept);
  }

  // A file that cannot be read leaves the outline and what the view shows
  // of it as they were: no rebuild, the open branch and the selection kept.
  void loadThatCannotReadChangesNothingShown() {
    Window w;
    QVERIFY(w.Show());
    w.N("A")->Expand(false);
    w.N("B")->SetSelected(true);
    QSignalSpy resets(w.view->OutlineModel(), &QAbstractItemModel::modelReset);
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(EOutlineError,
                             w.view->LoadFromFile(dir.filePath("missing.txt").toStdString()));
    QVERIFY_THROWS_EXCEPTION(EOutlineError, w.view->LoadFromFile(dir.path().toStdString()));
    QVERIFY(!w.view->LoadReplacedOutline());
    QCOMPARE(resets.count(), 0);
    QVERIFY(w.view->isExpanded(w.view->IndexOf(w.N("A"))));
    QCOMPARE(w.view->currentIndex(), w.view->IndexOf(w.N("B")));
    QCOMPARE(w.view->GetSelection(), w.N("B"));
  }

  void backgroundChangeKeepsTheOutlineShown() {
    Window w;
    QVERIFY(w.Show());
    TTreeView& view = *w.view;
    w.N("A1a")->SetSelected(true);
    view.SetBackgroundColor(QColor(10, 20, 30));
    view.SetFontColor(QColor(200, 100, 0));
    QCOMPARE(view.BackgroundColor(), QColor(10, 20, 30));
    QCOMPARE(view.FontColor(), QColor(200, 100, 0));
    QCOMPARE(view.GetSelection(), w.N("A1a"));
    QCOMPARE(view.currentIndex(), view.IndexOf(w.N("A1a")));
    QCOMPARE(ExpandedMismatches(view), QStringList());
    const QImage shot = view.viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(10, 20, 30));

    // A larger font gives taller rows (the uniform row height is measured anew).
    const int rowHeight = view.visualRect(view.IndexOf(w.N("A"))).height();
    QFont font = view.font();
    font.setPixelSize(40);
    view.setFont(font);
    QApplication::processEvents();
    QVERIFY(view.visualRect(view.IndexOf(w.N("A"))).height() > rowHeight + 10);
    QCOMPARE(view.GetSelection(), w.N("A1a"));
  }
};

QTEST_MAIN(TreeViewTest)
#include "TreeViewTest.moc"
