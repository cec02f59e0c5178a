// An action's Execute and Update, its enabled state reaching bound controls,
// what a screen reader reads of its menu items and tool buttons, and the
// stored key codes of shortcuts.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "toolkit/Action.h"
#include "toolkit/ActionLink.h"

// Exercises TAction by itself and through the controls bound to it, a QMenu filled by FillMenu and
// a QToolButton made by NewToolButton. The tests that need an action build their own on the stack
// and hang lambdas on its handlers to count or list the calls, so they share no action state.
// Slots ending in _data run before their namesake and supply rows, which QFETCH reads by column
// name; a renamed column has to be renamed in both. The shortcut tests need no action and call the
// conversion functions directly. Only the last test uses file-level state, the g_told list that
// RecordNameChange fills.
class ActionTest : public QObject {
  Q_OBJECT

 private slots:
  void executeUpdatesFirstAndRunsOnlyWhenEnabled_data();
  void executeUpdatesFirstAndRunsOnlyWhenEnabled();
  void enabledReachesMenuItemsAndButtons();
  void disabledButtonIgnoresClicks();
  void readerGetsCaptionAndHint_data();
  void readerGetsCaptionAndHint();
  void readerIsToldOfNewNames();
  void shortCutText_data();
  void shortCutText();
  void shortCutFromKeyEvent_data();
  void shortCutFromKeyEvent();
  void shortCutKeySequence();
};

// The four rows pair the state before Execute with what the update handler makes of it. With no
// handler startEnabled alone decides, and updateEnables is not used. With one the handler has the
// last word: in the third row the action starts disabled, the update enables it, and the command
// is expected to run.
void ActionTest::executeUpdatesFirstAndRunsOnlyWhenEnabled_data() {
  QTest::addColumn<bool>("hasUpdate");
  QTest::addColumn<bool>("updateEnables");
  QTest::addColumn<bool>("startEnabled");
  QTest::addColumn<bool>("expectRan");
  QTest::newRow("no update handler, enabled") << false << false << true << true;
  QTest::newRow("no update handler, left disabled") << false << false << false << false;
  QTest::newRow("update enables a disabled action") << true << true << false << true;
  QTest::newRow("update disables an enabled action") << true << false << true << false;
}

void ActionTest::executeUpdatesFirstAndRunsOnlyWhenEnabled() {
  QFETCH(bool, hasUpdate);
  QFETCH(bool, updateEnables);
  QFETCH(bool, startEnabled);
  QFETCH(bool, expectRan);
  TAction action(nullptr, QStringLiteral("actTest"));
  QVERIFY(action.Enabled());  // every action starts enabled
  action.SetEnabled(startEnabled);
  QStringList calls;
  QObject* sender = nullptr;
  // This handler is expected in every row, also where the command does not run, so it must be
  // called before the enabled state is judged.
  action.OnBeforeExecute = [&] { calls << QStringLiteral("before"); };
  action.OnExecute = [&](QObject* s) {
    calls << QStringLiteral("execute");
    sender = s;
  };
  // OnUpdate stays unset in the rows without a handler, so that Execute is also tried with an
  // empty one.
  if (hasUpdate)
    action.OnUpdate = [&](QObject* s) {
      calls << QStringLiteral("update");
      static_cast<TAction*>(s)->SetEnabled(updateEnables);
    };
  // Execute returns whether the command ran, not merely whether it was called.
  QCOMPARE(action.Execute(), expectRan);
  // The expected list is built in the order required: before, update, execute. Comparing whole
  // lists catches a wrong order and a repeated call as well as a missing one. For "update disables
  // an enabled action" it is before, update and nothing more.
  QStringList expected{QStringLiteral("before")};
  if (hasUpdate) expected << QStringLiteral("update");
  if (expectRan) expected << QStringLiteral("execute");
  QCOMPARE(calls, expected);
  // The handler gets the action itself as its sender; where nothing ran, sender is still null and
  // is not compared.
  if (expectRan) QCOMPARE(sender, &action);
}

void ActionTest::enabledReachesMenuItemsAndButtons() {
  // Declared ahead of the menu and the parent widget, the action is destroyed after them and so
  // outlives the controls bound to it.
  TAction action(nullptr, QStringLiteral("actTest"));
  action.SetCaption(QStringLiteral("Открыть"));
  action.ShortCut = scCtrl | 'O';
  QMenu menu;
  // A null entry becomes a separator. The same action is listed twice to show that one action can
  // drive several items, at indexes 0 and 2.
  FillMenu(&menu, {&action, nullptr, &action}, {});
  QWidget parent;
  QToolButton* button = NewToolButton(&parent, &action, {});
  QCOMPARE(menu.actions().size(), 3);
  QVERIFY(menu.actions()[1]->isSeparator());
  QCOMPARE(menu.actions()[0]->text(), QStringLiteral("Открыть\tCtrl+O"));

  int changes = 0;
  connect(&action, &TAction::EnabledChanged, this, [&] { ++changes; });
  action.SetEnabled(true);  // the value it has: nothing happens
  QCOMPARE(changes, 0);
  action.SetEnabled(false);
  QCOMPARE(changes, 1);
  QVERIFY(!menu.actions()[0]->isEnabled());
  QVERIFY(!menu.actions()[2]->isEnabled());
  QVERIFY(!button->isEnabled());
  action.SetEnabled(true);
  QVERIFY(menu.actions()[0]->isEnabled());
  QVERIFY(button->isEnabled());
}

// Clicks a real button once enabled and once disabled, counting updates as well as runs. Execute
// updates before it looks at the enabled state, so a click that got as far as Execute would raise
// updates to 2 even if the command were then refused.
void ActionTest::disabledButtonIgnoresClicks() {
  TAction action(nullptr, QStringLiteral("actTest"));
  int runs = 0;
  int updates = 0;
  action.OnExecute = [&](QObject*) { ++runs; };
  action.OnUpdate = [&](QObject*) { ++updates; };  // leaves Enabled alone
  QWidget parent;
  QToolButton* button = NewToolButton(&parent, &action, {});
  // mouseClick aims at the middle of the widget when given no position, so the button gets a
  // definite size before its parent is shown.
  button->resize(23, 22);
  parent.show();
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(runs, 1);
  QCOMPARE(updates, 1);
  action.SetEnabled(false);
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(updates, 1);  // the click never reached the command
  QCOMPARE(runs, 1);
}

// A code is a key number in the low byte with modifier bits above it: 0x2000 Shift, 0x4000 Ctrl,
// 0x8000 Alt. So 16462 is 0x4000 + 78, Ctrl with 'N', and 32856 is 0x8000 + 88, Alt with 'X'. Code
// 0 means no shortcut and gives an empty text.
void ActionTest::shortCutText_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("text");
  QTest::newRow("none") << 0 << QString();
  QTest::newRow("F2") << 113 << QStringLiteral("F2");
  QTest::newRow("F11") << 122 << QStringLiteral("F11");
  QTest::newRow("F12") << 123 << QStringLiteral("F12");
  QTest::newRow("F24") << 0x87 << QStringLiteral("F24");
  QTest::newRow("Ctrl+N") << 16462 << QStringLiteral("Ctrl+N");
  QTest::newRow("Ctrl+O") << 16463 << QStringLiteral("Ctrl+O");
  QTest::newRow("Ctrl+Del") << 16430 << QStringLiteral("Ctrl+Del");
  QTest::newRow("Alt+X") << 32856 << QStringLiteral("Alt+X");
  QTest::newRow("digit") << int('7') << QStringLiteral("7");
  // With all three bits set the names come in a fixed order, Shift, Ctrl, Alt, then the key.
  QTest::newRow("modifier order") << (0x2000 | 0x4000 | 0x8000 | 'A')
                                  << QStringLiteral("Shift+Ctrl+Alt+A");
}

void ActionTest::shortCutText() {
  QFETCH(int, code);
  QFETCH(QString, text);
  QCOMPARE(ShortCutToText(static_cast<std::uint16_t>(code)), text);
}

void ActionTest::shortCutFromKeyEvent_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<quint32>("scanCode");
  QTest::addColumn<int>("code");
  QTest::newRow("F11") << int(Qt::Key_F11) << 0 << 0u << 122;
  QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << 0u << 16467;
  QTest::newRow("Ctrl+Del") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 0u << 16430;
  QTest::newRow("Alt+X") << int(Qt::Key_X) << int(Qt::AltModifier) << 0u << 32856;
  // Modifiers are added to function keys too: the expected code is 0x2000 + 113.
  QTest::newRow("Shift+F2") << int(Qt::Key_F2) << int(Qt::ShiftModifier) << 0u << (0x2000 | 113);
  // Ctrl with the Cyrillic letter on the S key (X11 key code 39).
  QTest::newRow("Ctrl+Ы is Ctrl+S") << 0x042B << int(Qt::ControlModifier) << 39u << 16467;
  // As the xcb platform delivers them with only the Russian layout loaded:
  // the Cyrillic letter as the key, the X11 key code of the physical key.
  const int shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
  QTest::newRow("Shift+Ctrl+Ы is Shift+Ctrl+S") << 0x042B << shiftCtrl << 39u << (0x6000 | 'S');
  QTest::newRow("Ctrl+Щ is Ctrl+O") << 0x0429 << int(Qt::ControlModifier) << 32u << (0x4000 | 'O');
  QTest::newRow("Alt+Ч is Alt+X") << 0x0427 << int(Qt::AltModifier) << 53u << (0x8000 | 'X');
  // The first and last key of each letter row, and the keys just past them,
  // which hold no Latin letter on a QWERTY keyboard ([ ; ` ,).
  QTest::newRow("Й is Q") << 0x0419 << int(Qt::ControlModifier) << 24u << (0x4000 | 'Q');
  QTest::newRow("З is P") << 0x0417 << int(Qt::ControlModifier) << 33u << (0x4000 | 'P');
  // Key code 34 is one past P's 33. The result is 0 although Ctrl is held: a key that cannot be
  // resolved must not leave a code made of the modifier bit alone.
  QTest::newRow("Х is no letter") << 0x0425 << int(Qt::ControlModifier) << 34u << 0;
  QTest::newRow("Ф is A") << 0x0424 << int(Qt::ControlModifier) << 38u << (0x4000 | 'A');
  QTest::newRow("Д is L") << 0x0414 << int(Qt::ControlModifier) << 46u << (0x4000 | 'L');
  QTest::newRow("Ж is no letter") << 0x0416 << int(Qt::ControlModifier) << 47u << 0;
  QTest::newRow("Ё is no letter") << 0x0401 << int(Qt::ControlModifier) << 49u << 0;
  QTest::newRow("Я is Z") << 0x042F << int(Qt::ControlModifier) << 52u << (0x4000 | 'Z');
  QTest::newRow("Ь is M") << 0x042C << int(Qt::ControlModifier) << 58u << (0x4000 | 'M');
  QTest::newRow("Б is no letter") << 0x0411 << int(Qt::ControlModifier) << 59u << 0;
  // A Latin key is taken as it is, whatever its key code says.
  QTest::newRow("Latin key wins") << int(Qt::Key_S) << int(Qt::ControlModifier) << 32u << 16467;
  QTest::newRow("a key without a code") << int(Qt::Key_Menu) << 0 << 0u << 0;
}

void ActionTest::shortCutFromKeyEvent() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(quint32, scanCode);
  QFETCH(int, code);
  // The scan code goes in as the event's native scan code, which is where the physical key is
  // found when the key itself is a Cyrillic letter.
  const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, 0, 0);
  QCOMPARE(int(ShortCutFromKeyEvent(event)), code);
}

void ActionTest::shortCutKeySequence() {
  QCOMPARE(ShortCutToKeySequence(16463), QKeySequence(QStringLiteral("Ctrl+O")));
  QCOMPARE(ShortCutToKeySequence(16430), QKeySequence(QStringLiteral("Ctrl+Del")));
  QCOMPARE(ShortCutToKeySequence(32856), QKeySequence(QStringLiteral("Alt+X")));
  QVERIFY(ShortCutToKeySequence(0).isEmpty());
}

namespace {

// The objects a reader was told have a new name or description.
QList<QPair<QObject*, QAccessible::Event>> g_told;

void RecordNameChange(QAccessibleEvent* event) {
  if (event->type() == QAccessible::NameChanged || event->type() == QAccessible::DescriptionChanged)
    g_told.append({event->object(), event->type()});
}

}  // namespace

// The item's name keeps a trailing ellipsis and the button's drops it, whether written as three
// dots or as one character; dots inside a caption stay in both. A single & marks a mnemonic and
// vanishes, while && is read as one &. Each caption and hint must differ from the ones the test
// sets first, or its count of two text changes would not hold.
void ActionTest::readerGetsCaptionAndHint_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("hint");
  QTest::addColumn<int>("shortCut");
  QTest::addColumn<QString>("itemName");
  QTest::addColumn<QString>("buttonName");
  // clang-format off
  QTest::newRow("plain, with a shortcut")
      << "Открыть" << "Открыть файл" << (scCtrl | 'O') << "Открыть" << "Открыть";
  QTest::newRow("a window to come")
      << "Печать..." << "Печать дерева" << (scCtrl | 'P') << "Печать..." << "Печать";
  QTest::newRow("the ellipsis character")
      << "Фон…" << "" << 0 << "Фон…" << "Фон";
  QTest::newRow("a mnemonic")
      << "&Сохранить как..." << "" << 0 << "Сохранить как..." << "Сохранить как";
  QTest::newRow("an ampersand itself")
      << "Печать && просмотр" << "Печать" << 0 << "Печать & просмотр" << "Печать & просмотр";
  QTest::newRow("dots inside")
      << "Вверх...вниз" << "" << 0 << "Вверх...вниз" << "Вверх...вниз";
  // clang-format on
}

// The names follow the action: the controls are made first, under another
// caption and hint, which are then changed.
void ActionTest::readerGetsCaptionAndHint() {
  QFETCH(QString, caption);
  QFETCH(QString, hint);
  QFETCH(int, shortCut);
  QFETCH(QString, itemName);
  QFETCH(QString, buttonName);
  TAction action(nullptr, QStringLiteral("actTest"));
  action.SetCaption(QStringLiteral("Прежний"));
  action.SetHint(QStringLiteral("Прежняя подсказка"));
  action.ShortCut = static_cast<std::uint16_t>(shortCut);
  QMenu menu;
  // The leading separator puts the action at index 1, both in menu.actions() and among the
  // accessible children, so separators must count as children.
  FillMenu(&menu, {nullptr, &action}, {});
  QWidget parent;
  QToolButton* button = NewToolButton(&parent, &action, {});

  int textChanges = 0;
  connect(&action, &TAction::TextChanged, this, [&] { ++textChanges; });
  action.SetCaption(caption);
  action.SetHint(hint);
  action.SetHint(hint);  // the same again: no change
  // One change for the caption and one for the first SetHint. An empty hint counts as well, since
  // it replaces the earlier text.
  QCOMPARE(textChanges, 2);

  QAccessibleInterface* buttonIface = QAccessible::queryAccessibleInterface(button);
  QVERIFY(buttonIface != nullptr);
  QCOMPARE(buttonIface->role(), QAccessible::Button);
  QCOMPARE(buttonIface->text(QAccessible::Name), buttonName);
  QCOMPARE(buttonIface->text(QAccessible::Description), hint);

  // The menu shows the shortcut after a tab; the reader gets it apart.
  const QString shortCutText = action.ShortCutText();
  // The menu's own text is the raw caption, with & and dots untouched; only the names given to the
  // reader are cleaned.
  QCOMPARE(menu.actions()[1]->text(),
           shortCutText.isEmpty() ? caption : caption + u'\t' + shortCutText);
  QAccessibleInterface* menuIface = QAccessible::queryAccessibleInterface(&menu);
  QVERIFY(menuIface != nullptr);
  QCOMPARE(menuIface->childCount(), 2);
  QAccessibleInterface* item = menuIface->child(1);
  QVERIFY(item != nullptr);
  QCOMPARE(item->role(), QAccessible::MenuItem);
  // The item's interface stands for the QAction itself, the same object that
  // readerIsToldOfNewNames expects in the change events.
  QCOMPARE(item->object(), menu.actions()[1]);
  QCOMPARE(item->parent(), menuIface);
  QCOMPARE(item->text(QAccessible::Name), itemName);
  QCOMPARE(item->text(QAccessible::Description), hint);
  QAccessibleActionInterface* press = item->actionInterface();
  QVERIFY(press != nullptr);
  QCOMPARE(press->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
           shortCutText.isEmpty() ? QStringList() : QStringList{shortCutText});
  QCOMPARE(menuIface->child(0)->role(), QAccessible::Separator);

  // Pressing the item over the bridge runs the command; not while disabled.
  int runs = 0;
  action.OnExecute = [&](QObject*) { ++runs; };
  press->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(runs, 1);
  action.SetEnabled(false);
  // The interface fetched before the change is asked again, so it must read the state live.
  QVERIFY(item->state().disabled);
  press->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(runs, 1);
}

// A reader that has read a control's name is told when it changes. Qt sends
// these events only while its bridge is active: on the accessibility bus
// (ActionTest_bus), not offscreen.
void ActionTest::readerIsToldOfNewNames() {
  QAccessible::installUpdateHandler(RecordNameChange);
  // Without the variable the condition holds at once. With it, the bridge is given up to 10
  // seconds to become active.
  QTRY_VERIFY_WITH_TIMEOUT(
      QAccessible::isActive() || !qEnvironmentVariableIsSet("KARMOLA_ACCESSIBILITY_BUS"), 10000);
  if (!QAccessible::isActive()) {
    // QSKIP leaves the function, so the handler is taken out first; it applies to the whole
    // process.
    QAccessible::installUpdateHandler(nullptr);
    QSKIP("no active accessibility bridge: see ActionTest_bus");
  }
  TAction action(nullptr, QStringLiteral("actTest"));
  action.SetCaption(QStringLiteral("Прежний"));
  QMenu menu;
  FillMenu(&menu, {&action}, {});
  QWidget parent;
  QToolButton* button = NewToolButton(&parent, &action, {});
  // Drops whatever was recorded while the controls were being made, so that only the two changes
  // below count.
  g_told.clear();
  action.SetCaption(QStringLiteral("Новый"));
  action.SetHint(QStringLiteral("Новая подсказка"));
  QAccessible::installUpdateHandler(nullptr);
  for (QObject* control :
       {static_cast<QObject*>(button), static_cast<QObject*>(menu.actions()[0])}) {
    // Only presence is checked; the order of the events and any repeats do not matter.
    QVERIFY(g_told.contains({control, QAccessible::NameChanged}));
    QVERIFY(g_told.contains({control, QAccessible::DescriptionChanged}));
  }
}

// With Qt Widgets in use the macro creates the QApplication that the menus and buttons need, then
// runs the private slots. The .moc include is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(ActionTest)
#include "ActionTest.moc"
