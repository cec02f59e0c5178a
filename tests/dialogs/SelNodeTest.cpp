// The lower-level node dialog: its form, its lines and the nodes they carry,
// when OK may be pressed, and how each way of closing it ends.
#include <QPushButton>
#include <QtTest>

#include "dialogs/SelNode.h"
#include "outline/TreeNodes.h"
#include "toolkit/Action.h"
#include "toolkit/ListBox.h"

class SelNodeTest : public QObject {
  Q_OBJECT

 private slots:
  void form();
  void linesCarryTheirNodes();
  void onlyLinesInSightAreMade();
  void okFollowsTheChosenLine();
  void keys_data();
  void keys();
  void closeBoxCancels();
};

namespace {

// An outline of roots with the given texts.
std::vector<TTreeNode*> Roots(TTreeNodes& outline, std::initializer_list<const char*> texts) {
  // Nodes come back in the order of texts, so when they are added to a dialog in turn, nodes[i] is
  // the one line i has to carry.
  std::vector<TTreeNode*> nodes;
  for (const char* text : texts) nodes.push_back(outline.AddChild(nullptr, text));
  return nodes;
}

}  // namespace

void SelNodeTest::form() {
  TdlgSelectNode dialog(nullptr);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Выбор узла нижнего уровня"));
  // This compares the outer frame, including position, whereas the control rectangles below are
  // relative to the dialog's client area.
  QCOMPARE(dialog.frameGeometry(), QRect(192, 107, 401, 233));
  QVERIFY(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
  QVERIFY(dialog.minimumSize() != dialog.maximumSize());  // sizeable
  QCOMPARE(dialog.lboxNodes->geometry(), QRect(4, 6, 383, 155));
  QCOMPARE(dialog.lboxNodes->selectionMode(), QAbstractItemView::SingleSelection);
  QCOMPARE(dialog.Button1->geometry(), QRect(116, 172, 75, 23));
  QCOMPARE(dialog.Button1->text(), QStringLiteral("ОК"));
  QCOMPARE(dialog.Action1->Caption(), QStringLiteral("ОК"));
  QVERIFY(dialog.Button1->isDefault());
  QCOMPARE(dialog.Button2->geometry(), QRect(202, 172, 75, 23));
  QCOMPARE(dialog.Button2->text(), QStringLiteral("Отмена"));
  // Tab order: list, OK, Cancel; OK is passed over while it is disabled.
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  // QApplication has a focus widget only while one of its windows is active, hence the wait before
  // this check.
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.lboxNodes));
  QTest::keyClick(dialog.lboxNodes, Qt::Key_Tab);
  // No node was added, so no line can be chosen and OK is disabled here.
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.Button2));
}

void SelNodeTest::linesCarryTheirNodes() {
  // The outline is declared before the dialog and so destroyed after it, because the dialog hands
  // back pointers to the outline's nodes.
  TTreeNodes outline;
  // Two equal texts show that a line is tied to its node by position, not by text. The empty one
  // shows that a node without text still gets a line.
  const auto nodes = Roots(outline, {"home", "", "home"});
  // The window's decoder turns the bytes into the text shown.
  TdlgSelectNode dialog(nullptr, [](std::string_view bytes) {
    // Upper case makes the decoder's work visible: a dialog that bypassed it would show "home"
    // instead of "HOME". The view carries its own length and need not end in a zero byte, so the
    // size is passed along.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toUpper();
  });
  for (TTreeNode* node : nodes) dialog.AddNode(node);
  dialog.show();

  QCOMPARE(dialog.lboxNodes->Count(), 3);
  const QStringList texts{QStringLiteral("HOME"), QString(), QStringLiteral("HOME")};
  for (int line = 0; line < 3; ++line) {
    QCOMPARE(dialog.lboxNodes->ItemText(line), texts[line]);
    QCOMPARE(dialog.NodeAt(line), nodes[static_cast<std::size_t>(line)]);
  }
  QCOMPARE(dialog.ChosenNode(), nullptr);
  QCOMPARE(dialog.lboxNodes->ItemIndex(), -1);
  // Lines 13 pixels high, in the form's 11-pixel font.
  QCOMPARE(dialog.lboxNodes->visualRect(dialog.lboxNodes->model()->index(1, 0)).height(), 13);
  QCOMPARE(dialog.lboxNodes->font().pixelSize(), 11);
  // The second of two equal lines gives the second node.
  dialog.lboxNodes->SetItemIndex(2);
  QCOMPARE(dialog.ChosenNode(), nodes[2]);
}

// A level down among hundreds of thousands of siblings: the dialog opens
// with a text made for each line in sight, not for every line.
void SelNodeTest::onlyLinesInSightAreMade() {
  TTreeNodes outline;
  std::vector<TTreeNode*> nodes;
  for (int i = 0; i < 200'000; ++i) nodes.push_back(outline.AddChild(nullptr, std::to_string(i)));
  int made = 0;
  TdlgSelectNode dialog(nullptr, [&made](std::string_view bytes) {
    ++made;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  });
  dialog.AddNodes(nodes);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  // Pending layout and paint events run here, so that the texts they ask for are counted before
  // made is checked.
  QApplication::processEvents();
  QCOMPARE(dialog.lboxNodes->Count(), 200'000);
  QVERIFY2(made > 0 && made < 1000, qPrintable(QString::number(made)));
  QCOMPARE(dialog.lboxNodes->ItemText(199'999), QStringLiteral("199999"));
  dialog.lboxNodes->SetItemIndex(199'999);
  QCOMPARE(dialog.ChosenNode(), nodes.back());
}

void SelNodeTest::okFollowsTheChosenLine() {
  TTreeNodes outline;
  {
    TdlgSelectNode empty(nullptr);
    empty.show();
    QVERIFY(!empty.Button1->isEnabled());
  }
  const auto nodes = Roots(outline, {"A", "B"});
  TdlgSelectNode dialog(nullptr);
  for (TTreeNode* node : nodes) dialog.AddNode(node);
  dialog.show();
  // Two lines are present but none is chosen, so OK must depend on the selection and not on the
  // line count.
  QVERIFY(!dialog.Action1->Enabled());
  QVERIFY(!dialog.Button1->isEnabled());
  dialog.lboxNodes->SetItemIndex(1);
  QVERIFY(dialog.Action1->Enabled());
  QVERIFY(dialog.Button1->isEnabled());
  // clearSelection() leaves the view's current index where it was, so OK has to follow the
  // selection and not the current line.
  dialog.lboxNodes->clearSelection();
  QVERIFY(!dialog.Button1->isEnabled());
}

// A result of 1 is OK and 2 is Cancel. The chosen column is checked for cancelled rows too, so
// cancelling must not clear the choice.
void SelNodeTest::keys_data() {
  QTest::addColumn<int>("lines");
  QTest::addColumn<QString>("keys");  // d: Down, e: Enter, x: Escape, t: Tab
  QTest::addColumn<int>("result");    // 0 while the dialog stays open
  QTest::addColumn<int>("chosen");    // line whose node is chosen, -1 for none

  QTest::newRow("Enter on an empty list does nothing") << 0 << "e" << 0 << -1;
  QTest::newRow("Enter with no line chosen does nothing") << 2 << "e" << 0 << -1;
  QTest::newRow("Down chooses the first line, Enter is OK") << 2 << "de" << 1 << 0;
  QTest::newRow("Down twice chooses the second line") << 3 << "dde" << 1 << 1;
  QTest::newRow("Escape cancels with a line chosen") << 2 << "dx" << 2 << 0;
  QTest::newRow("Escape cancels an empty list") << 0 << "x" << 2 << -1;
  QTest::newRow("Enter on the focused Cancel button cancels") << 2 << "dtte" << 2 << 0;
}

void SelNodeTest::keys() {
  QFETCH(int, lines);
  QFETCH(QString, keys);
  QFETCH(int, result);
  QFETCH(int, chosen);
  TTreeNodes outline;
  TdlgSelectNode dialog(nullptr);
  std::vector<TTreeNode*> nodes;
  for (int i = 0; i < lines; ++i) {
    // All lines have the same text, so only the node pointer can tell which one was chosen.
    nodes.push_back(outline.AddChild(nullptr, "same"));
    dialog.AddNode(nodes.back());
  }
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.lboxNodes));

  for (QChar key : keys) {
    // The focus is read again for each key because Tab moves it. Keys sent to the list throughout
    // would never reach the Cancel button.
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target != nullptr);
    // Any letter other than d, e or t becomes Escape, so a mistyped one in a row cancels the
    // dialog.
    const Qt::Key code = key == 'd'   ? Qt::Key_Down
                         : key == 'e' ? Qt::Key_Return
                         : key == 't' ? Qt::Key_Tab
                                      : Qt::Key_Escape;
    QTest::keyClick(target, code);
  }
  QCOMPARE(dialog.isVisible(), result == 0);
  if (result != 0) QCOMPARE(dialog.result(), result);
  // The choice is read after the dialog may have closed, so it must outlast closing for a caller
  // to use it.
  QCOMPARE(dialog.ChosenNode(), chosen < 0 ? nullptr : nodes[static_cast<std::size_t>(chosen)]);
}

void SelNodeTest::closeBoxCancels() {
  TTreeNodes outline;
  TdlgSelectNode dialog(nullptr);
  dialog.AddNode(outline.AddChild(nullptr, "A"));
  dialog.show();
  // With a line chosen OK would be possible, so this shows that the close box still cancels
  // instead of accepting the choice.
  dialog.lboxNodes->SetItemIndex(0);
  QVERIFY(dialog.close());
  QCOMPARE(dialog.result(), TdlgSelectNode::mrCancel);
}

QTEST_MAIN(SelNodeTest)
#include "SelNodeTest.moc"
