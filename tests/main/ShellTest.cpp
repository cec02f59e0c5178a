// The main window as the shell builds it: the command table against its
// menus and tool bar, the idle pass on the real window, the caption and the
// modified indicator, shortcuts while a node is edited in place, hints, the
// status bar click and the close query's wiring.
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
#include <memory>
#include <stdexcept>

#include "main/frmMain.h"
#include "toolkit/Action.h"
#include "toolkit/ActionLink.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/StatusBar.h"
#include "toolkit/TreeView.h"

namespace {

void SpinEventLoop(int ms = 40) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A menu written as one line: items as "caption\tshortcut", "-" for a
// separator, each followed by "*" when it shows an image.
QString MenuText(const QMenu* menu) {
  QStringList items;
  for (const QAction* item : menu->actions())
    items << (item->isSeparator()
                  ? QStringLiteral("-")
                  : item->text() + (item->icon().isNull() ? QString() : QStringLiteral("*")));
  return items.join(u'|');
}

TAction* Action(TfrmMain& w, const QString& name) {
  for (TAction* a : w.ActionList1)
    if (a->Name() == name) return a;
  return nullptr;
}

// Logs the name of every action whose update handler runs.
void LogUpdates(TfrmMain& w, QStringList& log) {
  for (TAction* a : w.ActionList1) {
    if (!a->OnUpdate) continue;
    a->OnUpdate = [a, real = a->OnUpdate, &log](QObject* sender) {
      log << a->Name();
      real(sender);
    };
  }
}

const QStringList kIdleOrder{"actStatus",     "actFileNew",  "actFileOpen",   "actFileSave",
                             "actFilePrint",  "actNewNode",  "actNewSubnode", "actRename",
                             "actDeleteNode", "actExpand",   "actCollapse",   "actNodeUp",
                             "actNodeDown",   "actNodeLeft", "actNodeRight"};

// The names of the updates, keeping those that have an update handler.
QStringList WithUpdateHandler(TfrmMain& w, const QStringList& names) {
  QStringList kept;
  for (const QString& n : names)
    if (Action(w, n)->OnUpdate) kept << n;
  return kept;
}

struct TWindow {
  std::unique_ptr<TfrmMain> w;
  TWindow() : w(std::make_unique<TfrmMain>()) {
    frmMain = w.get();
    w->show();
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w.get());
  }
  ~TWindow() {
    w->FModified = false;  // leave without a save prompt
  }
  TfrmMain* operator->() const { return w.get(); }
  TfrmMain& operator*() const { return *w; }
};

}  // namespace

class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { TMessageBoxSeam::Clear(); }
  void commandTableRows();
  void mainMenuAndContextMenu();
  void toolBarButtonsAndSeparators();
  void windowAndStatusBar();
  void startsAsDefaultDocument();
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
  void hintsOfMenuItems();
  void errorInHandlerReachesErrorBox();
  void closeGoesThroughCloseQuery();
};

void ShellTest::initTestCase() {
  TApplication::Initialize(*qobject_cast<QApplication*>(qApp));
  TApplication::SetTitle(QStringLiteral("Karmola"));
}

void ShellTest::commandTableRows() {
  TWindow w;
  struct TRow {
    const char* name;
    const char* category;
    const char* caption;
    const char* hint;
    int image;
    int shortCut;
    bool hasUpdate;
  };
  // clang-format off
  const std::vector<TRow> rows{
    {"actNewNode", "Правка", "Новый узел", "Новый узел", 4, 122, false},
    {"actFileNew", "Файл", "Новый", "", 0, 16462, true},
    {"actNewSubnode", "Правка", "Новый подузел", "Новый подузел", 5, 123, false},
    {"actRename", "Правка", "Переименовать", "Переименовать", 6, 113, true},
    {"actFileOpen", "Файл", "Открыть", "Открыть", 1, 16463, false},
    {"actFileSave", "Файл", "Сохранить", "Сохранить", 2, 16467, true},
    {"actDeleteNode", "Правка", "Удалить", "Удалить", 7, 16430, true},
    {"actNodeUp", "Правка", "Вверх", "Переместить вверх", 8, 0, true},
    {"actNodeDown", "Правка", "Вниз", "Переместить вниз", 9, 0, true},
    {"actFont", "Вид", "Шрифт...", "Шрифт", -1, 0, false},
    {"actExpand", "Вид", "Раскрыть узел полностью", "Раскрыть узел полностью", 12, 0, true},
    {"actCollapse", "Вид", "Свернуть узел полностью", "Свернуть узел полностью", 13, 0, true},
    {"actNodeLeft", "Правка", "На уровень вверх", "На уровень вверх", 10, 0, true},
    {"actNodeRight", "Правка", "На уровень вниз", "На уровень вниз", 11, 0, true},
    {"actAbout", "?", "О программе...", "О программе", -1, 0, false},
    {"actBackground", "Вид", "Фон...", "Установка цвета фона", -1, 0, false},
    {"actFilePrint", "Файл", "Печать...", "Печать дерева", 3, 16464, true},
    {"actExit", "Файл", "Выход", "Выход", -1, 32856, false},
    {"actSaveAs", "Файл", "Сохранить как...", "", -1, 0, true},
    {"actStatus", "Фон", "", "", -1, 0, true},
    {"actKarmola", "?", "Karmola", "", -1, 0, false},
  };
  // clang-format on
  QCOMPARE(w->ActionList1.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TAction* a = w->ActionList1[i];
    const TRow& r = rows[i];
    QCOMPARE(a->Name(), QString::fromUtf8(r.name));
    QCOMPARE(a->Category, QString::fromUtf8(r.category));
    QCOMPARE(a->Caption, QString::fromUtf8(r.caption));
    QCOMPARE(a->Hint, QString::fromUtf8(r.hint));
    QCOMPARE(a->ImageIndex, r.image);
    QCOMPARE(int(a->ShortCut), r.shortCut);
    QVERIFY2(bool(a->OnExecute), r.name);
    QCOMPARE(bool(a->OnUpdate), r.hasUpdate);
  }
  // The named members are the table's actions.
  QCOMPARE(w->actNewNode, w->ActionList1.front());
  QCOMPARE(w->actKarmola, w->ActionList1.back());
  QCOMPARE(w->actSaveAs->Name(), QStringLiteral("actSaveAs"));
}

void ShellTest::mainMenuAndContextMenu() {
  TWindow w;
  const QList<QAction*> top = w->MainMenu1->actions();
  QCOMPARE(top.size(), 4);
  const QStringList titles{"&Файл", "&Правка", "&Вид", "&?"};
  const QStringList menus{
      "Новый\tCtrl+N*|Открыть\tCtrl+O*|Сохранить\tCtrl+S*|Сохранить "
      "как...|-|Печать...\tCtrl+P*|-|Выход\tAlt+X",
      "Новый узел\tF11*|Новый "
      "подузел\tF12*|Переименовать\tF2*|Удалить\tCtrl+Del*|-|Вверх*|Вниз*|На уровень "
      "вверх*|На уровень вниз*",
      "Раскрыть узел полностью*|Свернуть узел полностью*|-|Шрифт...|Фон...",
      "Karmola|-|О программе...",
  };
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(top[i]->text(), titles[i]);
    QCOMPARE(MenuText(top[i]->menu()), menus[i]);
  }
  QCOMPARE(
      MenuText(w->PopupMenu1),
      QStringLiteral(
          "Новый узел\tF11*|Новый подузел\tF12*|Переименовать\tF2*|Удалить\tCtrl+Del*|-|Вверх*|"
          "Вниз*|На уровень вверх*|На уровень вниз*"));
  QCOMPARE(w->TreeView->PopupMenu(), w->PopupMenu1);
  // actStatus is in no menu and on no button.
  for (const QAction* t : top)
    for (const TAction* a : MenuActions(t->menu())) QVERIFY(a != w->actStatus);
}

void ShellTest::toolBarButtonsAndSeparators() {
  TWindow w;
  struct TEntry {
    const char* action;  // nullptr for a separator
    int left;
  };
  const std::vector<TEntry> entries{
      {"actFileNew", 0},    {"actFileOpen", 23},    {"actFileSave", 46}, {nullptr, 69},
      {"actFilePrint", 77}, {nullptr, 100},         {"actNewNode", 108}, {"actNewSubnode", 131},
      {"actRename", 154},   {"actDeleteNode", 177}, {nullptr, 200},      {"actExpand", 208},
      {"actCollapse", 231}, {nullptr, 254},         {"actNodeUp", 262},  {"actNodeDown", 285},
      {"actNodeLeft", 308}, {"actNodeRight", 331}};
  QList<QWidget*> children;
  for (QAction* a : w->ToolBar1->actions()) children << w->ToolBar1->widgetForAction(a);
  QCOMPARE(children.size(), qsizetype(entries.size()));
  const int origin = children.front()->x();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QWidget* child = children[qsizetype(i)];
    QCOMPARE(child->x() - origin, entries[i].left);
    auto* button = qobject_cast<QToolButton*>(child);
    if (entries[i].action == nullptr) {
      QVERIFY(button == nullptr);
      QCOMPARE(child->width(), 8);
      continue;
    }
    QVERIFY(button != nullptr);
    TAction* action = BoundAction(button);
    QVERIFY(action != nullptr);
    QCOMPARE(action->Name(), QString::fromLatin1(entries[i].action));
    QCOMPARE(button->size(), QSize(23, 22));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(!button->icon().isNull());
    QVERIFY(button->autoRaise());
  }
  QCOMPARE(children.back()->geometry().right() - origin + 1, 354);
}

void ShellTest::windowAndStatusBar() {
  TWindow w;
  QCOMPARE(w->size(), QSize(536, 348));
  QVERIFY(!w->windowIcon().isNull());
  QCOMPARE(w->ImageList1.size(), std::size_t(14));
  QCOMPARE(w->ImageList2.size(), std::size_t(3));
  QCOMPARE(w->StatusBar1->Panel(0)->width(), 350);
  QVERIFY(w->StatusBar1->isSizeGripEnabled());
  QCOMPARE(w->TreeView->indentation(), 19);
  // The last panel stretches to the grip.
  const int before = w->StatusBar1->Panel(1)->width();
  w->resize(800, 348);
  QTRY_COMPARE(w->StatusBar1->Panel(1)->width(), before + (800 - 536));
  QCOMPARE(w->StatusBar1->Panel(0)->width(), 350);
}

void ShellTest::startsAsDefaultDocument() {
  TWindow w;
  QCOMPARE(w->windowTitle(), QStringLiteral("Karmola-[БезИмени.txt]"));
  QCOMPARE(w->FBaseCaption, QStringLiteral("Karmola"));
  QCOMPARE(w->FFileName, QStringLiteral("БезИмени.txt"));
  QVERIFY(!w->FModified);
  SpinEventLoop();
  QCOMPARE(w->StatusBar1->PanelText(1), QString());
  w->FModified = true;
  w->SetFileName(QStringLiteral("/home/u/plan.txt"));
  QCOMPARE(w->windowTitle(), QStringLiteral("Karmola-[/home/u/plan.txt]"));
  QVERIFY(w->FModified);  // SetFileName leaves the flag alone
  QCOMPARE(w->FBaseCaption, QStringLiteral("Karmola"));
}

void ShellTest::everyCommandEnabledUntilFirstIdlePass() {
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
  const QStringList pass = WithUpdateHandler(*w, kIdleOrder);
  QVERIFY(!log.isEmpty());
  QCOMPARE(log.size() % pass.size(), 0);
  for (qsizetype i = 0; i < log.size(); i += pass.size()) QCOMPARE(log.mid(i, pass.size()), pass);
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
  QCOMPARE(log, QStringList({"actFileNew", "actFileSave", "actSaveAs", "actFilePrint"}));
  file->close();
}

void ShellTest::noUpdatesWhileMessageBoxIsOpen() {
  TWindow w;
  QStringList log;
  LogUpdates(*w, log);
  QStringList duringBox;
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
    a->OnExecute = [a, &ran](QObject*) { ran << a->Name(); };
    if (a->OnUpdate) a->OnUpdate = [](QObject* s) { static_cast<TAction*>(s)->SetEnabled(true); };
  }
  TTreeNode* node = w->TreeView->Items().Add(nullptr, "old");
  w->TreeView->setFocus();
  w->TreeView->EditText(node);
  QVERIFY(w->TreeView->IsEditing());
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
  w->actDeleteNode->OnUpdate = [](QObject* s) { static_cast<TAction*>(s)->SetEnabled(false); };
  w->actDeleteNode->OnExecute = [&](QObject*) { ran = true; };
  TTreeNode* node = w->TreeView->Items().Add(nullptr, "one two");
  w->TreeView->setFocus();
  w->TreeView->EditText(node);
  QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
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
  auto update = w->actStatus->OnUpdate;
  w->actStatus->OnUpdate = [&, update](QObject* s) {
    ++updates;
    update(s);
  };
  w->actStatus->OnExecute = [&](QObject*) { ++runs; };
  QTest::mouseClick(w->StatusBar1->Panel(1), Qt::LeftButton);
  QCOMPARE(updates, 1);
  QCOMPARE(runs, 1);
  QTest::mouseClick(w->StatusBar1, Qt::RightButton);
  QCOMPARE(runs, 1);
}

void ShellTest::hintsAndTooltipsOfToolButtons() {
  TWindow w;
  auto button = [&](TAction* a) {
    for (QToolButton* b : w->ToolBar1->findChildren<QToolButton*>())
      if (BoundAction(b) == a) return b;
    return static_cast<QToolButton*>(nullptr);
  };
  QToolButton* open = button(w->actFileOpen);
  QToolButton* fileNew = button(w->actFileNew);
  QCursor::setPos(open->mapToGlobal(open->rect().center()));
  SpinEventLoop();
  QCOMPARE(w->StatusBar1->PanelText(0), QStringLiteral("Открыть"));
  QHelpEvent atOpen(QEvent::ToolTip, open->rect().center(),
                    open->mapToGlobal(open->rect().center()));
  QApplication::sendEvent(open, &atOpen);
  QTRY_VERIFY(QToolTip::isVisible());
  QCOMPARE(QToolTip::text(), QStringLiteral("Открыть (Ctrl+O)"));
  QCursor::setPos(fileNew->mapToGlobal(fileNew->rect().center()));
  SpinEventLoop();
  QCOMPARE(w->StatusBar1->PanelText(0), QString());
  QHelpEvent atNew(QEvent::ToolTip, fileNew->rect().center(),
                   fileNew->mapToGlobal(fileNew->rect().center()));
  QApplication::sendEvent(fileNew, &atNew);
  QTRY_VERIFY(!QToolTip::isVisible());
  // The tree view has no hint: pointing at it empties the hint line.
  QCursor::setPos(open->mapToGlobal(open->rect().center()));
  SpinEventLoop();
  QCursor::setPos(w->TreeView->mapToGlobal(w->TreeView->rect().center()));
  SpinEventLoop();
  QCOMPARE(w->StatusBar1->PanelText(0), QString());
}

void ShellTest::hintsOfMenuItems() {
  TWindow w;
  QMenu* file = w->MainMenu1->actions()[0]->menu();
  QMenu* help = w->MainMenu1->actions()[3]->menu();
  auto item = [](QMenu* menu, const QString& name) {
    for (QAction* a : menu->actions())
      if (a->objectName() == name) return a;
    return static_cast<QAction*>(nullptr);
  };
  file->popup(w->mapToGlobal(QPoint(0, 0)));
  item(file, QStringLiteral("actFileOpen"))->hover();
  QCOMPARE(w->StatusBar1->PanelText(0), QStringLiteral("Открыть"));
  item(file, QStringLiteral("actSaveAs"))->hover();  // no hint
  QCOMPARE(w->StatusBar1->PanelText(0), QString());
  item(file, QStringLiteral("actFilePrint"))->hover();
  QCOMPARE(w->StatusBar1->PanelText(0), QStringLiteral("Печать дерева"));
  file->close();
  QCOMPARE(w->StatusBar1->PanelText(0), QString());
  help->popup(w->mapToGlobal(QPoint(0, 0)));
  item(help, QStringLiteral("actAbout"))->hover();
  QCOMPARE(w->StatusBar1->PanelText(0), QStringLiteral("О программе"));
  item(help, QStringLiteral("actKarmola"))->hover();  // no hint
  QCOMPARE(w->StatusBar1->PanelText(0), QString());
  help->close();
}

void ShellTest::errorInHandlerReachesErrorBox() {
  TWindow w;
  w->actFileOpen->OnExecute = [](QObject*) { throw EOutlineError("Cannot open file C:\\x.txt"); };
  TMessageBoxSeam::SetNextAnswer(mrOk);
  QTest::keyClick(w->TreeView, Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(TMessageBoxSeam::Shown(), QStringList({"error: Cannot open file C:\\x.txt."}));
  QVERIFY(w->isVisible());  // the program goes on
}

void ShellTest::closeGoesThroughCloseQuery() {
  TWindow w;
  w->FModified = true;
  TMessageBoxSeam::SetNextAnswer(mrCancel);
  QVERIFY(!w->close());
  QCOMPARE(TMessageBoxSeam::Shown().size(), 1);
  QVERIFY(TMessageBoxSeam::Shown().front().startsWith(QStringLiteral("confirm: ")));
  QVERIFY(w->isVisible());
  w->FModified = false;
  QVERIFY(w->close());
}

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
