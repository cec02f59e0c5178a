// The main window's update cycle and dispatch: the idle pass on the real
// window, the modified indicator, no updates while a box is open, shortcuts
// while a node is edited in place, hints, the status bar click, errors and
// the close query's wiring.

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "ShellTestSupport.h"
#include "main/frmMain.h"
#include "toolkit/Action.h"
#include "toolkit/ActionLink.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/StatusBar.h"
#include "toolkit/TreeView.h"

using namespace shell_test;

// Drives a real window through simulated keys, clicks, pointer moves and help events and checks
// how it responds. Tests wrap or replace the OnUpdate and OnExecute handlers of actions, spin the
// event loop so that idle passes run, and then read the log, the action states or the status bar,
// where panel 0 shows the hint and panel 1 the modified mark. Idle passes add log entries whenever
// the loop runs, so a log meant for a single step is cleared just before it. Message box answers
// and the application hint are static state shared between tests.
class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  // Runs before each test function and each data row; errorInHandlerReachesErrorBox and
  // closeGoesThroughCloseQuery check the whole list of shown boxes, so none may be left from
  // earlier.
  void init() { TMessageBoxSeam::Clear(); }
  void everyCommandEnabledUntilFirstIdlePass();
  void idlePassOrderOnTheWindow();
  void modifiedIndicatorFollowsFlag();
  void openingEditorMarksModified();
  void fileMenuRunsSaveAsUpdate();
  void noUpdatesWhileMessageBoxIsOpen();
  void shortcutsWhileEditing_data();
  void shortcutsWhileEditing();
  void disabledShortcutWhileEditingKeepsEditor();
  void shortcutUpdatesItsMenuBeforeRunning();
  void statusBarClickInvokesStatusAction();
  void hintsAndTooltipsOfToolButtons();
  void hintClearedWhereThereIsNoControl_data();
  void hintClearedWhereThereIsNoControl();
  void hintsOfMenuItems();
  void errorInHandlerReachesErrorBox();
  void closeGoesThroughCloseQuery();
};

void ShellTest::initTestCase() {
  TApplication::Initialize(*qobject_cast<QApplication*>(qApp));
  TApplication::SetTitle(QStringLiteral("Karmola"));
}

void ShellTest::everyCommandEnabledUntilFirstIdlePass() {
  // Built directly because TWindow shows the window and processes events in its constructor, while
  // the enabled states are wanted from before the window is shown.
  auto w = std::make_unique<TfrmMain>();
  for (const TAction* a : w->ActionList1) QVERIFY2(a->Enabled(), qPrintable(a->Name()));
  w->show();
  SpinEventLoop();
  // New outline, not modified: Save is off after the first pass.
  QVERIFY(!w->actFileSave->Enabled());
}

void ShellTest::idlePassOrderOnTheWindow() {
  TWindow w;
  QStringList log;
  LogUpdates(*w, log);
  SpinEventLoop(80);
  // kIdleOrder has 15 names, but actFileOpen, actNewNode and actNewSubnode have no update handler,
  // so a pass logs 12.
  const QStringList pass = WithUpdateHandler(*w, kIdleOrder);
  QVERIFY(!log.isEmpty());
  // The spin can hold several passes but must not show a broken one: 36 entries are three passes
  // of 12, and each slice has to match the order.
  QCOMPARE(log.size() % pass.size(), 0);
  for (qsizetype i = 0; i < log.size(); i += pass.size()) QCOMPARE(log.mid(i, pass.size()), pass);
  // actSaveAs has an update handler but sits only in the File menu, so the idle pass skips it;
  // fileMenuRunsSaveAsUpdate covers it.
  QVERIFY(!log.contains(QStringLiteral("actSaveAs")));
  // actExpandUpdate runs twice per pass, once for each of its actions.
  QCOMPARE(log.count(QStringLiteral("actExpand")) + log.count(QStringLiteral("actCollapse")),
           2 * log.count(QStringLiteral("actStatus")));
}

void ShellTest::modifiedIndicatorFollowsFlag() {
  TWindow w;
  w->FModified = true;
  SpinEventLoop();
  QCOMPARE(w->StatusBar1->PanelText(1), QStringLiteral("Изменен"));
  w->FModified = false;
  SpinEventLoop();
  QCOMPARE(w->StatusBar1->PanelText(1), QString());
}

void ShellTest::openingEditorMarksModified() {
  TWindow w;
  TTreeNode* node = w->TreeView->Items().Add(nullptr, "first");
  w->TreeView->setFocus();
  w->TreeView->EditText(node);
  QVERIFY(w->TreeView->IsEditing());
  SpinEventLoop();
  QVERIFY(w->FModified);
  QCOMPARE(w->StatusBar1->PanelText(1), QStringLiteral("Изменен"));
  w->TreeView->EndEdit(false);  // cancelled: still counted
  SpinEventLoop();
  QVERIFY(w->FModified);
  QCOMPARE(w->StatusBar1->PanelText(1), QStringLiteral("Изменен"));
}

void ShellTest::fileMenuRunsSaveAsUpdate() {
  TWindow w;
  QStringList log;
  LogUpdates(*w, log);
  SpinEventLoop();
  QVERIFY(!log.contains(QStringLiteral("actSaveAs")));
  QMenu* file = w->MainMenu1->actions().front()->menu();
  log.clear();
  file->popup(w->mapToGlobal(QPoint(0, 0)));
  // popup() emits aboutToShow before it returns, so the log is read without a spin, which would
  // mix in idle updates. actFileOpen and actExit have no update handler and are missing from the
  // list.
  QCOMPARE(log, QStringList({"actFileNew", "actFileSave", "actSaveAs", "actFilePrint"}));
  file->close();
}

void ShellTest::noUpdatesWhileMessageBoxIsOpen() {
  TWindow w;
  QStringList log;
  LogUpdates(*w, log);
  QStringList duringBox;
  // ShowMessage blocks until the box closes, so the check is queued first and runs in the box's
  // own event loop. Updates logged before the box opened are dropped, 80 ms are watched, then the
  // box is closed.
  QTimer::singleShot(0, qApp, [&] {
    log.clear();
    SpinEventLoop(80);
    duringBox = log;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(0);
  });
  ShowMessage(QStringLiteral("Печать закончена"));
  QVERIFY2(duringBox.isEmpty(), qPrintable(duringBox.join(u',')));
  log.clear();
  SpinEventLoop();
  QVERIFY(log.contains(QStringLiteral("actStatus")));
}

void ShellTest::shortcutsWhileEditing_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("action");
  const int ctrl = Qt::ControlModifier;
  QTest::newRow("F2") << int(Qt::Key_F2) << 0 << QStringLiteral("actRename");
  QTest::newRow("F11") << int(Qt::Key_F11) << 0 << QStringLiteral("actNewNode");
  QTest::newRow("F12") << int(Qt::Key_F12) << 0 << QStringLiteral("actNewSubnode");
  QTest::newRow("Ctrl+Del") << int(Qt::Key_Delete) << ctrl << QStringLiteral("actDeleteNode");
  QTest::newRow("Ctrl+N") << int(Qt::Key_N) << ctrl << QStringLiteral("actFileNew");
  QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << QStringLiteral("actFileOpen");
  QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << QStringLiteral("actFileSave");
  QTest::newRow("Ctrl+P") << int(Qt::Key_P) << ctrl << QStringLiteral("actFilePrint");
  QTest::newRow("Alt+X") << int(Qt::Key_X) << int(Qt::AltModifier) << QStringLiteral("actExit");
}

void ShellTest::shortcutsWhileEditing() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, action);
  TWindow w;
  QStringList ran;
  for (TAction* a : w->ActionList1) {
    // Recording replaces the real commands, so pressing Ctrl+O or Alt+X only leaves a name in the
    // list. The pointer a is captured by value because it changes on each turn of the loop.
    a->OnExecute = [a, &ran](QObject*) { ran << a->Name(); };
    if (a->OnUpdate) a->OnUpdate = [](QObject* s) { static_cast<TAction*>(s)->SetEnabled(true); };
  }
  TTreeNode* node = w->TreeView->Items().Add(nullptr, "old");
  w->TreeView->setFocus();
  w->TreeView->EditText(node);
  QVERIFY(w->TreeView->IsEditing());
  // Keys have to go to the in-place editor, which may get the focus only after events are
  // processed.
  QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("new"));
  QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(ran, QStringList({action}));
  // The edit was committed before the command ran.
  QVERIFY(!w->TreeView->IsEditing());
  QCOMPARE(std::string(node->Text()), std::string("new"));
}

void ShellTest::disabledShortcutWhileEditingKeepsEditor() {
  TWindow w;
  bool ran = false;
  // The state is set from the update handler, since a plain SetEnabled(false) could be overwritten
  // when the handler next runs.
  w->actDeleteNode->OnUpdate = [](QObject* s) { static_cast<TAction*>(s)->SetEnabled(false); };
  w->actDeleteNode->OnExecute = [&](QObject*) { ran = true; };
  TTreeNode* node = w->TreeView->Items().Add(nullptr, "one two");
  w->TreeView->setFocus();
  w->TreeView->EditText(node);
  QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  // Ctrl+Del in a line edit deletes from the cursor to the end of the word. From position 0 a key
  // that slipped through would take away "one"; from the end it would change nothing and go
  // unnoticed.
  editor->setCursorPosition(0);
  QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
  QVERIFY(!ran);
  QVERIFY(w->TreeView->IsEditing());
  QCOMPARE(editor->text(), QStringLiteral("one two"));  // the key went nowhere
  w->TreeView->EndEdit(false);
}

void ShellTest::shortcutUpdatesItsMenuBeforeRunning() {
  TWindow w;
  QStringList log;
  LogUpdates(*w, log);
  w->actRename->OnExecute = [](QObject*) {};
  w->TreeView->Items().Add(nullptr, "a")->SetSelected(true);
  w->TreeView->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), w->TreeView);
  // Waiting for the focus processes events and may log idle updates, so the log starts empty right
  // before the key.
  log.clear();
  QTest::keyClick(w->TreeView, Qt::Key_F2);
  // The menu's updates (the context menu and the Edit menu hold the same
  // ones), then Rename's own before it runs.
  QCOMPARE(log, QStringList({"actRename", "actDeleteNode", "actNodeUp", "actNodeDown",
                             "actNodeLeft", "actNodeRight", "actRename"}));
}

void ShellTest::statusBarClickInvokesStatusAction() {
  TWindow w;
  int updates = 0;
  int runs = 0;
  // The handler is copied before it is replaced and captured by value, so the counter can still
  // call the real one.
  auto update = w->actStatus->OnUpdate;
  w->actStatus->OnUpdate = [&, update](QObject* s) {
    ++updates;
    update(s);
  };
  w->actStatus->OnExecute = [&](QObject*) { ++runs; };
  // No loop is spun between installing the counter and the checks, so the single update belongs to
  // the click and not to an idle pass.
  QTest::mouseClick(w->StatusBar1->Panel(1), Qt::LeftButton);
  QCOMPARE(updates, 1);
  QCOMPARE(runs, 1);
  QTest::mouseClick(w->StatusBar1, Qt::RightButton);
  QCOMPARE(runs, 1);
}

namespace {

// Moves the pointer onto a control and asks for its tooltip, as resting the
// pointer there does.
void PointAtWithTooltip(QWidget* control) {
  const QPoint centre = control->rect().center();
  QCursor::setPos(control->mapToGlobal(centre));
  SpinEventLoop();
  // Sending the event by hand avoids waiting for Qt's tooltip delay; it carries the same point in
  // widget and screen coordinates.
  QHelpEvent help(QEvent::ToolTip, centre, control->mapToGlobal(centre));
  QApplication::sendEvent(control, &help);
}

}  // namespace

void ShellTest::hintsAndTooltipsOfToolButtons() {
  TWindow w;
  auto button = [&](TAction* a) {
    for (QToolButton* b : w->ToolBar1->findChildren<QToolButton*>())
      if (BoundAction(b) == a) return b;
    return static_cast<QToolButton*>(nullptr);
  };
  QToolButton* open = button(w->actFileOpen);
  QToolButton* fileNew = button(w->actFileNew);
  PointAtWithTooltip(open);
  QCOMPARE(w->StatusBar1->PanelText(0), QStringLiteral("Открыть"));
  QTRY_VERIFY(QToolTip::isVisible());
  QCOMPARE(QToolTip::text(), QStringLiteral("Открыть (Ctrl+O)"));
  QCursor::setPos(fileNew->mapToGlobal(fileNew->rect().center()));
  SpinEventLoop();
  QCOMPARE(w->StatusBar1->PanelText(0), QString());
  // actFileNew has an empty hint, so asking for its tooltip must take down the one still showing
  // for Open.
  QHelpEvent atNew(QEvent::ToolTip, fileNew->rect().center(),
                   fileNew->mapToGlobal(fileNew->rect().center()));
  QApplication::sendEvent(fileNew, &atNew);
  QTRY_VERIFY(!QToolTip::isVisible());
  // The tree view has no hint: pointing at it empties the hint line.
  QCursor::setPos(open->mapToGlobal(open->rect().center()));
  // Going back over Open fills the hint line again; otherwise it would already be empty and the
  // move to the tree would prove nothing.
  SpinEventLoop();
  QCursor::setPos(w->TreeView->mapToGlobal(w->TreeView->rect().center()));
  SpinEventLoop();
  QCOMPARE(w->StatusBar1->PanelText(0), QString());
}

namespace {

// Counts the events of one type that reach a widget.
class TEventCounter : public QObject {
 public:
  // The count is kept by reference, so the caller's variable has to outlive this object; in the
  // test, leaves is declared before counter and so is destroyed after it.
  TEventCounter(QObject* watched, QEvent::Type type, int& count) : m_type(type), m_count(count) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == m_type) ++m_count;
    return false;
  }

 private:
  QEvent::Type m_type;
  int& m_count;
};

}  // namespace

// From a tool button to a place where no control is: out of the window, or
// onto a bare part of the window. The button is left without the pointer
// entering any other control, and the hint line empties all the same.
void ShellTest::hintClearedWhereThereIsNoControl_data() {
  QTest::addColumn<QString>("place");
  // Rows carry only names, since the points depend on a window that does not exist yet. Each name
  // must match one in places, or the test stops at the end() check.
  for (const char* place :
       {"out of the window", "gap between tool buttons", "cool bar beside the tool bar",
        "empty end of the menu bar", "status bar"})
    QTest::newRow(place) << QString::fromLatin1(place);
}

void ShellTest::hintClearedWhereThereIsNoControl() {
  QFETCH(QString, place);
  TApplication::SetHint({});  // nothing left from an earlier window
  TWindow w;
  QToolButton* open = nullptr;
  for (QToolButton* b : w->ToolBar1->findChildren<QToolButton*>())
    if (BoundAction(b) == w->actFileOpen) open = b;
  QVERIFY(open != nullptr);
  QWidget* gap = w->ToolBar1->findChild<QWidget*>(QStringLiteral("separator"));
  QVERIFY(gap != nullptr);
  const QRect frame = w->frameGeometry();
  const QRect tools = w->ToolBar1->geometry();
  QLabel* panel1 = w->StatusBar1->Panel(1);
  struct TPlace {
    QString name;
    QPoint pos;         // global
    QWidget* expected;  // what is under the pointer there; null: nothing
  };
  const std::vector<TPlace> places{
      {"out of the window", QPoint(frame.right() + 40, frame.center().y()), nullptr},
      {"gap between tool buttons", gap->mapToGlobal(gap->rect().center()), gap},
      {"cool bar beside the tool bar",
       w->CoolBar1->mapToGlobal(QPoint(tools.right() + 40, tools.center().y())), w->CoolBar1},
      {"empty end of the menu bar",
       w->MainMenu1->mapToGlobal(QPoint(w->MainMenu1->width() - 20, w->MainMenu1->height() / 2)),
       w->MainMenu1},
      {"status bar", panel1->mapToGlobal(panel1->rect().center()), panel1},
  };
  const auto to =
      std::find_if(places.begin(), places.end(), [&](const TPlace& p) { return p.name == place; });
  QVERIFY(to != places.end());

  PointAtWithTooltip(open);
  QCOMPARE(w->StatusBar1->PanelText(0), QStringLiteral("Открыть"));
  QTRY_VERIFY(QToolTip::isVisible());
  int leaves = 0;
  TEventCounter counter(open, QEvent::Leave, leaves);
  QCursor::setPos(to->pos);
  SpinEventLoop();
  // Guards the setup: if a layout change put another control at that point, the hint might be
  // cleared by entering it and the case would no longer be tested.
  QCOMPARE(QApplication::widgetAt(to->pos), to->expected);
  QVERIFY(leaves > 0);  // the button was told the pointer left
  QCOMPARE(w->StatusBar1->PanelText(0), QString());
  QCOMPARE(TApplication::Hint(), QString());
  QTRY_VERIFY(!QToolTip::isVisible());
}

// Items highlighted with the keyboard in menus opened from the menu bar, as
// a user moves through them; disabled items too.
void ShellTest::hintsOfMenuItems() {
  TWindow w;
  struct TCase {
    int menu;
    QStringList items;  // every item, as "name: hint"
  };
  const std::vector<TCase> cases{
      {0,
       {"actFileNew: ", "actFileOpen: Открыть", "actFileSave: Сохранить",
        "actSaveAs: ", "actFilePrint: Печать дерева", "actExit: Выход"}},
      {3, {"actKarmola: ", "actAbout: О программе"}},
  };
  for (const TCase& c : cases) {
    QAction* top = w->MainMenu1->actions()[c.menu];
    w->MainMenu1->setActiveAction(top);
    QMenu* menu = top->menu();
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!w->actFileSave->Enabled());  // updated as the menu opened
    QStringList seen;
    // Down skips separators and wraps round at the end, so twice the item count, 12 presses for
    // File, reaches each item wherever the highlight starts. Repeats are dropped and both lists
    // sorted, as only the pairs matter.
    for (int i = 0; i < 2 * c.items.size(); ++i) {
      QTest::keyClick(menu, Qt::Key_Down);
      const QAction* item = menu->activeAction();
      QVERIFY(item != nullptr);
      const QString line = item->objectName() + QStringLiteral(": ") + w->StatusBar1->PanelText(0);
      if (!seen.contains(line)) seen << line;
    }
    seen.sort();
    QStringList expected = c.items;
    expected.sort();
    QCOMPARE(seen, expected);
    menu->close();
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(w->StatusBar1->PanelText(0), QString());
  }
}

void ShellTest::errorInHandlerReachesErrorBox() {
  TWindow w;
  w->actFileOpen->OnExecute = [](QObject*) { throw EOutlineError("Cannot open file C:\\x.txt"); };
  // The answer is queued beforehand so that the box needs no click. In the list of shown boxes the
  // text carries the prefix "error: " and gains a full stop at the end.
  TMessageBoxSeam::SetNextAnswer(mrOk);
  QTest::keyClick(w->TreeView, Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(TMessageBoxSeam::Shown(), QStringList({"error: Cannot open file C:\\x.txt."}));
  QVERIFY(w->isVisible());  // the program goes on
}

void ShellTest::closeGoesThroughCloseQuery() {
  TWindow w;
  w->FModified = true;
  // With unsaved changes close() asks one question; Cancel refuses the close event, so close()
  // returns false and the window stays.
  TMessageBoxSeam::SetNextAnswer(mrCancel);
  QVERIFY(!w->close());
  QCOMPARE(TMessageBoxSeam::Shown().size(), 1);
  QVERIFY(TMessageBoxSeam::Shown().front().startsWith(QStringLiteral("confirm: ")));
  QVERIFY(w->isVisible());
  // With the flag off the same call must succeed, and no further answer is queued for a question.
  w->FModified = false;
  QVERIFY(w->close());
}

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
