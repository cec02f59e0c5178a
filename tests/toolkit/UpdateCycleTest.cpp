// The idle pass (hint step and update step), menus updating before they
// open, no updates while a modal window is open, hints and tooltips.
#include <QApplication>
#include <QCursor>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QEventLoop>
#include <QHelpEvent>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

#include "toolkit/Action.h"
#include "toolkit/ActionLink.h"
#include "toolkit/Application.h"
#include "toolkit/StatusBar.h"

namespace {

// QTest::qWait does not let the dispatcher announce that it is about to
// block; a real event loop does.
void SpinEventLoop(int ms = 40) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A window with a status bar and three tool buttons, each bound to an action
// that logs its updates.
struct TFixture {
  QWidget window;
  QStringList log;
  std::vector<std::unique_ptr<TAction>> actions;
  TStatusBar* status = nullptr;
  std::vector<QToolButton*> buttons;

  TFixture() {
    auto* layout = new QVBoxLayout(&window);
    for (const char* name : {"actStatus", "actFileNew", "actFileOpen", "actFileSave"}) {
      auto action = std::make_unique<TAction>(nullptr, QString::fromLatin1(name));
      action->OnExecute = [](QObject*) {};
      action->OnUpdate = [this](QObject* sender) { log << static_cast<TAction*>(sender)->Name(); };
      actions.push_back(std::move(action));
    }
    actions[1]->SetHint(QString());  // New has no hint
    actions[2]->SetHint(QStringLiteral("Открыть"));
    actions[2]->ShortCut = scCtrl | 'O';
    actions[3]->SetHint(QStringLiteral("Сохранить"));
    status = new TStatusBar(&window);
    BindControl(status, actions[0].get());
    for (std::size_t i = 1; i < actions.size(); ++i) {
      buttons.push_back(NewToolButton(&window, actions[i].get(), {}));
      buttons.back()->setFixedSize(23, 22);
      layout->addWidget(buttons.back());
    }
    layout->addWidget(status);
    window.resize(300, 200);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
  }
};

}  // namespace

class UpdateCycleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void idlePassUpdatesBoundControlsInOrder();
  void eventLoopRunsIdlePassesWhenItDrains();
  void hiddenControlsAndWindowsAreSkipped();
  void noUpdatesWhileModalWindowIsOpen();
  void menuUpdatesItsItemsInOrderBeforeOpening();
  void hintStepTakesHintOfControlUnderPointer();
  void menuItemHintsAndClosingMenuEmptiesHint();
  void tooltipTexts_data();
  void tooltipTexts();
  void tooltipShownByButtonsWithHintsOnly();
  void tooltipWaitsAfterAButtonWithoutOne();
  void aClosingWindowTakesItsPopupsWithIt();
};

void UpdateCycleTest::initTestCase() {
  TApplication::Initialize(*qobject_cast<QApplication*>(qApp));
}

void UpdateCycleTest::idlePassUpdatesBoundControlsInOrder() {
  TFixture f;
  f.log.clear();
  TApplication::Idle();
  const QStringList order{"actStatus", "actFileNew", "actFileOpen", "actFileSave"};
  QCOMPARE(f.log, order);
  f.log.clear();
  TApplication::Idle();
  QCOMPARE(f.log, order);  // once per pass, every pass
}

void UpdateCycleTest::eventLoopRunsIdlePassesWhenItDrains() {
  TFixture f;
  f.log.clear();
  SpinEventLoop();
  QVERIFY(!f.log.isEmpty());
  // Whole passes only, each in the bound order.
  QCOMPARE(f.log.size() % 4, 0);
  for (qsizetype i = 0; i < f.log.size(); i += 4)
    QCOMPARE(f.log.mid(i, 4),
             QStringList({"actStatus", "actFileNew", "actFileOpen", "actFileSave"}));
}

void UpdateCycleTest::hiddenControlsAndWindowsAreSkipped() {
  TFixture f;
  f.buttons[1]->hide();
  f.log.clear();
  TApplication::Idle();
  QCOMPARE(f.log, QStringList({"actStatus", "actFileNew", "actFileSave"}));
  f.window.hide();
  f.log.clear();
  TApplication::Idle();
  QVERIFY(f.log.isEmpty());
  f.window.show();
  f.window.setEnabled(false);
  TApplication::Idle();
  QVERIFY(f.log.isEmpty());
}

void UpdateCycleTest::noUpdatesWhileModalWindowIsOpen() {
  TFixture f;
  QStringList duringModal;
  int dialogUpdates = 0;
  QDialog dialog(&f.window);
  TAction dialogAction(nullptr, QStringLiteral("actDialog"));
  dialogAction.OnUpdate = [&](QObject*) { ++dialogUpdates; };
  auto* dialogButton = NewToolButton(&dialog, &dialogAction, {});
  dialogButton->setFixedSize(23, 22);
  QTimer::singleShot(0, &dialog, [&] {
    f.log.clear();
    SpinEventLoop(60);
    duringModal = f.log;
    dialog.accept();
  });
  dialog.exec();
  QVERIFY2(duringModal.isEmpty(), qPrintable(duringModal.join(u',')));
  QVERIFY(dialogUpdates > 0);  // idle passes went on for the modal window
  f.log.clear();
  SpinEventLoop();
  QVERIFY(
      f.log.contains(QStringLiteral("actStatus")));  // the first pass after it closes updates again
}

void UpdateCycleTest::menuUpdatesItsItemsInOrderBeforeOpening() {
  TFixture f;
  QMenu menu(&f.window);
  FillMenu(&menu, {f.actions[3].get(), nullptr, f.actions[1].get(), f.actions[2].get()}, {});
  f.log.clear();
  menu.popup(f.window.mapToGlobal(QPoint(10, 10)));
  QCOMPARE(f.log, QStringList({"actFileSave", "actFileNew", "actFileOpen"}));
  // While the menu is open the idle pass leaves everything to it.
  f.log.clear();
  TApplication::Idle();
  QVERIFY(f.log.isEmpty());
  menu.close();
}

void UpdateCycleTest::hintStepTakesHintOfControlUnderPointer() {
  TFixture f;
  QString hintLine;
  TApplication::SetHintListener([&](const QString& hint) { hintLine = hint; });
  struct TCase {
    QWidget* control;
    QString hint;
  };
  const std::vector<TCase> cases{
      {f.buttons[1], QStringLiteral("Открыть")},
      {f.buttons[0], QString()},  // New has no hint
      {f.buttons[2], QStringLiteral("Сохранить")},
      {f.status, QString()},
  };
  for (const TCase& c : cases) {
    QCursor::setPos(c.control->mapToGlobal(c.control->rect().center()));
    TApplication::Idle();
    QCOMPARE(TApplication::Hint(), c.hint);
    QCOMPARE(hintLine, c.hint);
  }
  // The pointer leaves the window, where the platform still tells its last
  // place over a button (as Wayland's does): no control is under it; back
  // in the window, the button's hint again.
  QCursor::setPos(f.buttons[1]->mapToGlobal(f.buttons[1]->rect().center()));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&f.window, &leave);
  TApplication::Idle();
  QCOMPARE(TApplication::Hint(), QString());
  QEnterEvent enter{QPointF(), QPointF(), QPointF()};
  QApplication::sendEvent(&f.window, &enter);
  TApplication::Idle();
  QCOMPARE(TApplication::Hint(), QStringLiteral("Открыть"));
  TApplication::SetHintListener({});
}

void UpdateCycleTest::menuItemHintsAndClosingMenuEmptiesHint() {
  TFixture f;
  QMenu menu(&f.window);
  FillMenu(&menu, {f.actions[2].get(), f.actions[1].get()}, {});
  // Disabled items can be highlighted as well, and show their hints.
  QVERIFY(QApplication::style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled));
  f.actions[2]->SetEnabled(false);
  menu.popup(f.window.mapToGlobal(QPoint(10, 10)));
  menu.actions()[0]->hover();
  QCOMPARE(TApplication::Hint(), QStringLiteral("Открыть"));
  menu.actions()[1]->hover();
  QCOMPARE(TApplication::Hint(), QString());
  menu.actions()[0]->hover();
  menu.close();
  QCOMPARE(TApplication::Hint(), QString());
}

void UpdateCycleTest::tooltipTexts_data() {
  QTest::addColumn<QString>("hint");
  QTest::addColumn<int>("shortCut");
  QTest::addColumn<QString>("tooltip");
  QTest::newRow("hint and shortcut")
      << QStringLiteral("Открыть") << 16463 << QStringLiteral("Открыть (Ctrl+O)");
  QTest::newRow("F key") << QStringLiteral("Новый узел") << 122
                         << QStringLiteral("Новый узел (F11)");
  QTest::newRow("Ctrl+Del") << QStringLiteral("Удалить") << 16430
                            << QStringLiteral("Удалить (Ctrl+Del)");
  QTest::newRow("hint only") << QStringLiteral("Переместить вверх") << 0
                             << QStringLiteral("Переместить вверх");
  QTest::newRow("shortcut without hint") << QString() << 16462 << QString();
}

void UpdateCycleTest::tooltipTexts() {
  QFETCH(QString, hint);
  QFETCH(int, shortCut);
  QFETCH(QString, tooltip);
  TAction action(nullptr, QStringLiteral("actTest"));
  action.SetHint(hint);
  action.ShortCut = static_cast<std::uint16_t>(shortCut);
  QCOMPARE(TooltipText(action), tooltip);
}

void UpdateCycleTest::tooltipShownByButtonsWithHintsOnly() {
  TFixture f;
  QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
  auto sendToolTip = [](QWidget* button) {
    const QPoint local = button->rect().center();
    QHelpEvent event(QEvent::ToolTip, local, button->mapToGlobal(local));
    QApplication::sendEvent(button, &event);
  };
  sendToolTip(f.buttons[1]);
  QTRY_VERIFY(QToolTip::isVisible());
  QCOMPARE(QToolTip::text(), QStringLiteral("Открыть (Ctrl+O)"));
  sendToolTip(f.buttons[0]);  // New: no hint, so no tooltip
  QTRY_VERIFY(!QToolTip::isVisible());
  sendToolTip(f.buttons[2]);
  QTRY_COMPARE(QToolTip::text(), QStringLiteral("Сохранить"));
  // It goes away by itself.
  QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 4000);
}

// Resting on a button without a hint shows nothing, so the next button's
// tooltip waits its half second as after any other control; once a tooltip
// shows, the next button's comes at once.
void UpdateCycleTest::tooltipWaitsAfterAButtonWithoutOne() {
  TFixture f;
  f.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f.window));
  auto moveOnto = [&](QWidget* button) {
    QTest::mouseMove(button, button->rect().center());
  };
  moveOnto(f.buttons[0]);  // New, which has no hint
  QTest::qWait(800);
  QVERIFY(!QToolTip::isVisible());
  moveOnto(f.buttons[1]);
  QElapsedTimer clock;
  clock.start();
  QTRY_VERIFY(QToolTip::isVisible());
  QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
  moveOnto(f.buttons[2]);
  clock.restart();
  QTRY_COMPARE(QToolTip::text(), QStringLiteral("Сохранить"));
  QVERIFY2(clock.elapsed() < 450, qPrintable(QString::number(clock.elapsed())));
}

// A completion list and a drop-down list close with the window they belong
// to; left open, they would hold the application in popup mode.
void UpdateCycleTest::aClosingWindowTakesItsPopupsWithIt() {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* field = new QLineEdit(&dialog);
  field->setCompleter(new QCompleter(QStringList{"alpha", "alps"}, field));
  auto* choice = new QComboBox(&dialog);
  choice->addItems({"one", "two"});
  layout->addWidget(field);
  layout->addWidget(choice);
  for (int popup = 0; popup < 2; ++popup) {
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    if (popup == 0) {
      field->setFocus();
      field->completer()->complete();
    } else {
      choice->showPopup();
    }
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QWidget* shown = QApplication::activePopupWidget();
    dialog.hide();
    QVERIFY(!shown->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
  }
}

QTEST_MAIN(UpdateCycleTest)
#include "UpdateCycleTest.moc"
