// The confirmation, notice and error boxes: their looks and what Enter, Esc
// and the close box give; the error text's "." rule; the error boundary; the
// seam that answers boxes ahead of time.
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"

namespace {

// A Qt key code for a letter is its capital's Unicode value, here U+041D. The same value marks, in
// the key column of confirmationBoxResults, the rows that press Alt with the letter.
constexpr int kCyrillicEn = 0x041D;  // the key of "Н"

// Runs act on the message box once it is open.
void WhenBoxOpens(std::function<void(QMessageBox*)> act) {
  // Must be called before the box is shown: the box blocks its caller in an event loop of its own,
  // and the zero timer fires in that loop. The callback is moved into the timer, since this
  // function has returned by then.
  QTimer::singleShot(0, qApp, [act = std::move(act)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // QVERIFY returns from this lambda only, so without a message box the test is marked as failed
    // and act does not run.
    QVERIFY(box != nullptr);
    act(box);
  });
}

// Texts keep the "&" that marks the accelerator, so expected lists must spell it out, as in "&Да".
QStringList ButtonTexts(const QMessageBox* box) {
  QStringList texts;
  for (const QAbstractButton* b : box->buttons()) texts << b->text();
  return texts;
}

// A control whose handler of one event fails.
class TFailingWidget : public QWidget {
 public:
  // Raised before the throw, so it counts the events delivered although no handler call ends
  // normally.
  int handled = 0;

 protected:
  // Only QEvent::User fails. Other events go to QWidget, so the widget otherwise behaves as usual.
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QWidget::event(event);
    ++handled;
    throw std::runtime_error("Disk full");
  }
};

// Compares the whole text, "&" included, and gives null when no button matches.
// confirmationBoxResults uses the result unchecked, so a focusOn value must name a button that its
// box has.
QPushButton* ButtonWithText(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

}  // namespace

// Box calls block until the box closes, so the tests work in two ways. Some plan their keys,
// clicks and readings with WhenBoxOpens and let a real box open; the others queue answers in
// TMessageBoxSeam and afterwards compare what it recorded.
class MessageBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  // QtTest runs this before every test function and data row. Answers or records left by an
  // earlier test would otherwise upset the comparisons of Shown() and PendingAnswers().
  void init() { TMessageBoxSeam::Clear(); }
  void confirmationBoxLooks();
  void confirmationBoxResults_data();
  void confirmationBoxResults();
  void noticeBoxLooksAndCloses_data();
  void noticeBoxLooksAndCloses();
  void errorBoxText_data();
  void errorBoxText();
  void errorBoxLooks();
  void guardedShowsErrorsAndGoesOn();
  void seamAnswersInOrder();
  void errorEscapingAnEventHandlerIsShown();
  void boxesBelongToTheWindowThatAsked();
};

void MessageBoxesTest::initTestCase() {
  TApplication::Initialize(*qobject_cast<QApplication*>(qApp));
  // The notice and error box tests expect this title on their boxes.
  TApplication::SetTitle(QStringLiteral("Karmola"));
}

void MessageBoxesTest::confirmationBoxLooks() {
  QString title;
  QStringList buttons, twoButtons;
  // Starts with a value other than the expected one, so the comparison fails if the callback did
  // not run.
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text;
  WhenBoxOpens([&](QMessageBox* box) {
    title = box->windowTitle();
    buttons = ButtonTexts(box);
    icon = box->icon();
    text = box->text();
    // Centred on the screen.
    const QPoint centre = box->screen()->availableGeometry().center();
    // Retried, because the window may still be moved after it opens. The distance is the sum of
    // both axes: 1 pixel off in x and 1 in y passes, 2 and 1 does not.
    QTRY_VERIFY2((box->frameGeometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(box->x()).arg(box->y())));
    // Ends the box's event loop; ConfirmationBox returns only after this, so the captured locals
    // are filled before they are compared.
    box->reject();
  });
  ConfirmationBox(QStringLiteral("Сохранить изменения?"));
  QCOMPARE(title, QStringLiteral("Подтверждение"));
  QCOMPARE(icon, QMessageBox::Question);
  QCOMPARE(buttons, QStringList({"&Да", "&Нет", "Отмена"}));
  QCOMPARE(text, QStringLiteral("Сохранить изменения?"));

  WhenBoxOpens([&](QMessageBox* box) {
    title = box->windowTitle();
    twoButtons = ButtonTexts(box);
    box->reject();
  });
  ConfirmationBox(QStringLiteral("Заменить?"), TConfirmButtons::YesNo);
  QCOMPARE(title, QStringLiteral("Подтверждение"));
  QCOMPARE(twoButtons, QStringList({"&Да", "&Нет"}));
}

// Results are written as plain numbers, which pins the values callers receive: 6 for Yes, 7 for
// No, 2 for Cancel. Esc and the close box give 2 where there is a Cancel button and 7 where there
// is none.
void MessageBoxesTest::confirmationBoxResults_data() {
  QTest::addColumn<bool>("yesNo");       // the box without "Отмена"
  QTest::addColumn<QString>("focusOn");  // empty: leave the focus where it opens
  QTest::addColumn<int>("key");          // 0: close the box through its close button
  QTest::addColumn<int>("result");
  const QString no = QStringLiteral("&Нет");
  const int enter = Qt::Key_Return, esc = Qt::Key_Escape;
  QTest::newRow("Enter on the default button") << false << QString() << enter << 6;
  // The keypad's Enter has a key code of its own, apart from Key_Return.
  QTest::newRow("keypad Enter") << false << QString() << int(Qt::Key_Enter) << 6;
  QTest::newRow("Enter after moving to No") << false << no << enter << 7;
  QTest::newRow("Enter after moving to Cancel") << false << QStringLiteral("Отмена") << enter << 2;
  QTest::newRow("Esc") << false << QString() << esc << 2;
  // Esc gives Cancel wherever the focus is, unlike Enter, which presses the focused button.
  QTest::newRow("Esc after moving to No") << false << no << esc << 2;
  QTest::newRow("close box") << false << QString() << 0 << 2;
  QTest::newRow("accelerator of No") << false << QString() << kCyrillicEn << 7;
  QTest::newRow("Yes/No: Enter on the default button") << true << QString() << enter << 6;
  QTest::newRow("Yes/No: Enter after moving to No") << true << no << enter << 7;
  QTest::newRow("Yes/No: Esc") << true << QString() << esc << 7;
  QTest::newRow("Yes/No: close box") << true << QString() << 0 << 7;
  QTest::newRow("Yes/No: accelerator of No") << true << QString() << kCyrillicEn << 7;
}

void MessageBoxesTest::confirmationBoxResults() {
  QFETCH(bool, yesNo);
  QFETCH(QString, focusOn);
  QFETCH(int, key);
  QFETCH(int, result);
  WhenBoxOpens([&](QMessageBox* box) {
    box->activateWindow();
    // Focus takes effect only in an active window; before that QApplication::focusWidget() may be
    // null and the keys would miss the button.
    QVERIFY(QTest::qWaitForWindowActive(box));
    if (!focusOn.isEmpty()) {
      ButtonWithText(box, focusOn)->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), ButtonWithText(box, focusOn));
    }
    // Keys go to the focused widget, as real ones do, or to the box itself if nothing has the
    // focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
    if (key == 0)
      box->close();
    else if (key == kCyrillicEn)
      QTest::sendKeyEvent(QTest::Click, target, Qt::Key(key), QStringLiteral("н"), Qt::AltModifier);
    else
      QTest::keyClick(target, Qt::Key(key));
  });
  QCOMPARE(ConfirmationBox(QStringLiteral("?"),
                           yesNo ? TConfirmButtons::YesNo : TConfirmButtons::YesNoCancel),
           result);
}

void MessageBoxesTest::noticeBoxLooksAndCloses_data() {
  QTest::addColumn<int>("key");  // 0: the close box, -1: click the button
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("Esc") << int(Qt::Key_Escape);
  QTest::newRow("button") << -1;
  QTest::newRow("close box") << 0;
}

void MessageBoxesTest::noticeBoxLooksAndCloses() {
  QFETCH(int, key);
  QString title;
  QStringList buttons;
  // Starts as Information because the expected value is NoIcon, which would match even if the
  // callback had not run.
  QMessageBox::Icon icon = QMessageBox::Information;
  bool closed = false;
  WhenBoxOpens([&](QMessageBox* box) {
    title = box->windowTitle();
    buttons = ButtonTexts(box);
    icon = box->icon();
    if (key == 0)
      box->close();
    else if (key == -1)
      QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    else
      QTest::keyClick(box, Qt::Key(key));
    // Read before ShowMessage returns, while the box still exists: the key, click or close must
    // have hidden it at once.
    closed = !box->isVisible();
  });
  ShowMessage(QStringLiteral("Печать закончена"));
  QVERIFY(closed);
  QCOMPARE(title, QStringLiteral("Karmola"));
  QCOMPARE(icon, QMessageBox::NoIcon);
  // "ОК" in Cyrillic letters.
  QCOMPARE(buttons, QStringList({QString::fromUtf16(u"\u041E\u041A")}));
}

// The rows fix the rule by character code: a full stop is added when the last character lies above
// "." (0x2E). So "a/" (0x2F) becomes "a/.", while "a-" (0x2D) and "Done." stay as they are. An
// empty message stays empty.
void MessageBoxesTest::errorBoxText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("letter") << QStringLiteral("Cannot open file a.txt")
                          << QStringLiteral("Cannot open file a.txt.");
  QTest::newRow("Cyrillic letter") << QStringLiteral("Ошибка") << QStringLiteral("Ошибка.");
  QTest::newRow("digit") << QStringLiteral("code 5") << QStringLiteral("code 5.");
  QTest::newRow("slash, just above '.'") << QStringLiteral("a/") << QStringLiteral("a/.");
  QTest::newRow("full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
  QTest::newRow("exclamation mark") << QStringLiteral("Stop!") << QStringLiteral("Stop!");
  QTest::newRow("closing parenthesis") << QStringLiteral("(x)") << QStringLiteral("(x)");
  QTest::newRow("hyphen, just below '.'") << QStringLiteral("a-") << QStringLiteral("a-");
  QTest::newRow("space") << QStringLiteral("a ") << QStringLiteral("a ");
  QTest::newRow("empty") << QString() << QString();
}

void MessageBoxesTest::errorBoxText() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(ErrorBoxText(message), shown);
}

void MessageBoxesTest::errorBoxLooks() {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  WhenBoxOpens([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = int(box->buttons().size());
    QTest::keyClick(box, Qt::Key_Escape);
  });
  ShowErrorBox(QStringLiteral("Cannot open file a.txt"));
  QCOMPARE(title, QStringLiteral("Karmola"));
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(buttons, 1);
  // The message was passed without a full stop, so this also shows that the box applies the rule
  // of ErrorBoxText.
  QCOMPARE(text, QStringLiteral("Cannot open file a.txt."));
}

void MessageBoxesTest::guardedShowsErrorsAndGoesOn() {
  // One answer for each of the two calls that throw; the third shows no box.
  TMessageBoxSeam::SetNextAnswer(mrOk);
  TMessageBoxSeam::SetNextAnswer(mrOk);
  bool after = false;
  TApplication::Guarded([] { throw std::runtime_error("Файл занят"); });
  // An int carries no message, unlike a std::exception, so the box falls back to a general text.
  TApplication::Guarded([] { throw 42; });
  TApplication::Guarded([&] { after = true; });
  QVERIFY(after);
  QCOMPARE(TMessageBoxSeam::Shown(), QStringList({"error: Файл занят.", "error: Unknown error."}));
  QCOMPARE(TMessageBoxSeam::PendingAnswers(), 0);
}

void MessageBoxesTest::seamAnswersInOrder() {
  TMessageBoxSeam::SetNextAnswer(mrNo);
  TMessageBoxSeam::SetNextAnswer(mrOk);
  TMessageBoxSeam::SetNextAnswer(mrCancel);
  QCOMPARE(ConfirmationBox(QStringLiteral("Сохранить?")), int(mrNo));
  // A notice uses up an answer too, although it returns nothing. If it did not, the next
  // confirmation would get mrOk instead of mrCancel.
  ShowMessage(QStringLiteral("Готово"));
  QCOMPARE(ConfirmationBox(QStringLiteral("Удалить?")), int(mrCancel));
  QCOMPARE(TMessageBoxSeam::Shown(),
           QStringList({"confirm: Сохранить?", "notice: Готово", "confirm: Удалить?"}));
  QCOMPARE(TMessageBoxSeam::PendingAnswers(), 0);
}

void MessageBoxesTest::errorEscapingAnEventHandlerIsShown() {
  TFailingWidget control;
  TMessageBoxSeam::SetNextAnswer(mrOk);
  TMessageBoxSeam::SetNextAnswer(mrOk);
  QEvent first(QEvent::User);
  // The event counts as not handled when its handler throws: sendEvent returns false and the
  // exception does not reach the test.
  QVERIFY(!QApplication::sendEvent(&control, &first));
  // A second failure shows that the boundary still works after the first.
  QEvent second(QEvent::User);
  QApplication::sendEvent(&control, &second);  // the program went on
  QCOMPARE(control.handled, 2);
  QCOMPARE(TMessageBoxSeam::Shown(), QStringList({"error: Disk full.", "error: Disk full."}));
}

// Each box is owned by the window that asked, so that the window manager keeps
// it above that window and gives it no task-bar entry: the open dialog, else
// the main window.
void MessageBoxesTest::boxesBelongToTheWindowThatAsked() {
  QMainWindow main;
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  const std::function<void()> boxes[] = {
      [] { ConfirmationBox(QStringLiteral("?")); },
      [] { ShowMessage(QStringLiteral("!")); },
      [] { ShowErrorBox(QStringLiteral("Disk full")); },
  };
  for (const auto& showBox : boxes) {
    QWidget* owner = nullptr;
    WhenBoxOpens([&](QMessageBox* box) {
      owner = box->parentWidget();
      box->reject();
    });
    showBox();
    QCOMPARE(owner, &main);

    QDialog dialog(&main);
    // Cleared so that the main window found in the first half cannot stand in for a callback that
    // did not run.
    owner = nullptr;
    // Fires once dialog.exec() is running. WhenBoxOpens has to be called in here, just before the
    // box: planned before exec(), it would fire in the dialog's own loop and find the dialog, not
    // a message box.
    QTimer::singleShot(0, &dialog, [&] {
      WhenBoxOpens([&](QMessageBox* box) {
        owner = box->parentWidget();
        box->reject();
      });
      showBox();
      // Lets dialog.exec() return, after showBox() has come back from the closed box.
      dialog.reject();
    });
    dialog.exec();
    QCOMPARE(owner, &dialog);
  }
}

// The program's own application object, so its last error boundary is in
// place.
int main(int argc, char** argv) {
  // Created before the tests run, because errorEscapingAnEventHandlerIsShown relies on it to catch
  // what an event handler throws, and initTestCase needs qApp to be a QApplication.
  TApplicationObject app(argc, argv);
  MessageBoxesTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "MessageBoxesTest.moc"
