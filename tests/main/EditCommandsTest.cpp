// The node editing commands and the in-place editor on the real main window.
// Outlines are written as indented text, one node a line, "N" standing for
// the label of a new node.
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <string>

#include "FilesTestSupport.h"
#include "main/EditRules.h"
#include "main/frmMain.h"
#include "toolkit/ActionLink.h"
#include "toolkit/TreeView.h"

namespace {

// "N" as a whole line's text becomes the label of a new node.
std::string WithNewNodes(const QByteArray& outline) {
  std::string text;
  qsizetype from = 0;
  for (qsizetype end; (end = outline.indexOf('\n', from)) >= 0; from = end + 1) {
    const QByteArray line = outline.mid(from, end - from);
    qsizetype tabs = 0;
    while (tabs < line.size() && line[tabs] == '\t') ++tabs;
    text += line.left(tabs).toStdString();
    text += line.mid(tabs) == "N" ? std::string("Новый узел") : line.mid(tabs).toStdString();
    text += '\n';
  }
  return text;
}

// Types text into a widget key by key, also letters that QTest's key names
// do not cover.
void TypeText(QWidget* widget, const QString& text) {
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace

class EditCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void addsANode_data();
  void addsANode();
  void anAddThatFailsChangesNothing_data();
  void anAddThatFailsChangesNothing();
  void deleteAsksFirst_data();
  void deleteAsksFirst();
  void renameAndDeleteNeedASelection();
  void inPlaceEditor_data();
  void inPlaceEditor();
  void labelTooLongForTheEditorIsKept();
  void clickOnTheSelectedLabelStartsEditing();
  void shortcutWhileEditingTakesTheTextFirst_data();
  void shortcutWhileEditingTakesTheTextFirst();
  void editsUseTheDocumentsCodec();
  void textTheCodePageCannotHoldIsRefusedAloud();
  void toolButtonWhileEditingTakesTheTextFirst();

 private:
  TTreeNodes& Items() { return m_window->TreeView->Items(); }
  void Build(const QByteArray& outline, int selected) {
    SetOutline(Items(), WithNewNodes(outline));
    if (TTreeNode* node = NodeAt(Items(), selected)) node->SetSelected(true);
  }
  void ShowWindow() {
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }
  // The in-place editor, when one is open.
  QLineEdit* Editor() const {
    for (QLineEdit* edit : m_window->TreeView->findChildren<QLineEdit*>())
      if (edit->isVisible()) return edit;
    return nullptr;
  }

  std::unique_ptr<TfrmMain> m_window;
};

void EditCommandsTest::init() {
  m_window = std::make_unique<TfrmMain>();
  TMessageBoxSeam::Clear();
}

void EditCommandsTest::cleanup() {
  m_window.reset();
  TMessageBoxSeam::Clear();
}

void EditCommandsTest::addsANode_data() {
  QTest::addColumn<bool>("subnode");
  QTest::addColumn<QByteArray>("outline");
  QTest::addColumn<int>("selected");
  QTest::addColumn<QByteArray>("expected");
  QTest::addColumn<int>("newNode");

  QTest::newRow("node, empty outline") << false << QByteArray() << -1 << QByteArray("N\n") << 0;
  QTest::newRow("subnode, empty outline") << true << QByteArray() << -1 << QByteArray("N\n") << 0;
  QTest::newRow("node, nothing selected")
      << false << QByteArray("A\n\tB\n") << -1 << QByteArray("A\n\tB\nN\n") << 2;
  QTest::newRow("subnode, nothing selected")
      << true << QByteArray("A\n\tB\n") << -1 << QByteArray("A\n\tB\nN\n") << 2;
  QTest::newRow("node, a root selected")
      << false << QByteArray("A\n\tB\nC\n") << 0 << QByteArray("A\n\tB\nC\nN\n") << 3;
  QTest::newRow("node, level 2 selected: last child of its parent")
      << false << QByteArray("A\n\tB\n\t\tC\n\t\tD\n\t\tE\nF\n") << 2
      << QByteArray("A\n\tB\n\t\tC\n\t\tD\n\t\tE\n\t\tN\nF\n") << 5;
  QTest::newRow("subnode, collapsed node with children")
      << true << QByteArray("A\n\tB\n\t\tC\n\tD\nE\n") << 0
      << QByteArray("A\n\tB\n\t\tC\n\tD\n\tN\nE\n") << 4;
  QTest::newRow("subnode, a leaf")
      << true << QByteArray("A\nB\n") << 1 << QByteArray("A\nB\n\tN\n") << 2;
  QTest::newRow("subnode, a deep leaf")
      << true << QByteArray("A\n\tB\n\t\tC\n") << 2 << QByteArray("A\n\tB\n\t\tC\n\t\t\tN\n") << 3;
}

void EditCommandsTest::addsANode() {
  QFETCH(bool, subnode);
  QFETCH(int, newNode);
  QFETCH(QByteArray, outline);
  QFETCH(int, selected);
  Build(outline, selected);
  const TCommandRun run = RunCommand(subnode ? m_window->actNewSubnode : m_window->actNewNode);
  QVERIFY(run.executed);
  QCOMPARE(run.boxes, QStringList());
  QFETCH(QByteArray, expected);
  QCOMPARE(OutlineText(Items()), WithNewNodes(expected));
  QCOMPARE(SelectedIndex(Items()), newNode);
  QVERIFY(m_window->FModified);
  QVERIFY(!m_window->TreeView->IsEditing());
  // Every ancestor of the new node is open, in the outline and in the view.
  for (TTreeNode* up = Items().GetSelection()->GetParent(); up; up = up->GetParent()) {
    QVERIFY(up->GetExpanded());
    QVERIFY(m_window->TreeView->isExpanded(m_window->TreeView->IndexOf(up)));
  }
}

void EditCommandsTest::anAddThatFailsChangesNothing_data() {
  QTest::addColumn<bool>("subnode");
  QTest::newRow("New node") << false;
  QTest::newRow("New subnode") << true;
}

void EditCommandsTest::anAddThatFailsChangesNothing() {
  Build("A\n\tB\n", 0);
  Items().SetNodeLimit(2);
  QFETCH(bool, subnode);
  const TCommandRun run = RunCommand(subnode ? m_window->actNewSubnode : m_window->actNewNode);
  QCOMPARE(run.boxes, QStringList{"error: Unable to insert an item."});
  QCOMPARE(OutlineText(Items()), std::string("A\n\tB\n"));
  QCOMPARE(SelectedIndex(Items()), 0);
  QVERIFY(!Items().GetFirstNode()->GetExpanded());
  QVERIFY(!m_window->FModified);
}

void EditCommandsTest::deleteAsksFirst_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("deleted");
  QTest::newRow("Yes") << int(mrYes) << true;
  QTest::newRow("No") << int(mrNo) << false;
  QTest::newRow("Cancel") << int(mrCancel) << false;
  QTest::newRow("the box closed") << -1 << false;
}

void EditCommandsTest::deleteAsksFirst() {
  QFETCH(bool, deleted);
  Build("A\n\tB\n\t\tC\n\tD\nE\n", 1);
  QFETCH(int, answer);
  const TCommandRun run = RunCommand(m_window->actDeleteNode, {answer});
  QCOMPARE(run.boxes, QStringList{"confirm: Удалить этот раздел?"});
  QCOMPARE(OutlineText(Items()), std::string(deleted ? "A\n\tD\nE\n" : "A\n\tB\n\t\tC\n\tD\nE\n"));
  QCOMPARE(m_window->FModified, deleted);
}

void EditCommandsTest::renameAndDeleteNeedASelection() {
  Build("A\nB\n", -1);
  for (TAction* action : {m_window->actRename, m_window->actDeleteNode}) {
    const TCommandRun run = RunCommand(action, {mrYes});
    QVERIFY2(!run.executed, qPrintable(action->Name()));
    QVERIFY(!action->Enabled());
    QCOMPARE(run.boxes, QStringList());
  }
  QVERIFY(!m_window->TreeView->IsEditing());
  QCOMPARE(OutlineText(Items()), std::string("A\nB\n"));
  Items().GetFirstNode()->SetSelected(true);
  for (TAction* action : {m_window->actRename, m_window->actDeleteNode}) {
    action->Update();
    QVERIFY2(action->Enabled(), qPrintable(action->Name()));
  }
}

void EditCommandsTest::inPlaceEditor_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("ending");  // "enter", "esc" or "focus"
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("Enter takes the text") << "Глава 1"
                                        << "enter" << QByteArray("A\n\tГлава 1\nC\n");
  QTest::newRow("an empty text is taken") << ""
                                          << "enter" << QByteArray("A\n\t\nC\n");
  QTest::newRow("nothing is trimmed") << "  b  "
                                      << "enter" << QByteArray("A\n\t  b  \nC\n");
  QTest::newRow("nothing is sorted") << "0"
                                     << "enter" << QByteArray("A\n\t0\nC\n");
  QTest::newRow("Esc discards") << "x"
                                << "esc" << QByteArray("A\n\tB\nC\n");
  QTest::newRow("focus loss takes the text") << "y"
                                             << "focus" << QByteArray("A\n\ty\nC\n");
}

// Opening the editor counts as a change, even when it is then discarded.
void EditCommandsTest::inPlaceEditor() {
  QFETCH(QString, typed);
  QFETCH(QString, ending);
  ShowWindow();
  Build("A\n\tB\nC\n", 1);
  QLineEdit other(m_window.get());  // somewhere for the focus to go
  other.show();

  QVERIFY(RunCommand(m_window->actRename).executed);
  QVERIFY(m_window->TreeView->IsEditing());
  QVERIFY(!m_window->FModified);  // Rename itself changes nothing
  QLineEdit* editor = Editor();
  QVERIFY(editor);
  QCOMPARE(editor->text(), QStringLiteral("B"));
  editor->setFocus();
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Delete);
  TypeText(editor, typed);
  TApplication::Idle();
  QVERIFY(m_window->FModified);

  if (ending == "enter") QTest::keyClick(editor, Qt::Key_Return);
  if (ending == "esc") QTest::keyClick(editor, Qt::Key_Escape);
  if (ending == "focus") other.setFocus();
  QTRY_VERIFY(!m_window->TreeView->IsEditing());
  QFETCH(QByteArray, expected);
  QCOMPARE(OutlineText(Items()), expected.toStdString());
  QCOMPARE(SelectedIndex(Items()), 1);
  QVERIFY(m_window->FModified);
}

// A line editor would lay out a text of many megabytes whole (seconds, and
// gigabytes of memory): Rename tells the user and keeps the label as it is.
void EditCommandsTest::labelTooLongForTheEditorIsKept() {
  ShowWindow();
  Build("A\n", 0);
  TTreeNode* node = Items().GetFirstNode();
  const std::string longest(TTreeView::kMaxEditedLabelBytes, 'x');
  node->SetText(longest + "y");
  m_window->FModified = false;
  const TCommandRun run = RunCommand(m_window->actRename, {mrOk});
  QVERIFY(run.executed);
  QVERIFY(!m_window->TreeView->IsEditing());
  QCOMPARE(run.boxes, QStringList{"notice: " + LabelTooLongToEdit()});
  TApplication::Idle();
  QVERIFY(!m_window->FModified);
  QCOMPARE(node->Text(), longest + "y");

  // One byte shorter, it opens in the editor.
  node->SetText(longest);
  QVERIFY(RunCommand(m_window->actRename).executed);
  QVERIFY(m_window->TreeView->IsEditing());
  QCOMPARE(Editor()->text().size(), static_cast<qsizetype>(longest.size()));
  QTest::keyClick(Editor(), Qt::Key_Escape);
  QTRY_VERIFY(!m_window->TreeView->IsEditing());
}

void EditCommandsTest::clickOnTheSelectedLabelStartsEditing() {
  ShowWindow();
  Build("A\nBeta, a label long enough to click on\n", 0);
  TTreeView* view = m_window->TreeView;
  const QRect row = view->visualRect(view->IndexOf(NodeAt(Items(), 1)));
  const QPoint onB(row.left() + 3 * row.height(), row.center().y());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onB);
  QCOMPARE(SelectedIndex(Items()), 1);
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  QVERIFY(!view->IsEditing());  // a click on another node only selects it

  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onB);
  QTRY_VERIFY(view->IsEditing());
  QVERIFY(Editor());
  QCOMPARE(Editor()->text(), QStringLiteral("Beta, a label long enough to click on"));
}

void EditCommandsTest::shortcutWhileEditingTakesTheTextFirst_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QByteArray>("expected");
  QTest::addColumn<int>("selected");
  QTest::addColumn<QByteArray>("saved");
  QTest::newRow("F12, New subnode")
      << int(Qt::Key_F12) << 0 << QByteArray("Первый\n\tN\nB\n") << 1 << QByteArray();
  QTest::newRow("F11, New node") << int(Qt::Key_F11) << 0 << QByteArray("Первый\nB\nN\n") << 2
                                 << QByteArray();
  QTest::newRow("Ctrl+S, Save") << int(Qt::Key_S) << int(Qt::ControlModifier)
                                << QByteArray("Первый\nB\n") << 0 << QByteArray("Первый\r\nB\r\n");
}

// A command run by its shortcut while the editor is open first takes the
// typed text, as Enter would, and then runs on the outline with that text:
// a save writes the label the user sees.
void EditCommandsTest::shortcutWhileEditingTakesTheTextFirst() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QByteArray, saved);
  QTemporaryDir dir;
  ShowWindow();
  Build("A\nB\n", 0);
  QVERIFY(RunCommand(m_window->actRename).executed);
  QLineEdit* editor = Editor();
  QVERIFY(editor);
  editor->setFocus();
  editor->selectAll();
  TypeText(editor, QStringLiteral("Первый"));
  TApplication::Idle();  // the open editor marks the document modified
  TFileDialogAnswers dialogs({dir.filePath("out.txt")});
  QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QVERIFY(!m_window->TreeView->IsEditing());
  QFETCH(QByteArray, expected);
  QCOMPARE(OutlineText(Items()), WithNewNodes(expected));
  QFETCH(int, selected);
  QCOMPARE(SelectedIndex(Items()), selected);
  if (!saved.isEmpty()) {
    QCOMPARE(ReadBytes(dir.filePath("out.txt")), saved);
    QVERIFY(!m_window->FModified);
  }
}

// In an older single-byte document typed text is stored in its code page.
void EditCommandsTest::editsUseTheDocumentsCodec() {
  ShowWindow();
  m_window->TreeView->SetEncoding(TTextEncoding::Windows1251);
  Build("\xcf\xeb\xe0\xed\n", 0);  // "План"
  QVERIFY(RunCommand(m_window->actRename).executed);
  QLineEdit* editor = Editor();
  QVERIFY(editor);
  QCOMPARE(editor->text(), QStringLiteral("План"));
  editor->setFocus();
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Delete);
  TypeText(editor, QStringLiteral("Ёлка"));
  QTest::keyClick(editor, Qt::Key_Return);
  QTRY_VERIFY(!m_window->TreeView->IsEditing());
  QVERIFY(RunCommand(m_window->actNewNode).executed);
  QCOMPARE(OutlineText(Items()), std::string("\xa8\xeb\xea\xe0\n"
                                             "\xcd\xee\xe2\xfb\xe9 \xf3\xe7\xe5\xeb\n"));
}

// A character with no byte in the document's code page: the label keeps its
// old text, the user is told once, and a command key does not lose it quietly.
void EditCommandsTest::textTheCodePageCannotHoldIsRefusedAloud() {
  ShowWindow();
  m_window->TreeView->SetEncoding(TTextEncoding::Windows1251);
  Build("\xcf\xeb\xe0\xed\n", 0);  // "План"
  const std::string before = OutlineText(Items());
  enum { kEnter, kShortcut, kFocusLost };
  for (int way : {kEnter, kShortcut, kFocusLost}) {
    QVERIFY(RunCommand(m_window->actRename).executed);
    TMessageBoxSeam::Clear();
    TMessageBoxSeam::SetNextAnswer(mrOk);
    QLineEdit* editor = Editor();
    QVERIFY(editor);
    editor->setFocus();
    editor->selectAll();
    TypeText(editor, QStringLiteral("План \u65e5"));
    if (way == kShortcut)
      QTest::keyClick(editor, Qt::Key_F11);  // takes the text first, then adds a node
    else if (way == kEnter)
      QTest::keyClick(editor, Qt::Key_Return);
    else
      m_window->TreeView->setFocus(Qt::MouseFocusReason);  // a click elsewhere
    QTRY_COMPARE(TMessageBoxSeam::Shown().size(), 1);
    QVERIFY2(TMessageBoxSeam::Shown().first().startsWith("error: "),
             qPrintable(TMessageBoxSeam::Shown().first()));
    // Enter and the focus going elsewhere leave the editor open with the text.
    QCOMPARE(m_window->TreeView->IsEditing(), way != kShortcut);
    if (way != kShortcut) {
      QCOMPARE(Editor()->text(), QStringLiteral("План \u65e5"));
      QTest::keyClick(Editor(), Qt::Key_Escape);
      QTRY_VERIFY(!m_window->TreeView->IsEditing());
    }
    QCOMPARE(Items().GetFirstNode()->Text(), std::string_view("\xcf\xeb\xe0\xed"));
  }
  QCOMPARE(OutlineText(Items()).substr(0, before.size()), before);
}

// A tool button or menu item chosen while a label is edited takes the typed
// text first, as a shortcut does: Save writes the label the user sees.
void EditCommandsTest::toolButtonWhileEditingTakesTheTextFirst() {
  ShowWindow();
  Build("A\n\tB\n", 1);
  QTemporaryDir dir;
  m_window->SetFileName(dir.filePath("plan.txt"));
  QVERIFY(RunCommand(m_window->actRename).executed);
  QLineEdit* editor = Editor();
  QVERIFY(editor);
  editor->setFocus();
  editor->selectAll();
  TypeText(editor, QStringLiteral("Второй"));
  TApplication::Idle();  // the open editor marks the document modified
  QToolButton* save = nullptr;
  for (QToolButton* button : m_window->ToolBar1->findChildren<QToolButton*>())
    if (BoundAction(button) == m_window->actFileSave) save = button;
  QVERIFY(save);
  QTest::mouseClick(save, Qt::LeftButton);
  QVERIFY(!m_window->TreeView->IsEditing());
  QCOMPARE(ReadBytes(dir.filePath("plan.txt")), QByteArray("A\r\n\t\xd0\x92\xd1\x82\xd0\xbe"
                                                           "\xd1\x80\xd0\xbe\xd0\xb9\r\n"));
  QVERIFY(!m_window->FModified);
}

QTEST_MAIN(EditCommandsTest)
#include "EditCommandsTest.moc"
