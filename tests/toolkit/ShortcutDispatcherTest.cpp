// Shortcut matching: the context menu first while the focus is in its
// control, then the main menu; the matched menu's actions are updated first;
// a match disabled by its update does nothing and swallows the key.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <stdexcept>

#include "toolkit/Action.h"
#include "toolkit/ActionLink.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ShortcutDispatcher.h"

namespace {

// A window with a "tree" that owns the context menu and an unrelated field.
// The context menu holds popRename (F2) and popDelete (Ctrl+Del); the main
// menu holds menuRename (F2), menuDelete (Ctrl+Del) and menuNew (Ctrl+N).
struct TFixture {
  QWidget window;
  QLineEdit* tree = nullptr;
  QLineEdit* other = nullptr;
  QMenuBar* menuBar = nullptr;
  QMenu* popup = nullptr;
  std::vector<std::unique_ptr<TAction>> actions;
  QStringList log;
  std::map<QString, bool> enabledByUpdate;
  TShortcutDispatcher* dispatcher = nullptr;

  TAction* Make(const char* name, std::uint16_t shortCut) {
    auto action = std::make_unique<TAction>(nullptr, QString::fromLatin1(name));
    action->ShortCut = shortCut;
    action->OnBeforeExecute = [this] { log << QStringLiteral("before"); };
    action->OnExecute = [this](QObject* s) {
      log << QStringLiteral("run ") + static_cast<TAction*>(s)->Name();
    };
    action->OnUpdate = [this](QObject* s) {
      auto* a = static_cast<TAction*>(s);
      log << QStringLiteral("update ") + a->Name();
      const auto it = enabledByUpdate.find(a->Name());
      a->SetEnabled(it == enabledByUpdate.end() || it->second);
    };
    actions.push_back(std::move(action));
    return actions.back().get();
  }

  TFixture() {
    auto* layout = new QVBoxLayout(&window);
    tree = new QLineEdit(&window);
    other = new QLineEdit(&window);
    layout->addWidget(tree);
    layout->addWidget(other);
    TAction* popRename = Make("popRename", 113);
    TAction* popDelete = Make("popDelete", scCtrl | 0x2E);
    TAction* menuRename = Make("menuRename", 113);
    TAction* menuDelete = Make("menuDelete", scCtrl | 0x2E);
    TAction* menuNew = Make("menuNew", scCtrl | 'N');
    TAction* fire = Make("listOnly", scAlt | 'Q');
    popup = new QMenu(&window);
    FillMenu(popup, {popRename, nullptr, popDelete}, {});
    menuBar = new QMenuBar(&window);
    FillMenu(menuBar->addMenu(QStringLiteral("&Файл")), {menuNew}, {});
    FillMenu(menuBar->addMenu(QStringLiteral("&Правка")), {menuRename, menuDelete}, {});
    dispatcher = new TShortcutDispatcher(&window);
    dispatcher->SetPopupMenu(popup, tree);
    dispatcher->SetMainMenu(menuBar);
    dispatcher->SetActions({popRename, popDelete, menuRename, menuDelete, menuNew, fire});
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
  }
};

}  // namespace

class ShortcutDispatcherTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TApplication::Initialize(*qobject_cast<QApplication*>(qApp)); }
  void matching_data();
  void matching();
  void disabledMatchSwallowsKey();
  void commandErrorReachesErrorBox();
};

void ShortcutDispatcherTest::matching_data() {
  QTest::addColumn<bool>("focusInTree");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QStringList>("log");
  const int ctrl = Qt::ControlModifier;
  QTest::newRow("F2 in the tree: context menu")
      << true << int(Qt::Key_F2) << 0
      << QStringList{"update popRename", "update popDelete", "before", "update popRename",
                     "run popRename"};
  QTest::newRow("F2 elsewhere: main menu")
      << false << int(Qt::Key_F2) << 0
      << QStringList{"update menuRename", "update menuDelete", "before", "update menuRename",
                     "run menuRename"};
  QTest::newRow("Ctrl+N in the tree: main menu, its own menu updated")
      << true << int(Qt::Key_N) << ctrl
      << QStringList{"update menuNew", "before", "update menuNew", "run menuNew"};
  QTest::newRow("in no menu: the action list")
      << false << int(Qt::Key_Q) << int(Qt::AltModifier)
      << QStringList{"before", "update listOnly", "run listOnly"};
  QTest::newRow("no shortcut") << true << int(Qt::Key_F5) << 0 << QStringList{};
}

void ShortcutDispatcherTest::matching() {
  QFETCH(bool, focusInTree);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QStringList, log);
  TFixture f;
  QLineEdit* target = focusInTree ? f.tree : f.other;
  target->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), target);
  QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(f.log, log);
}

void ShortcutDispatcherTest::disabledMatchSwallowsKey() {
  TFixture f;
  f.enabledByUpdate[QStringLiteral("popDelete")] = false;
  f.tree->setText(QStringLiteral("abc def"));
  f.tree->setCursorPosition(0);
  f.tree->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), f.tree);
  QTest::keyClick(f.tree, Qt::Key_Delete, Qt::ControlModifier);
  // Only the context menu's update ran: no command, not the main menu's
  // Delete, and the editor did not delete a word either.
  QCOMPARE(f.log, QStringList({"update popRename", "update popDelete"}));
  QCOMPARE(f.tree->text(), QStringLiteral("abc def"));
  // The next update enables it again and the key works.
  f.enabledByUpdate[QStringLiteral("popDelete")] = true;
  f.log.clear();
  QTest::keyClick(f.tree, Qt::Key_Delete, Qt::ControlModifier);
  QVERIFY(f.log.contains(QStringLiteral("run popDelete")));
}

void ShortcutDispatcherTest::commandErrorReachesErrorBox() {
  TFixture f;
  f.actions[4]->OnExecute = [](QObject*) { throw std::runtime_error("Cannot open file x"); };
  TMessageBoxSeam::Clear();
  TMessageBoxSeam::SetNextAnswer(mrOk);
  f.other->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), f.other);
  QTest::keyClick(f.other, Qt::Key_N, Qt::ControlModifier);
  QCOMPARE(TMessageBoxSeam::Shown(), QStringList({"error: Cannot open file x."}));
  // The program goes on: the next key still runs a command.
  f.log.clear();
  QTest::keyClick(f.other, Qt::Key_F2);
  QVERIFY(f.log.contains(QStringLiteral("run menuRename")));
}

QTEST_MAIN(ShortcutDispatcherTest)
#include "ShortcutDispatcherTest.moc"
