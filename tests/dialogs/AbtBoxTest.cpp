// The About box: its layout and texts, and the keys that close it or not;
// the read-me path and its hand-over to the desktop.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "dialogs/AbtBox.h"
#include "dialogs/ReadMe.h"

namespace {

// Takes the URLs the desktop is asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // Kept in order of arrival, one entry per call, so a file handed over twice would show in the
  // count.
  QList<QUrl> urls;

 public slots:
  // Has to be a slot: the desktop services find it by the name "open" through the meta-object and
  // pass the URL as its one argument.
  void open(const QUrl& url) { urls.append(url); }
};

// True as soon as one pixel has a non-zero alpha. A fully transparent image and an empty one both
// give false, so a picture that failed to load does not pass for an icon.
bool isOpaqueSomewhere(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared; a slot whose name ends in _data
// is not a test itself but fills the table for the test of that name, which then runs once per
// row.
class AbtBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void boxSettings();
  void layout_data();
  void layout();
  void textsFitTheirLabels();
  void centredOnTheScreen();
  void keysAndButtons_data();
  void keysAndButtons();
  void modalRunIgnoresEscAndEndsOnEnter();
  void readMePath_data();
  void readMePath();
  void installedReadMePath_data();
  void installedReadMePath();
  void findReadMe_data();
  void findReadMe();
  void openReadMeHandsTheFileBesideTheProgram();
};

void AbtBoxTest::boxSettings() {
  TdlgAbout box(nullptr);
  QCOMPARE(box.objectName(), QStringLiteral("dlgAbout"));
  QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
  // A font sized in points would report -1 here, so this also checks that the size was set in
  // pixels.
  QCOMPARE(box.font().pixelSize(), 11);
  // Fixed size, and only the close button on the title bar.
  QCOMPARE(box.minimumSize(), QSize(298, 123));
  // The maximum equals the minimum, which is what keeps the user from resizing the box.
  QCOMPARE(box.maximumSize(), QSize(298, 123));
  const Qt::WindowFlags flags = box.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

  QCOMPARE(box.ProductName->text(), QStringLiteral("Karmola, версия 1.0"));
  QVERIFY(box.MakerLine->text().contains(QStringLiteral("Karmola")));
  // "OK" in Latin letters, unlike the Cyrillic "ОК" of the message boxes.
  QCOMPARE(box.OKButton->text(), QString::fromLatin1("OK"));
  QVERIFY(box.OKButton->isDefault());
  // The one button: there is no cancel button.
  QCOMPARE(box.findChildren<QPushButton*>().size(), 1);

  const QPixmap icon = box.Image1->pixmap();
  // The size is compared after division by the pixmap's device pixel ratio: an icon of 64 x 64
  // pixels at ratio 2 passes as 32 x 32.
  QCOMPARE(icon.deviceIndependentSize().toSize(), QSize(32, 32));
  QVERIFY(isOpaqueSomewhere(icon.toImage()));
}

// Each rectangle is relative to the named parent, not to the box: Image1 at (16, 18) in Panel1,
// itself at (8, 8), stands at (24, 26) in the box.
void AbtBoxTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");
  QTest::newRow("Panel1") << "Panel1"
                          << "dlgAbout" << QRect(8, 8, 281, 73);
  QTest::newRow("Image1") << "Image1"
                          << "Panel1" << QRect(16, 18, 32, 32);
  QTest::newRow("ProductName") << "ProductName"
                               << "Panel1" << QRect(72, 14, 177, 13);
  QTest::newRow("maker's line") << "MakerLine"
                                << "Panel1" << QRect(94, 42, 132, 13);
  QTest::newRow("OKButton") << "OKButton"
                            << "dlgAbout" << QRect(111, 92, 75, 23);
}

void AbtBoxTest::layout() {
  QFETCH(QString, name);
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  TdlgAbout box(nullptr);
  box.show();
  // The search by object name goes down through all levels, so it finds the widgets inside Panel1
  // too; the parent is therefore checked separately.
  const auto* widget = box.findChild<QWidget*>(name);
  QVERIFY(widget);
  QCOMPARE(widget->parentWidget()->objectName(), parent);
  QCOMPARE(widget->geometry(), geometry);
}

void AbtBoxTest::textsFitTheirLabels() {
  TdlgAbout box(nullptr);
  for (const QLabel* label : {box.ProductName, box.MakerLine}) {
    const QFontMetrics metrics(label->font());
    // Measured in the label's own font, since a text wider than its label would be cut off. The
    // failure message shows the text at fault.
    QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
  }
}

void AbtBoxTest::centredOnTheScreen() {
  // On the screen, not over its owner as Qt places dialogs by default.
  QWidget owner;
  // Puts the owner's centre at (109, 84), near the screen's corner, so that a box centred over its
  // owner would miss the screen's centre by far more than the tolerance.
  owner.setGeometry(10, 10, 200, 150);
  owner.show();
  TdlgAbout box(&owner);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  // The box is taken without its window frame, and the screen without the space reserved for
  // panels. A difference of up to two pixels each way passes.
  const QPoint offset = box.geometry().center() - box.screen()->availableGeometry().center();
  QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
           qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
}

// How the box was asked to close, and whether it closed.
enum class Closing { Escape, Enter, Return, OkClick, CloseBox };
// A column of a test table holds its values by meta-type, so the enum has to be one for addColumn
// and QFETCH to carry it.
Q_DECLARE_METATYPE(Closing)

void AbtBoxTest::keysAndButtons_data() {
  QTest::addColumn<Closing>("how");
  QTest::addColumn<bool>("closes");
  QTest::newRow("Esc does nothing") << Closing::Escape << false;
  QTest::newRow("Enter") << Closing::Enter << true;
  QTest::newRow("Return") << Closing::Return << true;
  QTest::newRow("OK button") << Closing::OkClick << true;
  QTest::newRow("close box") << Closing::CloseBox << true;
}

void AbtBoxTest::keysAndButtons() {
  QFETCH(Closing, how);
  QFETCH(bool, closes);
  TdlgAbout box(nullptr);
  // Unlike exec(), open() returns at once, so the test itself can send the keys and look at the
  // result.
  box.open();
  // There is no focus widget until one of the program's windows is active, so the wait has to come
  // before the focus is checked and used.
  QVERIFY(QTest::qWaitForWindowActive(&box));
  QCOMPARE(QApplication::focusWidget(), box.OKButton);
  QSignalSpy finished(&box, &QDialog::finished);

  // Keys go to the focused button, as they would from a keyboard; one that the button does not use
  // travels on to the dialog.
  QWidget* focus = QApplication::focusWidget();
  switch (how) {
    case Closing::Escape:
      QTest::keyClick(focus, Qt::Key_Escape);
      break;
    case Closing::Enter:
      // Key_Enter is the key on the numeric pad, hence the modifier; Key_Return below is the one
      // on the main keyboard.
      QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
      break;
    case Closing::Return:
      QTest::keyClick(focus, Qt::Key_Return);
      break;
    case Closing::OkClick:
      QTest::mouseClick(box.OKButton, Qt::LeftButton);
      break;
    case Closing::CloseBox:
      box.close();
      break;
  }
  QCOMPARE(box.isVisible(), !closes);
  // Exactly one signal is wanted: none while the box stays open, and no second one when it closes.
  QCOMPARE(finished.size(), closes ? 1 : 0);
  // The signal's argument is the dialog's result, 1 being QDialog::Accepted. For the close box
  // only the closing is checked, not the result.
  if (closes && how != Closing::CloseBox) QCOMPARE(finished.at(0).at(0).toInt(), 1);
}

void AbtBoxTest::modalRunIgnoresEscAndEndsOnEnter() {
  TdlgAbout box(nullptr);
  bool active = false, openAfterEscape = false;
  // exec() blocks until the box closes, so the steps are queued beforehand and run inside its
  // event loop. They only record what they see: a failed QVERIFY in here would leave the lambda
  // but not the loop, and exec() would never return.
  QTimer::singleShot(0, &box, [&] {
    active = QTest::qWaitForWindowActive(&box);
    // Ends the loop when the box never becomes active; the result -1 then fails the comparison
    // with 1 instead of leaving the test hanging.
    if (!active) return box.done(-1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    openAfterEscape = box.isVisible();
    // Return is sent only if Esc left the box open; otherwise the loop is already ending and there
    // may be no focus widget to send it to.
    if (openAfterEscape) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  QCOMPARE(box.exec(), 1);
  QVERIFY(active);
  QVERIFY(openAfterEscape);
}

// The program's name gives way to readme.txt in the same folder. The paths are plain text and need
// not exist. The edge cases are the root folder, which must not give two slashes, a doubled
// separator, which shrinks to one, and a bare name, which stays without a folder.
void AbtBoxTest::readMePath_data() {
  QTest::addColumn<QString>("executable");
  QTest::addColumn<QString>("readMe");
  QTest::newRow("installed") << "/usr/bin/karmola"
                             << "/usr/bin/readme.txt";
  QTest::newRow("build tree") << "/work/build/src/main/karmola"
                              << "/work/build/src/main/readme.txt";
  QTest::newRow("root folder") << "/karmola"
                               << "/readme.txt";
  QTest::newRow("doubled separator") << "/opt/karmola//karmola"
                                     << "/opt/karmola/readme.txt";
  QTest::newRow("no folder") << "karmola"
                             << "readme.txt";
  QTest::newRow("folder with a dot") << "/home/a.b/karmola"
                                     << "/home/a.b/readme.txt";
}

void AbtBoxTest::readMePath() {
  QFETCH(QString, executable);
  QFETCH(QString, readMe);
  QCOMPARE(ReadMePath(executable), readMe);
}

// The program's folder is followed by ../share/doc/karmola and the result is tidied:
// /opt/karmola/bin loses its bin and becomes /opt/karmola/share/doc/karmola. A relative start
// stays relative, bin/karmola giving share/doc/karmola/readme.txt.
void AbtBoxTest::installedReadMePath_data() {
  QTest::addColumn<QString>("executable");
  QTest::addColumn<QString>("readMe");
  QTest::newRow("installed") << "/usr/bin/karmola"
                             << "/usr/share/doc/karmola/readme.txt";
  QTest::newRow("own prefix") << "/opt/karmola/bin/karmola"
                              << "/opt/karmola/share/doc/karmola/readme.txt";
  QTest::newRow("doubled separator") << "/usr/local/bin//karmola"
                                     << "/usr/local/share/doc/karmola/readme.txt";
  QTest::newRow("started by a relative path") << "bin/karmola"
                                              << "share/doc/karmola/readme.txt";
}

void AbtBoxTest::installedReadMePath() {
  // The way from the program's folder to the documents is fixed at build time, and the expected
  // paths hold for this one value only.
  if (QStringLiteral(KARMOLA_DOC_FROM_BIN) != QStringLiteral("../share/doc/karmola"))
    QSKIP("built for another install layout");
  QFETCH(QString, executable);
  QFETCH(QString, readMe);
  QCOMPARE(InstalledReadMePath(executable), readMe);
}

// All four combinations of the two files: the installed one is expected only when it is the sole
// one there, and the path beside the program is given even when neither exists.
void AbtBoxTest::findReadMe_data() {
  QTest::addColumn<bool>("besideExists");
  QTest::addColumn<bool>("installedExists");
  QTest::addColumn<bool>("expectInstalled");
  QTest::newRow("a build folder") << true << false << false;
  QTest::newRow("installed") << false << true << true;
  QTest::newRow("both: beside first") << true << true << false;
  QTest::newRow("neither: beside, as before") << false << false << false;
}

void AbtBoxTest::findReadMe() {
  QFETCH(bool, besideExists);
  QFETCH(bool, installedExists);
  QFETCH(bool, expectInstalled);
  QTemporaryDir root;
  QVERIFY(root.isValid());
  // No program is created here; only its path is used to derive the other two.
  const QString executable = root.filePath(QStringLiteral("bin/karmola"));
  const QString beside = ReadMePath(executable);
  const QString installed = InstalledReadMePath(executable);
  // Checked before anything is created: a build with another document folder could lead out of the
  // temporary folder, and the test must not write there.
  QVERIFY(installed.startsWith(root.path() + QLatin1Char('/')));
  // Both folders are made for every row, so that only the presence of the files differs between
  // rows.
  QVERIFY(QDir(root.path()).mkpath(QFileInfo(beside).path()));
  QVERIFY(QDir(root.path()).mkpath(QFileInfo(installed).path()));
  for (const auto& [path, exists] : {std::pair{beside, besideExists}, std::pair{installed, installedExists}}) {
    if (!exists) continue;
    QFile file(path);
    // Opening for writing creates the file, and it is left empty, as only its existence matters.
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  QCOMPARE(FindReadMe(executable), expectInstalled ? installed : beside);
}

void AbtBoxTest::openReadMeHandsTheFileBesideTheProgram() {
  UrlRecorder recorder;
  // From here file URLs go to the recorder instead of the desktop, so no text viewer opens during
  // the test.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
  OpenReadMe();
  // Undone before the checks, because a failed one returns at once and would leave the handler
  // pointing at a recorder that no longer exists.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  QCOMPARE(recorder.urls.size(), 1);
  // The running program is the test itself, so the expected file is the one in the test
  // executable's folder.
  QCOMPARE(recorder.urls.at(0),
           QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/readme.txt"));
}

QTEST_MAIN(AbtBoxTest)
#include "AbtBoxTest.moc"
