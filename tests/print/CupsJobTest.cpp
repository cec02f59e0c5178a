// A print job handed to CUPS by TCupsJob against the one Qt's own engine
// makes for the same QPrinter: every job attribute alike, the document
// spooled as it was written, abandoned jobs cancelled and unknown printers
// refused. Runs through cups-job.sh, which starts a CUPS server with stopped
// queues so that each job stays in the spool to be read.
#include <cups/cups.h>
#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <map>
#include <set>
#include <thread>

#include "print/CupsJob.h"
#include "print/Printers.h"

namespace {

using TAttributes = std::map<QString, QString>;

// What the server keeps about the job: "name" -> "value tag: values".
TAttributes JobAttributes(int jobId) {
  const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  TAttributes attributes;
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) continue;
    char value[4096];
    ippAttributeString(a, value, sizeof value);
    attributes[QString::fromUtf8(ippGetName(a))] =
        QString::fromUtf8(ippTagString(ippGetValueTag(a))) + ": " + QString::fromUtf8(value);
  }
  ippDelete(response);
  return attributes;
}

// What belongs to this one job rather than to what the client asked for:
// ids, times, sizes, states, and the document's own name and declared
// format (Qt hands over a temporary file by its name, of a format for the
// server to detect; TCupsJob declares PDF). The format the server settles
// on, document-format, is compared.
const std::set<QString> NotAsked = {"job-id",
                                    "job-uri",
                                    "job-uuid",
                                    "job-more-info",
                                    "job-printer-up-time",
                                    "time-at-creation",
                                    "time-at-processing",
                                    "time-at-completed",
                                    "date-time-at-creation",
                                    "date-time-at-processing",
                                    "date-time-at-completed",
                                    "job-k-octets",
                                    "job-state",
                                    "job-state-reasons",
                                    "job-media-progress",
                                    "job-impressions-completed",
                                    "job-media-sheets-completed",
                                    "document-name-supplied",
                                    "document-format-supplied",
                                    "document-format-detected"};

TAttributes Asked(TAttributes attributes) {
  for (const QString& name : NotAsked) attributes.erase(name);
  return attributes;
}

int NewestJob() {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  int newest = 0;
  for (int i = 0; i < count; ++i) newest = std::max(newest, jobs[i].id);
  cupsFreeJobs(count, jobs);
  return newest;
}

QByteArray SpooledDocument(int jobId) {
  QFile file(qEnvironmentVariable("CUPS_JOB_TEST_SPOOL") +
             QStringLiteral("/d%1-001").arg(jobId, 5, 10, QLatin1Char('0')));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A valid PDF of one page; with noise, a page of random pixels that makes
// it about 1 MB.
QByteArray Pdf(bool noise) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  QPainter painter(&writer);
  painter.drawText(100, 100, QStringLiteral("Karmola"));
  if (noise) {
    QImage image(1000, 1000, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) line[x] = random->generate();
    }
    painter.drawImage(QPoint(0, 200), image);
  }
  painter.end();
  return bytes;
}

// A setting of the print dialog: the widget's object name and its value
// (a combo box's item text, a spin box's number, a line's text, "click");
// "cupsPropertiesPage" stands for the first printer driver option.
struct TDialogStep {
  const char* widget;
  const char* value;
};

// The printer as a program sets it up through QPrinter's API and, when
// dialog is not empty, the print dialog (the last steps on its properties
// dialog).
struct TSetup {
  const char* queue = "Duplex";
  int copies = 1;
  bool collate = true;
  QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
  QPrinter::ColorMode color = QPrinter::Color;
  QPageSize pageSize = QPageSize(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  qreal marginMm = -1;
  const char* docName = "";
  std::vector<TDialogStep> dialog;
};

bool SetWidget(QWidget* in, const TDialogStep& step) {
  const QString name = QString::fromLatin1(step.widget), value = QString::fromUtf8(step.value);
  QComboBox* combo = in->findChild<QComboBox*>(name);
  // The printer driver's options have unnamed combo boxes on their page;
  // the first is enough here.
  if (auto* page = name == u"cupsPropertiesPage" ? in->findChild<QWidget*>(name) : nullptr)
    combo = page->findChild<QComboBox*>();
  if (combo) {
    const int index = combo->findText(value);
    if (index < 0) return false;
    combo->setCurrentIndex(index);
    return true;
  }
  if (auto* spin = in->findChild<QSpinBox*>(name)) {
    spin->setValue(value.toInt());
    return true;
  }
  if (auto* line = in->findChild<QLineEdit*>(name)) {
    line->setText(value);
    return true;
  }
  if (auto* button = in->findChild<QAbstractButton*>(name)) {
    button->click();
    return true;
  }
  return false;
}

// The print dialog on printer with steps done: those for widgets of the
// dialog itself first, then the rest in its properties dialog, each
// accepted. Returns the steps it could not do.
QStringList RunDialog(QPrinter& printer, const std::vector<TDialogStep>& steps) {
  QStringList missed;
  QPrintDialog dialog(&printer);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
  dialog.show();
  std::vector<TDialogStep> inProperties;
  for (const TDialogStep& step : steps) {
    if (!dialog.findChild<QWidget*>(QString::fromLatin1(step.widget)))
      inProperties.push_back(step);
    else if (!SetWidget(&dialog, step))
      missed << QString::fromLatin1(step.widget);
  }
  auto* properties = dialog.findChild<QAbstractButton*>(QStringLiteral("properties"));
  if (!properties) return missed << QStringLiteral("properties");
  // The properties dialog runs its own event loop: set it from there.
  QTimer::singleShot(0, &dialog, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == &dialog) {
      missed << QStringLiteral("(properties dialog)");
      return;
    }
    for (const TDialogStep& step : inProperties)
      if (!SetWidget(box, step)) missed << QString::fromLatin1(step.widget);
    if (auto* buttons = box->findChild<QDialogButtonBox*>())
      buttons->button(QDialogButtonBox::Ok)->click();
    else
      missed << QStringLiteral("(properties OK)");
  });
  properties->click();
  dialog.accept();
  return missed;
}

void SetUp(QPrinter& printer, const TSetup& setup) {
  printer.setCopyCount(setup.copies);
  printer.setCollateCopies(setup.collate);
  printer.setDuplex(setup.duplex);
  printer.setColorMode(setup.color);
  printer.setPageSize(setup.pageSize);
  printer.setPageOrientation(setup.orientation);
  if (setup.marginMm >= 0) {
    const qreal m = setup.marginMm;
    printer.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
  }
  printer.setDocName(QString::fromUtf8(setup.docName));
}

}  // namespace

Q_DECLARE_METATYPE(TSetup)

class TCupsJobTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(qEnvironmentVariableIsSet("CUPS_JOB_TEST_SPOOL"), "run through cups-job.sh");
    QVERIFY2(QPrinterInfo::printerInfo(QStringLiteral("Duplex")).isNull() == false,
             "the Duplex queue of cups-job.sh is missing");
  }

  void sameAttributesAsQt_data() {
    QTest::addColumn<TSetup>("setup");
    // Some of what Qt's job must show, so that each row tries what it
    // means to: "name = tag: value", or "!name" for an attribute Qt leaves
    // out.
    QTest::addColumn<QStringList>("qtSends");
    auto row = [](const char* name, QStringList qtSends, auto change) {
      TSetup setup;
      change(setup);
      QTest::newRow(name) << setup << qtSends;
    };
    row("defaults",
        {"job-name = nameWithoutLanguage: ", "media = keyword: A4", "sides = keyword: one-sided",
         "!copies", "!landscape", "!number-up"},
        [](TSetup&) {});
    row("named, 3 copies",
        {"job-name = nameWithoutLanguage: x", "copies = integer: 3", "Collate = boolean: true"},
        [](TSetup& s) {
          s.docName = "x";
          s.copies = 3;
        });
    row("3 copies uncollated", {"copies = integer: 3", "!Collate"}, [](TSetup& s) {
      s.copies = 3;
      s.collate = false;
    });
    row("duplex long", {"sides = keyword: two-sided-long-edge"},
        [](TSetup& s) { s.duplex = QPrinter::DuplexLongSide; });
    row("duplex short landscape",
        {"sides = keyword: two-sided-short-edge", "landscape = boolean: false"}, [](TSetup& s) {
          s.duplex = QPrinter::DuplexShortSide;
          s.orientation = QPageLayout::Landscape;
        });
    row("duplex auto", {"sides = keyword: two-sided-long-edge"},
        [](TSetup& s) { s.duplex = QPrinter::DuplexAuto; });
    row("duplex auto landscape", {"sides = keyword: two-sided-short-edge"}, [](TSetup& s) {
      s.duplex = QPrinter::DuplexAuto;
      s.orientation = QPageLayout::Landscape;
    });
    row("duplex without duplexer", {"sides = keyword: one-sided"}, [](TSetup& s) {
      s.queue = "Simplex";
      s.duplex = QPrinter::DuplexLongSide;
    });
    row("grayscale", {"!print-color-mode", "!ColorModel"},
        [](TSetup& s) { s.color = QPrinter::GrayScale; });
    row("Letter", {"media = keyword: Letter"},
        [](TSetup& s) { s.pageSize = QPageSize(QPageSize::Letter); });
    row("A5 landscape, margins", {"media = keyword: A5", "landscape = boolean: false"},
        [](TSetup& s) {
          s.pageSize = QPageSize(QPageSize::A5);
          s.orientation = QPageLayout::Landscape;
          s.marginMm = 20;
        });
    row("Executive", {"media = keyword: Executive.7.5x10in"},
        [](TSetup& s) { s.pageSize = QPageSize(QPageSize::Executive); });
    row("custom mm", {"media = keyword: Custom.100x150.5mm"},
        [](TSetup& s) { s.pageSize = QPageSize(QSizeF(100, 150.5), QPageSize::Millimeter); });
    row("custom inches landscape", {"media = keyword: Custom.4x6in", "landscape = boolean: false"},
        [](TSetup& s) {
          s.pageSize = QPageSize(QSizeF(4, 6), QPageSize::Inch);
          s.orientation = QPageLayout::Landscape;
        });
    row("dialog defaults",
        {"number-up = integer: 1", "number-up-layout = keyword: lrtb",
         "job-billing = nameWithoutLanguage: ", "job-priority = integer: 50",
         "job-sheets = nameWithoutLanguage: none,none", "!page-set"},
        [](TSetup& s) {
          s.dialog = {{"copies", "1"}};
        });
    row("dialog job options",
        {"page-set = nameWithoutLanguage: odd", "sides = keyword: two-sided-short-edge",
         "job-hold-until = keyword: indefinite", "job-billing = nameWithoutLanguage: Отдел 7",
         "job-priority = integer: 70", "job-sheets = nameWithoutLanguage: standard,confidential",
         "number-up = integer: 4", "copies = integer: 2", "InputSlot = nameWithoutLanguage: Upper"},
        [](TSetup& s) {
          s.copies = 2;
          s.dialog = {{"pageSetCombo", "Odd Pages"},
                      {"duplexShort", "click"},
                      {"jobHoldComboBox", "Hold Indefinitely"},
                      {"jobBillingLineEdit", "Отдел 7"},
                      {"jobPrioritySpinBox", "70"},
                      {"startBannerPageCombo", "Standard"},
                      {"endBannerPageCombo", "Confidential"},
                      {"pagesPerSheetCombo", "4 (2x2)"},
                      {"pagesPerSheetLayoutCombo", "Top to Bottom, Left to Right"},
                      {"cupsPropertiesPage", "Cassette"}};
        });
  }

  // One page through Qt's engine, then a PDF through TCupsJob on the same
  // QPrinter: the two jobs alike in every attribute the client gives.
  void sameAttributesAsQt() {
    QFETCH(TSetup, setup);
    QFETCH(QStringList, qtSends);
    QPrinter printer(QPrinterInfo::printerInfo(QString::fromLatin1(setup.queue)),
                     QPrinter::HighResolution);
    QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
    SetUp(printer, setup);
    if (!setup.dialog.empty()) QCOMPARE(RunDialog(printer, setup.dialog), QStringList());

    const int before = NewestJob();
    {
      QPainter painter(&printer);
      QVERIFY(painter.isActive());
      painter.drawText(100, 100, QStringLiteral("Karmola"));
    }
    const int qtJob = NewestJob();
    QVERIFY(qtJob > before);

    TCupsJob job(printer, printer.docName());
    const QByteArray pdf = Pdf(false);
    job.Write(pdf.constData(), pdf.size());
    job.Finish();
    QVERIFY(job.Id() > qtJob);

    const TAttributes qt = JobAttributes(qtJob), ours = JobAttributes(job.Id());
    for (const QString& expected : qtSends) {
      if (expected.startsWith(u'!')) {
        QVERIFY2(!qt.count(expected.mid(1)), qPrintable(expected));
      } else {
        const QString name = expected.section(QStringLiteral(" = "), 0, 0);
        QVERIFY2(qt.count(name), qPrintable("Qt sent no " + name));
        QCOMPARE(name + " = " + qt.at(name), expected);
      }
    }
    QCOMPARE(ours.at("document-format-supplied"), QStringLiteral("mimeMediaType: application/pdf"));
    QStringList differences;
    const TAttributes asked = Asked(qt), ourAsked = Asked(ours);
    for (const auto& [name, value] : asked) {
      const auto it = ourAsked.find(name);
      if (it == ourAsked.end())
        differences << "missing " + name + " = " + value;
      else if (it->second != value)
        differences << name + " = " + it->second + ", Qt: " + value;
    }
    for (const auto& [name, value] : ourAsked)
      if (!asked.count(name)) differences << "extra " + name + " = " + value;
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
  }

  // Bytes of every chunk size, from a thread that did not create the job,
  // reach the spool exactly.
  void documentAsWritten() {
    QPrinter printer(QPrinterInfo::printerInfo(QStringLiteral("Duplex")), QPrinter::HighResolution);
    const QByteArray pdf = Pdf(true);
    QVERIFY2(pdf.size() > 3 * 256 * 1024, qPrintable(QString::number(pdf.size())));
    TCupsJob job(printer, QString());
    bool failed = false;
    std::thread writer([&] {
      try {
        const std::size_t sizes[] = {1, 0, 7, 256 * 1024, 65536 + 5, 3, 256 * 1024};
        std::size_t at = 0;
        for (int i = 0; at < std::size_t(pdf.size()); ++i) {
          const std::size_t size =
              std::min(sizes[i % std::size(sizes)], std::size_t(pdf.size()) - at);
          job.Write(pdf.constData() + at, size);
          at += size;
        }
        job.Finish();
      } catch (const EPrinter&) {
        failed = true;
      }
    });
    writer.join();
    QVERIFY(!failed);
    const QByteArray spooled = SpooledDocument(job.Id());
    QCOMPARE(spooled.size(), pdf.size());
    QVERIFY(spooled == pdf);
    QCOMPARE(JobAttributes(job.Id()).at("job-state"), QStringLiteral("enum: pending"));
  }

  // A job dropped before Finish, with part of its document or none, is
  // cancelled rather than left to print.
  void abandonedJobCancelled_data() {
    QTest::addColumn<int>("written");
    QTest::newRow("nothing written") << 0;
    QTest::newRow("part written") << 300 * 1024;
  }
  void abandonedJobCancelled() {
    QFETCH(int, written);
    QPrinter printer(QPrinterInfo::printerInfo(QStringLiteral("Duplex")), QPrinter::HighResolution);
    const QByteArray pdf = Pdf(true);
    int id = 0;
    {
      TCupsJob job(printer, QStringLiteral("abandoned"));
      id = job.Id();
      job.Write(pdf.constData(), std::min<qsizetype>(written, pdf.size()));
    }
    QVERIFY(id > 0);
    QCOMPARE(JobAttributes(id).at("job-state"), QStringLiteral("enum: canceled"));
  }

  // A printer that is no CUPS queue, or a queue that is no longer there,
  // gives no job.
  void unknownPrinterRefused() {
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    QVERIFY_THROWS_EXCEPTION(EPrinter, TCupsJob(file, QString()));

    QPrinter gone(QPrinterInfo::printerInfo(QStringLiteral("Gone")), QPrinter::HighResolution);
    QCOMPARE(gone.outputFormat(), QPrinter::NativeFormat);
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_DELETE_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/printers/Gone");
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    QCOMPARE(cupsLastError(), IPP_STATUS_OK);
    const int before = NewestJob();
    try {
      TCupsJob job(gone, QString());
      QFAIL("a job on a deleted queue was created");
    } catch (const EPrinter& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Printer selected is not valid"));
    }
    QCOMPARE(NewestJob(), before);
  }
};

QTEST_MAIN(TCupsJobTest)
#include "CupsJobTest.moc"
