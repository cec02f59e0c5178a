// The print command on the real main window: when it is enabled, the notice
// without printers, the dialog preset and freed on every way out, what the
// choices print, the font, the printer errors, and the pages of a real PDF
// file printer.
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "FilesTestSupport.h"
#include "dialogs/PrnDlg.h"
#include "main/frmMain.h"
#include "FakePrintSurface.h"
#include "print/Printers.h"
#include "toolkit/OutlineRows.h"
#include "toolkit/TreeView.h"

namespace {

// Handles the modal windows that open, in order, each with the next step;
// a window beyond the steps is closed as cancelled and recorded.
class TModalScript {
 public:
  using TStep = std::function<void(QWidget*)>;
  explicit TModalScript(std::vector<TStep> steps) : m_steps(std::move(steps)) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }
  int Extra() const { return m_extra; }
  int Left() const { return static_cast<int>(m_steps.size()); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    for (const QPointer<QWidget>& seen : m_seen)
      if (seen == modal) return;
    m_seen.emplace_back(modal);
    if (m_steps.empty()) {
      ++m_extra;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    TStep step = std::move(m_steps.front());
    m_steps.erase(m_steps.begin());
    step(modal);
  }

  std::vector<TStep> m_steps;
  std::vector<QPointer<QWidget>> m_seen;
  QTimer m_timer;
  int m_extra = 0;
};

// The print dialog's controls, by name, clicked; then OK.
TModalScript::TStep Choose(QStringList clicks, std::optional<QString> title = {}) {
  return [clicks, title](QWidget* modal) {
    auto* dialog = qobject_cast<TdlgPrint*>(modal);
    QVERIFY(dialog);
    if (title) dialog->Edit1->setText(*title);
    for (const QString& name : clicks) dialog->findChild<QAbstractButton*>(name)->click();
    dialog->Button1->click();
  };
}

// A recording surface: its pages read back as lines once the command let go
// of it.
struct TRecord {
  QStringList lines;
  int surfaces = 0;
  int endDocs = 0;
  QFont font;
  QColor color;
  QPrinter* printer = nullptr;
  int failOnDraw = -1;
};

class TRecordingSurface : public TFakePrintSurface {
 public:
  explicit TRecordingSurface(TRecord& record) : m_record(record) {
    if (record.failOnDraw >= 0) FailOnDraw(record.failOnDraw);
  }
  ~TRecordingSurface() override {
    m_record.lines = Lines();
    m_record.endDocs = EndDocs();
    m_record.font = Font();
    m_record.color = Color();
  }

 private:
  TRecord& m_record;
};

const char* const kOutline =
    "A\n"
    "\tB\n"
    "\t\tC\n"
    "\t\t\tC1\n"
    "\t\tC2\n"
    "\tD\n"
    "E\n"
    "\tF\n";

QString Pdftotext(const QString& pdf) {
  QProcess process;
  process.start(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs});
  if (!process.waitForFinished(30000)) return u"<pdftotext did not finish>"_qs;
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class PrintCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void enabledExactlyWithNodes();
  void noPrinterShowsTheNoticeOnly();
  void cancelPrintsNothingAndFreesTheDialog_data();
  void cancelPrintsNothingAndFreesTheDialog();
  void choices_data();
  void choices();
  void fontOfTheTreeView();
  void errors_data();
  void errors();
  void printerChosenBeforeCancelStaysCurrent();
  void noEventIsHandledWhilePrinting();
  void longPrintoutPaintsButTakesNoInput();
  void inputWhilePrintingIsDropped();
  void busyCursorWhilePrinting_data();
  void busyCursorWhilePrinting();
  void printsOnAPdfPrinter();

 private:
  TTreeNodes& Items() { return m_window->TreeView->Items(); }
  // The fixture with A, B and C expanded, E collapsed.
  void LoadFixture();
  // Runs the print command with the dialog handled by steps.
  TCommandRun Print(std::vector<TModalScript::TStep> steps,
                    std::initializer_list<int> answers = {});
  int DialogsAlive() const { return m_window->findChildren<TdlgPrint*>().size(); }

  std::unique_ptr<TfrmMain> m_window;
  TRecord m_record;
  int m_modalExtra = 0;
  int m_stepsLeft = 0;
};

void PrintCommandsTest::init() {
  m_window = std::make_unique<TfrmMain>();
  m_record = TRecord{};
  TPrinters::SetSystemForTesting(1, true, QDir::temp().filePath(u"karmola-unused.pdf"_qs));
  TPrinters::SetSurfaceFactoryForTesting([this](QPrinter& printer) {
    ++m_record.surfaces;
    m_record.printer = &printer;
    return std::make_unique<TRecordingSurface>(m_record);
  });
  TMessageBoxSeam::Clear();
}

void PrintCommandsTest::cleanup() {
  m_window.reset();
  TPrinters::ResetForTesting();
  TMessageBoxSeam::Clear();
}

void PrintCommandsTest::LoadFixture() {
  SetOutline(Items(), kOutline);
  for (const char* text : {"A", "B", "C"})
    for (int i = 0; i < Items().GetCount(); ++i)
      if (Items().GetNodeFromIndex(i)->Text() == text) Items().GetNodeFromIndex(i)->Expand(false);
}

TCommandRun PrintCommandsTest::Print(std::vector<TModalScript::TStep> steps,
                                     std::initializer_list<int> answers) {
  TModalScript script(std::move(steps));
  TCommandRun run = RunCommand(m_window->actFilePrint, answers);
  m_modalExtra = script.Extra();
  m_stepsLeft = script.Left();
  return run;
}

void PrintCommandsTest::enabledExactlyWithNodes() {
  m_window->actFilePrint->Update();
  QVERIFY(!m_window->actFilePrint->Enabled());
  TModalScript script({});
  QVERIFY(!m_window->actFilePrint->Execute());
  QCOMPARE(script.Extra(), 0);
  SetOutline(Items(), "only\n");
  m_window->actFilePrint->Update();
  QVERIFY(m_window->actFilePrint->Enabled());
}

void PrintCommandsTest::noPrinterShowsTheNoticeOnly() {
  TPrinters::SetSystemForTesting(0, false);
  LoadFixture();
  const TCommandRun run = Print({}, {mrOk});
  QVERIFY(run.executed);
  QCOMPARE(run.boxes, QStringList{u"notice: В Вашей системе не установлен принтер!"_qs});
  QCOMPARE(m_modalExtra, 0);  // no dialog
  QCOMPARE(m_record.surfaces, 0);
}

void PrintCommandsTest::cancelPrintsNothingAndFreesTheDialog_data() {
  QTest::addColumn<QString>("way");
  QTest::newRow("Отмена") << u"cancel"_qs;
  QTest::newRow("Esc") << u"esc"_qs;
  QTest::newRow("close box") << u"close"_qs;
}

void PrintCommandsTest::cancelPrintsNothingAndFreesTheDialog() {
  QFETCH(QString, way);
  LoadFixture();
  m_window->SetFileName(u"/home/u/план.txt"_qs);
  QString preset;
  const TCommandRun run = Print({[&](QWidget* modal) {
    auto* dialog = qobject_cast<TdlgPrint*>(modal);
    QVERIFY(dialog);
    preset = dialog->Edit1->text();
    if (way == u"cancel") dialog->Button2->click();
    if (way == u"esc") QTest::keyClick(dialog->Edit1, Qt::Key_Escape);
    if (way == u"close") dialog->close();
  }});
  QCOMPARE(run.boxes, QStringList{});
  QCOMPARE(m_stepsLeft, 0);
  QCOMPARE(preset, u"/home/u/план.txt"_qs);
  QCOMPARE(m_record.surfaces, 0);
  QCOMPARE(DialogsAlive(), 0);
}

void PrintCommandsTest::choices_data() {
  QTest::addColumn<QStringList>("clicks");
  QTest::addColumn<QString>("select");  // text of the node to select, or none
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("printed");

  QTest::newRow("defaults: what the tree shows, under the file name")
      << QStringList{} << QString() << u"БезИмени.txt"_qs
      << u"БезИмени.txt\n\nA\n     B\n          C\n               C1\n          C2\n     D\nE\n"_qs;
  QTest::newRow("all branches, collapsed nodes off")
      << QStringList{u"RadioButton4"_qs, u"chkbPrintCollapsedNodes"_qs} << QString()
      << u"БезИмени.txt"_qs << u"БезИмени.txt\n\nA\n     B\n          C\n"_qs;
  QTest::newRow("from the selected node at level 2")
      << QStringList{u"RadioButton2"_qs} << u"C"_qs << u"Заголовок"_qs
      << u"Заголовок\n\n          C\n               C1\n"_qs;
  QTest::newRow("from the selected node, none selected")
      << QStringList{u"RadioButton2"_qs} << QString() << u"t"_qs << u"t\n"_qs;
  QTest::newRow("empty title") << QStringList{} << u"E"_qs << QString()
                               << u"\n\nA\n     B\n          C\n               C1\n          C2\n"
                                  u"     D\nE\n"_qs;
}

void PrintCommandsTest::choices() {
  QFETCH(QStringList, clicks);
  QFETCH(QString, select);
  QFETCH(QString, title);
  QFETCH(QString, printed);
  LoadFixture();
  if (!select.isEmpty()) {
    for (int i = 0; i < Items().GetCount(); ++i)
      if (Items().GetNodeFromIndex(i)->Text() == select.toStdString())
        Items().GetNodeFromIndex(i)->SetSelected(true);
    QVERIFY(Items().GetSelection());
  }
  const std::string before = OutlineText(Items());
  TTreeNode* selectedBefore = Items().GetSelection();
  const TCommandRun run = Print({Choose(clicks, title)});
  QCOMPARE(run.boxes, QStringList{});
  QCOMPARE(m_record.surfaces, 1);
  QCOMPARE(m_record.endDocs, 1);
  QStringList expected = printed.split(u'\n');
  expected.removeLast();
  QCOMPARE(m_record.lines, expected);
  QCOMPARE(DialogsAlive(), 0);
  // Printing reads the outline only.
  QCOMPARE(OutlineText(Items()), before);
  QCOMPARE(Items().GetSelection(), selectedBefore);
  QVERIFY(!m_window->FModified);
}

void PrintCommandsTest::fontOfTheTreeView() {
  LoadFixture();
  QFont font(u"DejaVu Serif"_qs);
  font.setPointSizeF(13.4);
  font.setItalic(true);
  m_window->TreeView->setFont(font);
  m_window->TreeView->SetFontColor(QColor(0, 128, 0));
  QVERIFY(Print({Choose({})}).boxes.isEmpty());
  // The fake printer has 600 dpi: 13 pt * 600 / 72.
  QCOMPARE(m_record.font.pixelSize(), 108);
  QCOMPARE(m_record.font.family(), u"DejaVu Serif"_qs);
  QVERIFY(m_record.font.italic());
  QCOMPARE(m_record.color, QColor(0, 128, 0));
}

void PrintCommandsTest::errors_data() {
  QTest::addColumn<int>("printers");
  QTest::addColumn<bool>("hasDefault");
  QTest::addColumn<QString>("pdf");
  QTest::addColumn<int>("failOnDraw");
  QTest::addColumn<QString>("error");
  QTest::newRow("installed printers, none the default")
      << 2 << false << QString() << -1 << u"There is no default printer currently selected."_qs;
  QTest::newRow("the printer cannot be opened")
      << 1 << true << u"/nonexistent-karmola-dir/out.pdf"_qs << -1
      << u"Printer selected is not valid."_qs;
  QTest::newRow("a failure while drawing")
      << 1 << true << u"unused.pdf"_qs << 3 << u"Printing failed on the fake surface."_qs;
}

// Each error shows in the error box, and the dialog is freed all the same.
void PrintCommandsTest::errors() {
  QFETCH(int, printers);
  QFETCH(bool, hasDefault);
  QFETCH(QString, pdf);
  QFETCH(int, failOnDraw);
  QFETCH(QString, error);
  TPrinters::SetSystemForTesting(printers, hasDefault, pdf);
  if (failOnDraw >= 0)
    m_record.failOnDraw = failOnDraw;
  else
    TPrinters::SetSurfaceFactoryForTesting({});  // the real printer's surface
  LoadFixture();
  const TCommandRun run = Print({Choose({})}, {mrOk});
  QCOMPARE(run.boxes, QStringList{u"error: "_qs + error});
  QCOMPARE(DialogsAlive(), 0);
  QCOMPARE(m_record.endDocs, 0);
}

// A printer chosen in the set-up dialog stays current after the print
// dialog was cancelled, and the next printout goes to it.
void PrintCommandsTest::printerChosenBeforeCancelStaysCurrent() {
  LoadFixture();
  QPrinter* first = &TPrinters::Current();
  const TCommandRun cancelled = Print({
      [](QWidget* modal) {
        auto* dialog = qobject_cast<TdlgPrint*>(modal);
        QVERIFY(dialog);
        // The set-up opens over the dialog; when it is done, cancel.
        QTimer::singleShot(0, dialog, [dialog] {
          dialog->Button3->click();
          dialog->Button2->click();
        });
      },
      [](QWidget* modal) {
        QVERIFY(qobject_cast<QPrintDialog*>(modal));
        qobject_cast<QDialog*>(modal)->accept();
      },
  });
  QCOMPARE(cancelled.boxes, QStringList{});
  QCOMPARE(m_stepsLeft, 0);
  QCOMPARE(m_record.surfaces, 0);
  QPrinter* chosen = &TPrinters::Current();
  QVERIFY(chosen != first);

  QVERIFY(Print({Choose({})}).boxes.isEmpty());
  QCOMPARE(m_record.surfaces, 1);
  QCOMPARE(m_record.printer, chosen);
}

// An event posted while the pages are being drawn waits until the command
// has ended: nothing can change the outline under an open printout.
void PrintCommandsTest::noEventIsHandledWhilePrinting() {
  LoadFixture();
  bool handled = false;
  bool handledDuringPrintout = false;
  int draws = 0;
  struct TProbe : TFakePrintSurface {
    std::function<void()> onDraw;
    void DrawText(int x, int y, QStringView text) override {
      onDraw();
      TFakePrintSurface::DrawText(x, y, text);
    }
  };
  TPrinters::SetSurfaceFactoryForTesting([&](QPrinter&) {
    auto probe = std::make_unique<TProbe>();
    probe->onDraw = [&] {
      if (draws++ == 0) QTimer::singleShot(0, [&] { handled = true; });
      handledDuringPrintout = handledDuringPrintout || handled;
    };
    return probe;
  });
  QVERIFY(Print({Choose({u"RadioButton4"_qs})}).boxes.isEmpty());
  QCOMPARE(draws, 1 + Items().GetCount());
  QVERIFY(!handledDuringPrintout);
  QTRY_VERIFY(handled);
}

namespace {
// A surface on which every line takes about a millisecond, so that a few
// hundred lines make a printout long enough for the window to be served in
// between; onDraw runs before each piece is drawn.
struct TSlowSurface : TFakePrintSurface {
  std::function<void()> onDraw;
  void DrawText(int x, int y, QStringView text) override {
    if (onDraw) onDraw();
    QElapsedTimer spent;
    spent.start();
    while (spent.nsecsElapsed() < 1'000'000) {
    }
    TFakePrintSurface::DrawText(x, y, text);
  }
};

QByteArray Roots(int count) {
  QByteArray text;
  for (int i = 0; i < count; ++i) text += "Node " + QByteArray::number(i) + '\n';
  return text;
}
}  // namespace

// A printout of some 300 ms: the window is repainted and a 1 ms timer is
// served all along (never 100 ms without), but nothing the user could start
// runs meanwhile: neither the print command again nor a command that changes
// the outline, and the window does not close, then or afterwards.
void PrintCommandsTest::longPrintoutPaintsButTakesNoInput() {
  constexpr int kLines = 300;
  SetOutline(Items(), Roots(kLines).constData());
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  QWidget* viewport = m_window->TreeView->viewport();

  bool printing = false;
  int paints = 0;
  struct TPaintCounter : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) onPaint();
      return false;
    }
  } counter;
  counter.onPaint = [&] { paints += printing ? 1 : 0; };
  viewport->installEventFilter(&counter);

  QElapsedTimer clock;
  clock.start();
  qint64 lastServed = 0, longestGap = 0;
  int ticks = 0;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!printing) return;
    longestGap = std::max(longestGap, clock.elapsed() - lastServed);
    lastServed = clock.elapsed();
    ++ticks;
  });
  tick.start();

  int draws = 0;
  bool printedAgain = false, newNode = false, visibleWhilePrinting = true;
  TPrinters::SetSurfaceFactoryForTesting([&](QPrinter&) {
    ++m_record.surfaces;
    auto surface = std::make_unique<TSlowSurface>();
    surface->onDraw = [&] {
      if (draws++ == 0) {
        printing = true;
        lastServed = clock.elapsed();
        viewport->update();
        // What input would start, queued so that it comes while printing.
        QTimer::singleShot(0, m_window.get(), [&] {
          printedAgain = m_window->actFilePrint->Execute();
          newNode = m_window->actNewNode->Execute();
          m_window->close();
          visibleWhilePrinting = m_window->isVisible();
        });
      }
      longestGap = std::max(longestGap, clock.elapsed() - lastServed);
    };
    return surface;
  });
  QVERIFY(Print({Choose({u"RadioButton4"_qs})}).boxes.isEmpty());
  printing = false;
  QCOMPARE(draws, 2 + kLines - 1);  // the empty line draws nothing
  QVERIFY2(ticks > 0, "the timer was never served while printing");
  QVERIFY2(paints > 0, "the tree was not repainted while printing");
  QVERIFY2(longestGap <= 100, qPrintable(QString::number(longestGap) + " ms unserved"));
  QVERIFY(!printedAgain);
  QCOMPARE(m_record.surfaces, 1);
  QCOMPARE(m_modalExtra, 0);
  QVERIFY(!newNode);
  QCOMPARE(Items().GetCount(), kLines);
  QVERIFY(!m_window->FModified);
  QVERIFY(visibleWhilePrinting);
  // The close request was dropped like any other input: the window stays,
  // also once the printout is done.
  QTest::qWait(100);
  QVERIFY(m_window->isVisible());
  viewport->removeEventFilter(&counter);
}

// Keys and clicks that reach the program while it prints are dropped: none
// of them acts, then or once the printout is done; input after it is taken
// as usual.
void PrintCommandsTest::inputWhilePrintingIsDropped() {
  constexpr int kLines = 300;
  SetOutline(Items(), Roots(kLines).constData());
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  TTreeView* tree = m_window->TreeView;
  tree->setFocus();
  TTreeNode* first = Items().GetFirstNode();
  first->SetSelected(true);
  QVERIFY(tree->hasFocus());
  // Clicks and keys as the window system delivers them (spontaneous).
  const QPoint fifthRow =
      tree->visualRect(tree->OutlineModel()->IndexOf(Items().GetNodeFromIndex(4))).center();
  auto userInput = [&] {
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_F11);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, fifthRow);
  };
  int draws = 0;
  TPrinters::SetSurfaceFactoryForTesting([&](QPrinter&) {
    ++m_record.surfaces;
    auto surface = std::make_unique<TSlowSurface>();
    surface->onDraw = [&] {
      if (++draws % 50 == 0) userInput();
    };
    return surface;
  });
  QVERIFY(Print({Choose({u"RadioButton4"_qs})}).boxes.isEmpty());
  QVERIFY(draws > 100);
  QTest::qWait(100);
  QCOMPARE(Items().GetCount(), kLines);
  QCOMPARE(tree->GetSelection(), first);
  QVERIFY(!m_window->FModified);

  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, fifthRow);
  QCOMPARE(tree->GetSelection(), Items().GetNodeFromIndex(4));
  QTest::keyClick(tree, Qt::Key_Down);
  QCOMPARE(tree->GetSelection(), Items().GetNodeFromIndex(5));
  QTest::keyClick(tree, Qt::Key_F11);
  QTRY_COMPARE(Items().GetCount(), kLines + 1);
}

// The busy cursor from the start of the job to its end, and back to none
// afterwards, also when printing fails.
void PrintCommandsTest::busyCursorWhilePrinting_data() {
  QTest::addColumn<int>("failOnDraw");
  QTest::newRow("completes") << -1;
  QTest::newRow("fails on the third line") << 2;
}

void PrintCommandsTest::busyCursorWhilePrinting() {
  QFETCH(int, failOnDraw);
  SetOutline(Items(), Roots(100).constData());
  int draws = 0, busyDraws = 0;
  TPrinters::SetSurfaceFactoryForTesting([&](QPrinter&) {
    auto surface = std::make_unique<TSlowSurface>();
    if (failOnDraw >= 0) surface->FailOnDraw(failOnDraw);
    surface->onDraw = [&] {
      ++draws;
      const QCursor* cursor = QApplication::overrideCursor();
      busyDraws += cursor != nullptr && cursor->shape() == Qt::WaitCursor ? 1 : 0;
    };
    return surface;
  });
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  const TCommandRun run = Print({Choose({u"RadioButton4"_qs})}, {mrOk});
  QCOMPARE(run.boxes.size(), failOnDraw >= 0 ? 1 : 0);
  QCOMPARE(draws, failOnDraw >= 0 ? failOnDraw + 1 : 1 + 100);
  QCOMPARE(busyDraws, draws);
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Through Qt's printing onto a PDF file printer: the text of the pages, in
// the order written, and an empty document name.
void PrintCommandsTest::printsOnAPdfPrinter() {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(u"printout.pdf"_qs);
  TPrinters::SetSystemForTesting(1, true, pdf);
  TPrinters::SetSurfaceFactoryForTesting({});
  LoadFixture();
  QVERIFY(Print({Choose({u"RadioButton4"_qs}, u"Мой план"_qs)}).boxes.isEmpty());
  QVERIFY(QFile::exists(pdf));
  QStringList lines = Pdftotext(pdf).split(u'\n');
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  QCOMPARE(lines.size(), 2 + 8);
  QCOMPARE(lines[0].trimmed(), u"Мой план"_qs);
  QCOMPARE(lines[1].trimmed(), QString());
  const QStringList texts{u"A"_qs, u"B"_qs, u"C"_qs, u"C1"_qs, u"C2"_qs, u"D"_qs, u"E"_qs, u"F"_qs};
  const QList<int> levels{0, 1, 2, 3, 2, 1, 0, 1};
  QList<int> indents;
  for (int i = 0; i < texts.size(); ++i) {
    QCOMPARE(lines[2 + i].trimmed(), texts[i]);
    indents << lines[2 + i].indexOf(texts[i]);
  }
  // Deeper levels start further right, equal levels at the same place.
  for (int i = 0; i < texts.size(); ++i)
    for (int j = 0; j < texts.size(); ++j) QCOMPARE(indents[i] < indents[j], levels[i] < levels[j]);

  QProcess info;
  info.start(u"pdfinfo"_qs, {pdf});
  QVERIFY(info.waitForFinished(30000));
  const QString meta = QString::fromUtf8(info.readAllStandardOutput());
  QVERIFY2(!meta.contains(u"Title:"_qs) ||
               meta.section(u"Title:"_qs, 1).section(u'\n', 0, 0).trimmed().isEmpty(),
           qPrintable(meta));
}

QTEST_MAIN(PrintCommandsTest)
#include "PrintCommandsTest.moc"
