// The print dialog: its form, defaults and tab order, the choices it reads
// back, how each way of closing it ends, and the printer set-up dialog that
// its Button3 opens over it.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "dialogs/PrnDlg.h"
#include "print/Printers.h"
#include "toolkit/MessageBoxes.h"

namespace {

// Runs action on the next modal window to open, from inside its loop.
void OnNextModal(std::function<void(QWidget*)> action) {
  // The timer has no parent and outlives this call. It polls every 20 ms and frees itself once it
  // has found a modal window.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    // The print dialog may itself be the active modal window. It is passed over, and polling goes
    // on until another window opens over it.
    if (!modal || qobject_cast<TdlgPrint*>(modal)) return;
    // The timer is stopped before action runs, because action may spin an event loop in which a
    // further tick would call it again. Deletion is deferred since this code runs inside the
    // timer's own signal.
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

}  // namespace

// QtTest runs each private slot as a test. A slot with a matching _data slot runs once for each
// row that slot adds, fetching the columns by name. Each test builds its own dialog, so rows share
// no control state.
class PrnDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void controls_data();
  void controls();
  void form();
  void tabOrder();
  void choices_data();
  void choices();
  void closing_data();
  void closing();
  void button3OpensTheSetUpOverTheDialog();
  void button3ErrorLeavesTheDialogOpen();
  void setUpOkMakesTheChoiceCurrent_data();
  void setUpOkMakesTheChoiceCurrent();
};

void PrnDlgTest::cleanup() {
  // QtTest calls cleanup() after each test function and each data row, also after a failed one.
  // The printer list and the message box seam are reached through static calls, so what one test
  // sets there would otherwise carry over to the next.
  TPrinters::ResetForTesting();
  TMessageBoxSeam::Clear();
}

void PrnDlgTest::controls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("on");

  QTest::newRow("Label1") << u"Label1"_qs << u"dlgPrint"_qs << QRect(8, 10, 54, 13)
                          << u"Заголовок"_qs << false;
  QTest::newRow("Edit1") << u"Edit1"_qs << u"dlgPrint"_qs << QRect(70, 7, 349, 21) << QString()
                         << false;
  // The caption is spelled in Cyrillic letters, so a Latin OK would compare unequal.
  QTest::newRow("Button1") << u"Button1"_qs << u"dlgPrint"_qs << QRect(137, 166, 75, 23) << u"ОК"_qs
                           << false;
  QTest::newRow("Button2") << u"Button2"_qs << u"dlgPrint"_qs << QRect(219, 166, 75, 23)
                           << u"Отмена"_qs << false;
  QTest::newRow("GroupBox1") << u"GroupBox1"_qs << u"dlgPrint"_qs << QRect(8, 42, 201, 73)
                             << u"Печать дерева"_qs << false;
  // Geometry is relative to the parent. At (8, 22) inside GroupBox1, which is itself at (8, 42),
  // this button appears at (16, 64) in the dialog, before any offset of its own parent is
  // considered.
  QTest::newRow("rbtnFromRoot") << u"rbtnFromRoot"_qs << u"GroupBox1"_qs << QRect(8, 22, 182, 17)
                                << u"Начиная от корня"_qs << true;
  QTest::newRow("RadioButton2") << u"RadioButton2"_qs << u"GroupBox1"_qs << QRect(8, 46, 184, 17)
                                << u"Начиная от выделенного узла"_qs << false;
  QTest::newRow("GroupBox2") << u"GroupBox2"_qs << u"dlgPrint"_qs << QRect(220, 42, 201, 73)
                             << u"Рекурсия"_qs << false;
  QTest::newRow("rbtnAsOpen") << u"rbtnAsOpen"_qs << u"GroupBox2"_qs << QRect(8, 22, 182, 17)
                              << u"Как раскрыто"_qs << true;
  QTest::newRow("RadioButton4") << u"RadioButton4"_qs << u"GroupBox2"_qs << QRect(8, 46, 184, 17)
                                << u"С раскрытием всех ветвей"_qs << false;
  QTest::newRow("chkbPrintCollapsedNodes")
      << u"chkbPrintCollapsedNodes"_qs << u"dlgPrint"_qs << QRect(18, 126, 190, 17)
      << u"Печатать свернутые узлы"_qs << true;
  QTest::newRow("Button3") << u"Button3"_qs << u"dlgPrint"_qs << QRect(222, 124, 197, 23)
                           << u"Параметры принтера..."_qs << false;
}

void PrnDlgTest::controls() {
  QFETCH(QString, name);
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(bool, on);
  TdlgPrint dialog(nullptr);
  // findChild() searches the whole tree, so it also finds the buttons inside the group boxes. The
  // parent comparison below is what pins each control to its place.
  auto* control = dialog.findChild<QWidget*>(name);
  QVERIFY(control);
  QCOMPARE(control->parentWidget()->objectName(), parent);
  QCOMPARE(control->geometry(), geometry);
  // QWidget has no common text accessor, so the casts pick the right one for the control's class.
  // Radio buttons, the check box and push buttons all go through QAbstractButton. Labels, edits
  // and group boxes leave checked false, which is why their rows say false.
  QString shown;
  bool checked = false;
  if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) shown = edit->text();
  if (auto* box = qobject_cast<QGroupBox*>(control)) shown = box->title();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    shown = button->text();
    checked = button->isChecked();
  }
  QCOMPARE(shown, text);
  QCOMPARE(checked, on);
}

void PrnDlgTest::form() {
  QWidget owner;
  TdlgPrint dialog(&owner);
  QCOMPARE(dialog.parentWidget(), &owner);
  QCOMPARE(dialog.windowTitle(), u"Печать дерева"_qs);
  QCOMPARE(dialog.font().families().value(0), u"MS Sans Serif"_qs);
  // 8 * 96 / 72 is 10.67, which rounds to 11 pixels.
  QCOMPARE(dialog.font().pixelSize(), 11);  // 8 pt at the form's 96 dpi
  // A dialog's default button takes Return from a line edit, and the "Enter in the title" row of
  // closing() depends on that.
  QVERIFY(dialog.Button1->isDefault());
  QVERIFY(!dialog.Button2->isDefault());
  // The hint combines the minimize and maximize bits, so this holds only if neither is set.
  QVERIFY(!(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint));
  // The title is set before show() and compared again at the end, so opening the dialog must not
  // reset a text its caller has filled in.
  dialog.Edit1->setText(u"/home/u/план.txt"_qs);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  // Fixed client area, centred on the screen, the title field focused.
  QCOMPARE(dialog.size(), QSize(430, 198));
  // Equal minimum and maximum sizes are what stop the user from resizing the window. The size
  // check alone would also pass for a sizeable one.
  QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
  // Integer centres can be off by rounding. The Manhattan length adds both axes, so the limit of 2
  // allows one pixel each way or two along one axis.
  const QPoint offset = dialog.frameGeometry().center() - dialog.screen()->geometry().center();
  QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString::number(offset.manhattanLength())));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.Edit1));
  QCOMPARE(dialog.Edit1->text(), u"/home/u/план.txt"_qs);
}

void PrnDlgTest::tabOrder() {
  TdlgPrint dialog(nullptr);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  QStringList visited;
  QWidget* w = dialog.Edit1;
  // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels, so
  // those without the TabFocus bit are skipped. Nine names are expected. The cap of 20 ends the
  // walk with a failed comparison if the chain never leads back to Edit1.
  do {
    visited << w->objectName();
    w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
  } while (w != dialog.Edit1 && visited.size() < 20);
  QCOMPARE(visited, (QStringList{u"Edit1"_qs, u"Button1"_qs, u"Button2"_qs, u"rbtnFromRoot"_qs,
                                 u"RadioButton2"_qs, u"rbtnAsOpen"_qs, u"RadioButton4"_qs,
                                 u"chkbPrintCollapsedNodes"_qs, u"Button3"_qs}));
}

void PrnDlgTest::choices_data() {
  QTest::addColumn<QStringList>("clicks");
  QTest::addColumn<bool>("fromSelected");
  QTest::addColumn<bool>("allBranches");
  QTest::addColumn<bool>("collapsed");
  QTest::newRow("defaults") << QStringList{} << false << false << true;
  QTest::newRow("from the selected node only")
      << QStringList{u"RadioButton2"_qs} << true << false << true;
  QTest::newRow("all branches only") << QStringList{u"RadioButton4"_qs} << false << true << true;
  QTest::newRow("both groups changed, each keeps its own")
      << QStringList{u"RadioButton2"_qs, u"RadioButton4"_qs} << true << true << true;
  // RadioButton4 sets all branches, RadioButton2 sets the selected node, then rbtnFromRoot undoes
  // only the second. That leaves FromSelected false and AllBranches true.
  QTest::newRow("back to the roots leaves all branches")
      << QStringList{u"RadioButton4"_qs, u"RadioButton2"_qs, u"rbtnFromRoot"_qs} << false << true
      << true;
  // The box starts checked, so a single click clears it.
  QTest::newRow("collapsed nodes off")
      << QStringList{u"chkbPrintCollapsedNodes"_qs} << false << false << false;
}

void PrnDlgTest::choices() {
  QFETCH(QStringList, clicks);
  QFETCH(bool, fromSelected);
  QFETCH(bool, allBranches);
  QFETCH(bool, collapsed);
  TdlgPrint dialog(nullptr);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  for (const QString& name : clicks) {
    auto* button = dialog.findChild<QAbstractButton*>(name);
    QVERIFY(button);
    // QtTest clicks the centre by default, but radio buttons and check boxes react only on their
    // indicator and label, which may end before the middle of a wide control. Four pixels from the
    // left hits the indicator.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
  }
  const TPrintOptions options = dialog.Options();
  QCOMPARE(options.FromSelected, fromSelected);
  QCOMPARE(options.AllBranches, allBranches);
  QCOMPARE(options.PrintCollapsedNodes, collapsed);
  QCOMPARE(dialog.rbtnFromRoot->isChecked(), !fromSelected);
  QCOMPARE(dialog.rbtnAsOpen->isChecked(), !allBranches);
}

void PrnDlgTest::closing_data() {
  // Each value must match a string tested in closing(). With any other value nothing would close
  // the dialog and exec() would not return.
  QTest::addColumn<QString>("way");
  QTest::addColumn<int>("result");
  QTest::newRow("Enter in the title") << u"enter"_qs << int(TdlgPrint::mrOk);
  QTest::newRow("OK clicked") << u"ok"_qs << int(TdlgPrint::mrOk);
  QTest::newRow("Esc") << u"esc"_qs << int(TdlgPrint::mrCancel);
  QTest::newRow("Отмена clicked") << u"cancel"_qs << int(TdlgPrint::mrCancel);
  QTest::newRow("close box") << u"close"_qs << int(TdlgPrint::mrCancel);
}

void PrnDlgTest::closing() {
  QFETCH(QString, way);
  QFETCH(int, result);
  TdlgPrint dialog(nullptr);
  // exec() blocks, so the action is queued beforehand and runs on the first pass of the dialog's
  // own event loop.
  QTimer::singleShot(0, &dialog, [&] {
    if (way == u"enter") QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    if (way == u"ok") dialog.Button1->click();
    if (way == u"esc") QTest::keyClick(dialog.Edit1, Qt::Key_Escape);
    if (way == u"cancel") dialog.Button2->click();
    if (way == u"close") dialog.close();
  });
  QCOMPARE(dialog.exec(), result);
}

void PrnDlgTest::button3OpensTheSetUpOverTheDialog() {
  TdlgPrint dialog(nullptr);
  int calls = 0;
  QWidget* parentSeen = nullptr;
  bool dialogOpen = false;
  // The stub stands in for the real set-up dialog. Visibility is recorded during the call, because
  // a later check could not tell whether the dialog was hidden meanwhile.
  dialog.PrinterSetupDialog = [&](QWidget* parent) {
    ++calls;
    parentSeen = parent;
    dialogOpen = dialog.isVisible();
  };
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseClick(dialog.Button3, Qt::LeftButton);
  QCOMPARE(calls, 1);
  QCOMPARE(parentSeen, static_cast<QWidget*>(&dialog));
  QVERIFY(dialogOpen);
  QVERIFY(dialog.isVisible());
  // A result still at its initial 0 shows that Button3 did not end the dialog with a modal result.
  QCOMPARE(dialog.result(), 0);
}

// Printers installed but no default and none chosen: the error box, and the
// print dialog stays open.
void PrnDlgTest::button3ErrorLeavesTheDialogOpen() {
  TPrinters::SetSystemForTesting(2, false);
  // The answer has to be set before the click, since mouseClick() delivers the event directly and
  // the handler runs inside it.
  TMessageBoxSeam::SetNextAnswer(mrOk);
  TdlgPrint dialog(nullptr);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseClick(dialog.Button3, Qt::LeftButton);
  // Comparing the whole list requires exactly one box, not merely that this text was among those
  // shown.
  QCOMPARE(TMessageBoxSeam::Shown(),
           QStringList{u"error: There is no default printer currently selected."_qs});
  QVERIFY(dialog.isVisible());
}

void PrnDlgTest::setUpOkMakesTheChoiceCurrent_data() {
  QTest::addColumn<bool>("accept");
  QTest::newRow("OK") << true;
  QTest::newRow("Cancel") << false;
}

// The real set-up dialog, on the current printer (a PDF file printer here):
// OK swaps in the chosen printer with its settings, Cancel keeps the old one.
void PrnDlgTest::setUpOkMakesTheChoiceCurrent() {
  QFETCH(bool, accept);
  QTemporaryDir dir;
  const QString pdf = dir.filePath(u"out.pdf"_qs);
  TPrinters::SetSystemForTesting(1, true, pdf);
  // After the click this pointer serves only for comparing addresses. It is not dereferenced
  // again.
  QPrinter* before = &TPrinters::Current();
  // Landscape differs from QPrinter's portrait default, so finding it afterwards shows that the
  // settings were carried over and not merely reset.
  before->setPageOrientation(QPageLayout::Landscape);

  TdlgPrint dialog(nullptr);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QString seenClass;
  QWidget* seenParent = nullptr;
  QString seenOk;
  // This must be armed before the click, which does not return until the set-up dialog closes. The
  // lambda only records what it sees: a failing QCOMPARE inside it would return from the lambda
  // alone and leave the modal window open.
  OnNextModal([&](QWidget* modal) {
    seenClass = QString::fromLatin1(modal->metaObject()->className());
    seenParent = modal->parentWidget();
    if (auto* buttons = modal->findChild<QDialogButtonBox*>())
      seenOk = buttons->button(QDialogButtonBox::Ok)->text();
    auto* setup = qobject_cast<QDialog*>(modal);
    if (accept)
      setup->accept();
    else
      setup->reject();
  });
  dialog.Button3->click();
  QCOMPARE(seenClass, u"QPrintDialog"_qs);
  QCOMPARE(seenParent, static_cast<QWidget*>(&dialog));
  QCOMPARE(seenOk, u"ОК"_qs);  // it chooses, it does not print
  QVERIFY(dialog.isVisible());

  QPrinter& after = TPrinters::Current();
  // With accept true the current printer must be a different object, with accept false the same
  // one. The file name and orientation below must hold either way.
  QCOMPARE(&after != before, accept);
  QCOMPARE(after.outputFileName(), pdf);
  QCOMPARE(after.pageLayout().orientation(), QPageLayout::Landscape);
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(PrnDlgTest)
#include "PrnDlgTest.moc"
